// The three pieces of the creature's burst body, built from the bundle's "zent_face_part<n>"
// templates: slices of the body's disc with their pictures, not the plain circles made when a
// template is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "creature/Zent2.h"
#include "creature/ZentBodyPart.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrameCache.h"
#include "level/LoaderTestSupport.h"
#include "physics/ChipmunkPrivate.h"

namespace {

class CreatureBurstParts : public LoaderTest {};

TEST_F(CreatureBurstParts, ADeathOnLevel01MakesTheThreeTemplatePartsWithoutAnError) {
    load("level01");
    Zent2* zent = world->theZent();
    ASSERT_TRUE(zent);
    for (int i = 0; i < 3; ++i) world->tick(0, false);

    std::string log;
    {
        StderrCapture capture;
        zent->explodeAt(zent->pos(), 0, cpvzero, Zent2::kDeathBySpikes);
        for (int i = 0; i < 3; ++i) world->tick(0, false);
        log = capture.text();
    }
    EXPECT_EQ(log.find("zent_face_part"), std::string::npos) << log;
    EXPECT_EQ(log.find("template"), std::string::npos) << log;

    std::vector<ZentBodyPart*> parts;
    for (const auto& c : world->constructs())
        if (auto* p = dynamic_cast<ZentBodyPart*>(c.get())) parts.push_back(p);
    ASSERT_EQ(parts.size(), 3u);
    std::set<int32_t> indices;
    for (ZentBodyPart* p : parts) {
        SCOPED_TRACE(p->ndx());
        indices.insert(p->ndx());
        const std::string stem = "zent_face_part" + std::to_string(p->ndx() + 1) + "_shape_";
        EXPECT_EQ(p->uniqueName().rfind(stem, 0), 0u) << p->uniqueName();
        // A slice of the body's disc (radius 12), a polygon, not the stand-in circle of radius 6.
        EXPECT_NEAR(p->radius(), 12.0, 1e-3);
        ASSERT_FALSE(p->shapes().empty());
        for (cpShape* s : p->shapes()) {
            EXPECT_EQ(s->klass->type, CP_POLY_SHAPE);
            EXPECT_EQ(cpShapeGetCollisionType(s), ZentBodyPart::kCollisionType);
        }
        // The slice lies in the part's own sector: its vertices (away from the tip) point within
        // the sector's half-width of the middle direction, in the body's frame.
        for (cpShape* s : p->shapes())
            for (int k = 0; k < cpPolyShapeGetCount(s); ++k) {
                cpVect v = cpPolyShapeGetVert(s, k);
                if (cpvlength(v) < 1) continue;
                const double off = std::acos(std::clamp(cpvdot(cpvnormalize(v), p->middleDir()), -1.0, 1.0));
                EXPECT_LE(off, p->sectionAngle() + 1e-3);
            }
        // Its picture, tinted black.
        ASSERT_FALSE(p->sprites().empty());
        auto* sprite = dynamic_cast<CCSprite*>(p->sprites().front().get());
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->color().r, 0);
        EXPECT_TRUE(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
            "zent_face_part" + std::to_string(p->ndx() + 1) + ".png"));
    }
    EXPECT_EQ(indices, (std::set<int32_t>{0, 1, 2}));
}

}  // namespace
