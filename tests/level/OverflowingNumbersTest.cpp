// Numbers in level texts that do not fit a 32-bit float: the outline, shape or path that holds one is
// left out with a warning, a position or size reads as its default, and nothing of it reaches physics.
#include <gtest/gtest.h>

#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

namespace {

TEST(OverflowingNumbers, TextFormsTable) {
    struct Case {
        const char* text;
        bool readable;
        float value;
    };
    const Case cases[] = {
        {"1e39", false, 0},           {"-1e39", false, 0},        {"3.4e38", true, 3.4e38f},
        {"1e400", false, 0},          {"1e-50", true, 0},         {"12abc", true, 12},
        {"abc", true, 0},             {"-3.4028234e38", true, -3.4028234e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<float> f = LevelValues::checkedFloatFromText(c.text);
        EXPECT_EQ(f.has_value(), c.readable);
        if (f) { EXPECT_EQ(*f, c.value); }
        StderrCapture log;
        EXPECT_EQ(LevelValues::floatFromText(c.text), c.value) << "plain readings give the default 0";
        EXPECT_EQ(log.text().find("does not fit") != std::string::npos, !c.readable);
    }
    StderrCapture log;
    EXPECT_FALSE(LevelDataReader::readableVectForString("{1e39, 100}").has_value());
    cpVect v = LevelDataReader::vectForString("{1e39, 100}");
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    CCRect r = LevelDataReader::rectFromString("{{0, 0}, {1e39, 5}}");
    EXPECT_EQ(r.size.width, 0);
    EXPECT_EQ(r.size.height, 0);
}

class OverflowingLevel : public ::testing::Test {
protected:
    void SetUp() override {
        reader = makeRef<LevelDataReader>();
        StderrCapture log;
        ASSERT_TRUE(reader->initWithDict(readFixture("overflowing_vertex.cpd"), "overflowing_vertex.cpd"));
        warnings = log.text();
    }
    RefPtr<LevelDataReader> reader;
    std::string warnings;
};

TEST_F(OverflowingLevel, ShapesOutlinesAndPathsWithSuchAVertexAreLeftOutWithAWarning) {
    // The warnings name the file and the record.
    EXPECT_NE(warnings.find("overflowing_vertex.cpd"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("\"floor\""), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("{1e39, 100}"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("\"bad_outline\""), std::string::npos) << warnings;

    // The floor keeps its good outline only: one rectangle piece, no vertex beyond it.
    ConstructData* floor = reader->constructForID("floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(floor->shapePointLists().size(), 1u);
    for (cpVect p : floor->shapePointLists()[0]) {
        EXPECT_LE(std::abs(p.x), 200.0);
        EXPECT_LE(std::abs(p.y), 20.0);
    }
    // A construct whose only outline is unreadable has no shape at all.
    ConstructData* wall = reader->constructForID("wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->shapePointLists().empty());
    // A position that overflows reads as its default.
    ConstructData* far = reader->constructForID("far_away");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->pos().x, 0);
    EXPECT_EQ(far->pos().y, 0);
    // The world size overflows: read as all zero.
    EXPECT_EQ(reader->worldBoundary().size.width, 0);
    // The surface outline and the path are left out whole.
    SurfaceOutlineData* outline = reader->findSurfaceOutlineForName("bad_outline");
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(outline->hasEdges());
    EXPECT_TRUE(outline->points().empty());
    PathData* path = reader->pathForID("bad_path");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->pathPoints().empty());
}

TEST_F(OverflowingLevel, ABallDroppedOnTheFloorRestsOnItsGoodPart) {
    // Where the sliver with the far vertex would have been, a ball lands on the floor's top.
    PhysicsSpace space;
    cpSpaceSetGravity(space.space(), cpv(0, -600));
    ConstructData* floor = reader->constructForID("floor");
    cpBody* ground = floor->createBody();
    std::vector<cpShape*> shapes = floor->createShapesWithBody(ground);
    ASSERT_EQ(shapes.size(), 1u);
    if (!PhysicsBody::isRogue(ground) && cpBodyGetType(ground) != CP_BODY_TYPE_STATIC) space.addBody(ground);
    for (cpShape* s : shapes) space.addShape(s);
    cpBody* ball = PhysicsBody::newBody(1, cpMomentForCircle(1, 0, 5, cpvzero));
    PhysicsBody::setPosition(ball, cpv(0, 60));
    space.addBody(ball);
    cpShape* ballShape = PhysicsShape::newCircle(ball, 5, cpvzero);
    cpShapeSetElasticity(ballShape, 0);
    space.addShape(ballShape);
    for (int i = 0; i < 240; ++i) space.step(0.85 / 60.0);
    EXPECT_NEAR(cpBodyGetPosition(ball).x, 0, 0.5);
    EXPECT_NEAR(cpBodyGetPosition(ball).y, 5, 0.5);
    space.removeShape(ballShape);
    PhysicsShape::freeShape(ballShape);
    space.removeBody(ball);
    PhysicsBody::freeBody(ball);
    for (cpShape* s : shapes) {
        space.removeShape(s);
        PhysicsShape::freeShape(s);
    }
    if (space.containsBody(ground)) space.removeBody(ground);
    PhysicsBody::freeBody(ground);
}

}  // namespace
