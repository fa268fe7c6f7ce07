// The creature's layer and its decorations: the draw switch events, the reach flash that follows the
// creature, legs left undrawn while the creature dies, the pull visualiser shown on a pull and hiding
// itself once the rope is gone; the bulges' travel, sizes and placement; the web's mesh.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CreatureHazardSupport.h"
#include "core/RandomHelper.h"
#include "creature/CurveTentacleRepr.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleBulger.h"
#include "creature/TentacleFlipper.h"
#include "creature/Zent2Layer.h"
#include "framework/CCLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "render/CustomShaders.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/HeadlessGL.h"

namespace {

// ---------------------------------------------------------------- the layer in a small world

class LayerWorld : public hazardtest::HazardWorld {
protected:
    static constexpr int kW = 64, kH = 64;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH, testsupport::FreshCaches::None);
        ZENT_SKIP_WITHOUT_CONTENT();
        ASSERT_TRUE(view_) << "no headless GL context";
        CustomShaders::loadCustomShaders();
        bundle_.emplace();
        HazardWorld::SetUp();
        front_ = CCLayer::node();
        world->setFrontMostLayer(front_.get());
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        layer_.reset();
        HazardWorld::TearDown();
        front_.reset();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    // Refreshes the legs' meshes as the tail layer does each drawn frame, then draws the layer and
    // answers the number of draw calls it made.
    unsigned drawLayer() {
        for (const auto& leg : zent->allTentacles())
            if (TentacleRepresentation* r = leg->representation()) r->updateRenderData();
        testsupport::pixelSpaceState(kW, kH);
        while (glGetError() != GL_NO_ERROR) {
        }
        const unsigned before = ccDrawCallCount();
        layer_->visit();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return ccDrawCallCount() - before;
    }

    // A creature hanging on a rope from a ceiling at y = 300.
    Tentacle4* hangOnRope() {
        spawnFloorAndCreature(cpv(0, 150));
        RefPtr<MetalArea> ceiling = addBox(-300, 300, 340, 300, "ceiling");
        Edge* underside = ceiling->findEdgeWithNormal(cpv(0, -1), cpv(60, 300), 5);
        EXPECT_TRUE(underside);
        zent->ninjaRopeAt(cpv(60, 300), underside);
        ticks(10);
        EXPECT_EQ(zent->ropeTentacles().size(), 1u);
        return zent->ropeTentacles().empty() ? nullptr : zent->ropeTentacles().front().get();
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<CCLayer> front_;
    RefPtr<Zent2Layer> layer_;
};

TEST_F(LayerWorld, MadeWithItsPartsAndDrawSwitchedByEvents) {
    spawnFloorAndCreature(cpv(0, 20));
    ticks(60);
    layer_ = Zent2Layer::init("test");
    EXPECT_EQ(Zent2Layer::instance(), layer_.get());
    EXPECT_EQ(layer_->levelName(), "test");
    EXPECT_FLOAT_EQ(layer_->zentOpacity(), 1);
    EXPECT_GE(layer_->colorLoc(), 0) << "the shader's colour uniform";
    ASSERT_TRUE(layer_->reachFlash());
    EXPECT_EQ(layer_->reachFlash()->parent(), front_.get());
    EXPECT_DOUBLE_EQ(layer_->reachFlash()->scaleX(), 2);
    EXPECT_EQ(layer_->reachFlash()->opacity(), 0);
    ASSERT_TRUE(layer_->pullVisualizer());
    EXPECT_EQ(layer_->pullVisualizer()->parent(), layer_.get());
    EXPECT_FALSE(layer_->pullVisualizer()->isVisible());
    ASSERT_TRUE(layer_->autoAimVisualizer());

    // Drawn: every visible leg and its web; the flash sits on the creature.
    EXPECT_GT(drawLayer(), 0u);
    const CCPoint flashAt = layer_->reachFlash()->positionInPixels();
    EXPECT_DOUBLE_EQ(flashAt.x, zent->pos().x);
    EXPECT_DOUBLE_EQ(flashAt.y, zent->pos().y);

    // Switched off: nothing is drawn, not even a shown pull visualiser, and the flash stays put
    // while the creature moves.
    EventSystem::fire(Zent2Layer::kStopDrawEvent);
    EXPECT_FALSE(layer_->shouldDraw());
    layer_->onPull();
    cpBodySetPosition(zent->body(), cpvadd(zent->pos(), cpv(30, 0)));
    EXPECT_EQ(drawLayer(), 0u);
    EXPECT_DOUBLE_EQ(layer_->reachFlash()->positionInPixels().x, flashAt.x);
    EventSystem::fire("SOME_OTHER_EVENT");
    EXPECT_FALSE(layer_->shouldDraw());

    EventSystem::fire(Zent2Layer::kStartDrawEvent);
    EXPECT_TRUE(layer_->shouldDraw());
    EXPECT_GT(drawLayer(), 0u);
    EXPECT_DOUBLE_EQ(layer_->reachFlash()->positionInPixels().x, zent->pos().x);

    // A new level's layer takes over as the current one.
    RefPtr<Zent2Layer> next = Zent2Layer::init("next");
    EXPECT_EQ(Zent2Layer::instance(), next.get());
}

TEST_F(LayerWorld, ADyingCreatureLeavesItsRopeLegUndrawn) {
    // Without a rope, dying changes nothing of what is drawn.
    spawnFloorAndCreature(cpv(0, 20));
    ticks(60);
    layer_ = Zent2Layer::init("test");
    const unsigned standing = drawLayer();
    zent->setIsDying(true);
    EXPECT_EQ(drawLayer(), standing);
    zent->setIsDying(false);

    restart();
    Tentacle4* rope = hangOnRope();
    ASSERT_TRUE(rope);
    layer_ = Zent2Layer::init("test");
    const unsigned alive = drawLayer();
    zent->setIsDying(true);
    const unsigned dying = drawLayer();
    EXPECT_LT(dying, alive) << "the rope leg is skipped";
    // The other legs are still drawn, with their webs.
    EXPECT_GE(dying, alive - 2);
    EXPECT_GT(dying, 0u);
}

TEST_F(LayerWorld, PullVisualiserRunsAlongTheRopeAndHidesWhenTheRopeIsGone) {
    Tentacle4* rope = hangOnRope();
    ASSERT_TRUE(rope);
    layer_ = Zent2Layer::init("test");
    TentacleBulger* bulger = layer_->pullVisualizer();
    ASSERT_TRUE(bulger);

    // Shown by a pull of the creature itself.
    zent->shorten();
    EXPECT_EQ(layer_->pullCount(), 1);
    EXPECT_TRUE(bulger->isVisible());
    drawLayer();
    ASSERT_TRUE(bulger->inited());
    auto* model = dynamic_cast<InertiaTentacleRepresentation*>(rope->representation());
    ASSERT_TRUE(model && model->ropeRepr());
    const cpVect* pts = model->ropeRepr()->softCurvePoints();
    const int n = model->ropeRepr()->nSoftCurvePoints();
    ASSERT_GE(n, 2);
    // Every bulge lies 1.5 units beside the drawn rope.
    for (const auto& c : bulger->clombs()) {
        const cpVect p = cpv(c->positionInPixels().x, c->positionInPixels().y);
        double nearest = INFINITY;
        for (int i = 0; i + 1 < n; ++i) {
            const cpVect a = pts[i], b = pts[i + 1];
            const double len2 = cpvlengthsq(cpvsub(b, a));
            const double t = len2 > 0 ? cpfclamp(cpvdot(cpvsub(p, a), cpvsub(b, a)) / len2, 0, 1) : 0;
            nearest = std::min(nearest, cpvdist(p, cpvlerp(a, b, t)));
        }
        EXPECT_NEAR(nearest, 1.5, 0.05);
    }

    // The input's end of the pull hides it and forgets the spread.
    layer_->onPullEnded();
    EXPECT_FALSE(bulger->isVisible());
    EXPECT_FALSE(bulger->inited());

    // Shown again, it hides itself on the first frame after the rope is released.
    layer_->onPull();
    zent->releaseNinjaRopes();
    ticks(2);
    ASSERT_TRUE(zent->ropeTentacles().empty());
    EXPECT_TRUE(bulger->isVisible());
    drawLayer();
    EXPECT_FALSE(bulger->isVisible());
}

// ---------------------------------------------------------------- the bulges

TEST(TentacleBulger, MadeHiddenWithTwelveAlternatingBulges) {
    RefPtr<TentacleBulger> b = TentacleBulger::node();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->inited());
    ASSERT_EQ(b->clombs().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        const TentacleClomb* c = b->clombs()[i].get();
        EXPECT_EQ(c->parent(), b.get());
        EXPECT_FLOAT_EQ(c->speed(), -1);
        EXPECT_FLOAT_EQ(c->offset(), i % 2 ? 1.5f : -1.5f);
        const float r = c->origScaleX() / 0.85f;
        EXPECT_GE(r, 0.8f);
        EXPECT_LT(r, 1.2f);
        EXPECT_FLOAT_EQ(c->origScaleY(), r * 0.25f);
    }
    EXPECT_FLOAT_EQ(TentacleBulger::offsetForIndex(12), 0);
    EXPECT_FLOAT_EQ(TentacleBulger::offsetForIndex(-1), 0);
}

TEST(TentacleBulger, TravelSizeAndPlacementAlongTheRope) {
    RefPtr<TentacleBulger> b = TentacleBulger::node();
    ASSERT_TRUE(b);
    const cpVect up[] = {cpv(10, 0), cpv(10, 40), cpv(10, 100)};  // length 100, pointing up
    struct Case {
        const char* what;
        float start, dt, length;
        float wantAt, wantFactor;
    };
    const Case cases[] = {
        {"wraps once in half a second", 0.25f, 0.5f, 100, 0.75f, 0.45f},
        {"a rope of 50 halves the size", 0.5f, 0.0f, 50, 0.5f, 0.8f * 0.5f},
        {"a long rope keeps full size", 0.5f, 0.0f, 400, 0.5f, 0.8f},
        {"at either end the size is 0.1", 0.1f, 0.1f, 100, 0.0f, 0.1f},
        {"a tiny rope keeps a sliver", 0.6f, 0.1f, 2, 0.5f, 0.8f * 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        b->setInited(true);
        TentacleClomb* k = b->clombs()[0].get();  // offset -1.5
        k->setDistanceTravelled(c.start);
        b->updateShape(up, 3, c.dt, c.length);
        EXPECT_NEAR(k->distanceTravelled(), c.wantAt, 1e-5);
        EXPECT_NEAR(k->scaleX(), c.wantFactor * k->origScaleX(), 1e-5);
        EXPECT_NEAR(k->scaleY(), c.wantFactor * k->origScaleY(), 1e-5);
        // On the path at its relative place (the points' own scale), pushed sideways to the left of
        // the direction by the offset, turned by minus the direction's angle.
        EXPECT_NEAR(k->positionInPixels().x, 10 + 1.5, 1e-4);
        EXPECT_NEAR(k->positionInPixels().y, 100 * k->distanceTravelled(), 1e-3);
        EXPECT_NEAR(k->rotation(), -90, 1e-4);
    }

    // Hiding forgets the spread; the next update spreads the bulges evenly again.
    b->show();
    b->hide();
    EXPECT_FALSE(b->inited());
    b->updateShape(up, 3, 0, 100);
    EXPECT_TRUE(b->inited());
    for (size_t i = 0; i < 12; ++i) {
        // Within a twentieth of its even place, the first one possibly wrapped to the far end.
        const float d = b->clombs()[i]->distanceTravelled();
        const float off = std::remainder(d - float(i) / 12, 1.0f);
        EXPECT_LE(std::fabs(off), 0.05f + 1e-6f) << i;
    }
    // No points: the bulges still travel, nothing is placed.
    b->updateShape(nullptr, 0, 0.1f, 100);
}

TEST(TentacleBulger, ScaleAlongTheRope) {
    const std::pair<float, float> table[] = {{0.5f, 0.8f}, {0, 0.1f}, {1, 0.1f}, {0.25f, 0.45f}, {0.75f, 0.45f}};
    for (auto [x, want] : table) EXPECT_NEAR(TentacleBulger::scaleForRelPos(x), want, 1e-6) << x;
}

// ---------------------------------------------------------------- the web

TEST(TentacleFlipper, FixedMeshWithAFadingFringe) {
    RefPtr<TentacleFlipper> web = makeRef<TentacleFlipper>();  // legs make theirs without init
    VBORenderDataVertIndicesColors* rd = web->fillRenderData();
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->nVerts(), 22);
    ASSERT_EQ(rd->nIndices(), 78);
    for (int i = 0; i < 78; ++i) EXPECT_LT(rd->indices()[i], 22);
    for (int i = 0; i < 22; ++i) {
        const bool fringe = i >= 3 && i % 2 == 1;
        EXPECT_FLOAT_EQ(rd->colors()[i].a, fringe ? 0 : 1) << i;
        EXPECT_FLOAT_EQ(rd->colors()[i].r + rd->colors()[i].g + rd->colors()[i].b, 0) << i;
    }
    EXPECT_EQ(web->renderData()->nVerts(), 11);
}

TEST(TentacleFlipper, EdgesFromTheBodyRimToTheKnee) {
    const cpVect centre = cpv(0, 0), start = cpv(0, -10), knee = cpv(0, -30), dir = cpv(0, -1);
    const cpVect below[] = {cpv(0, -35), cpv(0, -40)};
    auto at = [](const ccVertex2F& v) { return cpv(v.x, v.y); };
    struct Case {
        const char* what;
        float angle, roundness;
    };
    const Case cases[] = {{"straight edges", 0.6f, 0}, {"curved edges", 0.6f, 8}, {"no area", 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<TentacleFlipper> web = TentacleFlipper::node();
        web->updateFillRenderDataFrom(start, knee, dir, centre, c.angle, below, c.roundness);
        const ccVertex2F* v = web->fillRenderData()->verts();
        EXPECT_EQ(at(v[0]), centre);
        EXPECT_EQ(at(v[1]), below[0]);
        // The edges start at the leg's root turned about the centre both ways and end at the knee.
        const cpVect b1 = cpvrotate(start, cpvforangle(c.angle)), b2 = cpvrotate(start, cpvforangle(-c.angle));
        EXPECT_LT(cpvdist(at(v[2]), b1), 1e-4);
        EXPECT_LT(cpvdist(at(v[12]), b2), 1e-4);
        EXPECT_LT(cpvdist(at(v[10]), knee), 1e-4);
        EXPECT_LT(cpvdist(at(v[20]), knee), 1e-4);
        EXPECT_EQ(at(v[11]), at(v[10])) << "no fringe at the knee";
        EXPECT_EQ(web->firstPartBez()[1], cpvsub(knee, cpvmult(dir, c.roundness)));
        for (int k = 0; k < 4; ++k) {
            for (int first : {2, 12}) {
                const cpVect q = at(v[first + 2 * k]), f = at(v[first + 2 * k + 1]);
                const cpVect ref = k < 2 ? centre : below[0];
                // Each fringe vertex is two units out from its curve point, away from the reference.
                EXPECT_NEAR(cpvdist(q, f), 2, 1e-4);
                EXPECT_GT(cpvdot(cpvsub(f, q), cpvsub(q, ref)), 0);
            }
            if (c.roundness == 0) {
                // Straight: the curve point lies on the line from the rim to the knee.
                const cpVect q = at(v[2 + 2 * k]);
                EXPECT_NEAR(cpvcross(cpvsub(q, b1), cpvsub(knee, b1)), 0, 1e-3);
            }
            if (c.angle == 0) { EXPECT_EQ(at(v[2 + 2 * k]), at(v[12 + 2 * k])); }
        }
    }
}

TEST(TentacleFlipper, OutlineRunsOutAlongOneEdgeAndBackAlongTheOther) {
    RefPtr<TentacleFlipper> web = TentacleFlipper::node();
    const cpVect below[] = {cpv(0, -35)};
    web->updateRenderDataFrom(cpv(0, -10), cpv(0, -30), cpv(0, -1), cpv(0, 0), 0.6f, below, 1, 4);
    const ccVertex2F* out = web->renderData()->verts();
    const ccVertex2F* fill = web->fillRenderData()->verts();
    EXPECT_FLOAT_EQ(out[0].y, -3);  // three units towards the root
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(out[1 + k].x, fill[2 + 2 * k].x);
        EXPECT_FLOAT_EQ(out[6 + k].x, fill[20 - 2 * k].x);
    }
    // Root on the centre: the body point moves straight up.
    web->updateRenderDataFrom(cpv(0, 0), cpv(0, -30), cpv(0, -1), cpv(0, 0), 0.6f, below, 1, 4);
    EXPECT_FLOAT_EQ(out[0].x, 0);
    EXPECT_FLOAT_EQ(out[0].y, 3);
}

}  // namespace
