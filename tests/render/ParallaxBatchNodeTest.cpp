// The parallax formula, the draw order of the level's layer table and the layers' set-up rules.
#include <gtest/gtest.h>

#include "LevelLayersSupport.h"
#include "scene/PanCamera.h"
#include "render/ParallaxBatchNode.h"

namespace {

// A table member that is not a batch node (as the chain renderer registers itself).
class NamedMember : public Ref, public ParallaxBatchNodeProtocol {
public:
    // A table member with no node. Its layer z starts at 12345, so the sort test can tell that
    // sortBatchNodes wrote the value.
    NamedMember(std::string n, int32_t z) : name_(std::move(n)), z_(z) {}
    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override { return name_; }
    int32_t worldZ() const override { return z_; }
    int32_t layerZ() const override { return layerZ_; }
    void setLayerZ(int32_t z) override { layerZ_ = z; }
    bool wantsPreRender() const override { return false; }
    CCNode* layerNode() override { return nullptr; }

    std::string name_;
    int32_t z_;
    int32_t layerZ_ = 12345;
};

}  // namespace

TEST(ParallaxFormula, SpeedsOfWorldZ) {
    // Every row fits z / 10000 for negative z and z / 100000 for z above 1000, cut toward zero to
    // hundredths. For example, -199 gives -0.0199, which becomes -0.01, and 2500 gives 0.025,
    // which becomes 0.02. From -100 to 1000 the speed is 0.
    struct Case {
        int32_t z;
        double speed;
    } cases[] = {{-199, -0.01}, {-101, -0.01}, {-500, -0.05}, {-10000, -1.0}, {-20000, -2.0}, {1001, 0.01},
                 {1999, 0.01},  {2500, 0.02},  {5000, 0.05},  {999, 0.0},     {1, 0.0}};
    for (const Case& c : cases) {
        const CCPoint s = ParallaxBatchNode::calcSpeedForZ(c.z);
        EXPECT_FLOAT_EQ(float(s.x), float(c.speed)) << "z " << c.z;
        EXPECT_EQ(s.x, s.y);
    }
    // Both ends of the dead band, -100 and 1000, count as zero speed, while -101 and 1001 do not.
    EXPECT_TRUE(ParallaxBatchNode::zeroSpeed(-100));
    EXPECT_TRUE(ParallaxBatchNode::zeroSpeed(1000));
    EXPECT_FALSE(ParallaxBatchNode::zeroSpeed(-101));
    EXPECT_FALSE(ParallaxBatchNode::zeroSpeed(1001));
}

TEST(ParallaxFormula, OffsetFollowsTheCameraFromItsStart) {
    levellayers::TestCamera camera;
    // The camera has moved (-200, -100) from its start. The offset is speed times that move: speed
    // -1 gives (200, 100) and speed 0.02 gives (-4, -2).
    camera.offset = CCPoint(-300, -100);
    camera.start = CCPoint(-100, 0);
    PanCamera::setInstance(&camera);
    for (int32_t z : {-100, 0, 999, 1000}) {
        const CCPoint o = ParallaxBatchNode::offsetForZ(z);
        EXPECT_EQ(o.x, 0) << z;
        EXPECT_EQ(o.y, 0) << z;
    }
    CCPoint far = ParallaxBatchNode::offsetForZ(-10000);  // speed -1: stays on the screen
    EXPECT_NEAR(far.x, 200, 1e-9);
    EXPECT_NEAR(far.y, 100, 1e-9);
    CCPoint near = ParallaxBatchNode::offsetForZ(2500);  // speed 0.02
    EXPECT_NEAR(near.x, -4, 1e-6);
    EXPECT_NEAR(near.y, -2, 1e-6);
    // With no camera instance every offset is 0.
    PanCamera::setInstance(nullptr);
    EXPECT_EQ(ParallaxBatchNode::offsetForZ(-10000).x, 0);
}

TEST(ParallaxTable, SortGivesLayerZByWorldZThenName) {
    ParallaxBatchNode::initLevel();
    auto add = [](const char* name, int32_t z) {
        auto m = makeRef<NamedMember>(name, z);
        ParallaxBatchNode::addBatchNode(m.get());
        return m;
    };
    // Nodes at z 0 or below take their world z as layer z. Positive nodes take 500 plus their
    // place in the sorted table, which is c, b, a, f, d, e. So d, fifth, gets 504 and e gets 505.
    auto a = add("a", -60), b = add("b", -6000), c = add("c", -9000), d = add("d", 5), e = add("e", 7);
    auto f = add("f", 0);
    ParallaxBatchNode::sortBatchNodes();
    EXPECT_EQ(a->layerZ(), -60);
    EXPECT_EQ(b->layerZ(), -6000);
    EXPECT_EQ(c->layerZ(), -9000);
    EXPECT_EQ(f->layerZ(), 0);
    EXPECT_EQ(d->layerZ(), 504);  // the count includes the four nodes at z 0 or less
    EXPECT_EQ(e->layerZ(), 505);

    // Equal world z: by name.
    ParallaxBatchNode::initLevel();
    // With no node at z 0 or less, the two nodes at z 20 are ordered by name: x comes first and
    // gets 500.
    auto y = add("y", 20), x = add("x", 20);
    ParallaxBatchNode::sortBatchNodes();
    EXPECT_EQ(x->layerZ(), 500);
    EXPECT_EQ(y->layerZ(), 501);

    // A later node of the same name replaces the first; unknown names give none.
    auto x2 = add("x", 30);
    EXPECT_EQ(ParallaxBatchNode::patchNodeWithName("x"), x2.get());
    EXPECT_EQ(ParallaxBatchNode::patchNodesOfLevel().size(), 2u);
    EXPECT_EQ(ParallaxBatchNode::patchNodeWithName("nope"), nullptr);
    ParallaxBatchNode::tearDownLevel();
    EXPECT_EQ(ParallaxBatchNode::patchNodeWithName("x"), nullptr);
    EXPECT_TRUE(ParallaxBatchNode::patchNodesOfLevel().empty());
}

TEST(ParallaxSettings, FactoryDefaultsAndDerivedQueries) {
    // The defaults are a premultiplied-alpha blend of ONE and ONE_MINUS_SRC_ALPHA, type 0 and
    // pixel format 6. A layer at world z 0 reports isBlack and one at -5 does not.
    auto s = ParallaxBatchNodeSettings::batchNodeAt(-5, "bg");
    EXPECT_EQ(s->sheetName(), "bg");
    EXPECT_EQ(s->blendFunc().src, GLenum(GL_ONE));
    EXPECT_EQ(s->blendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(s->type(), 0);
    EXPECT_EQ(s->pixelFormat(), 6);
    EXPECT_FALSE(s->isBlack());
    EXPECT_TRUE(ParallaxBatchNodeSettings::batchNodeAt(0, "g")->isBlack());
    auto slime = ParallaxBatchNodeSettings::batchNodeAt(-1, "slime", {GL_ONE, GL_ONE}, "slime", kSlimeSheetTag);
    // On a slime layer setUseMultiTC(true) has no effect, and useMultiTC still answers false.
    slime->setUseMultiTC(true);
    EXPECT_TRUE(slime->isSlimeLayer());
    EXPECT_FALSE(slime->useMultiTC());
    // Comparing the layer at z -5 with the slime layer at -1 answers -1, which puts the lower
    // world z first.
    EXPECT_EQ(s->orderByZ(slime.get()), -1);
}
