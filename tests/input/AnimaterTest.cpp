// The shared layer of one-shot touch animations: its sprite and simple animations run until they say
// they are finished, the tap ring grows and fades on the world's front-most layer and goes 0.3 s
// later, the level teardown leaves nothing of the Animater in the old scene, a long run of rings
// leaves nothing behind, and a picture of rings mid-way. Run with ZENT_UPDATE_GOLDEN=1 to (re)write
// the picture in tests/input/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/CCSprite.h"
#include "input/Animater.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

using Log = std::vector<std::string>;

// A sprite animation that finishes after a number of ticks.
class CountedSprite : public AnimaterSpriteAnimation {
public:
    // left_ is the number of ticks still to run, and isFinished is left_ <= 0. With ticks = 1 the
    // animation finishes after its first tick; with 0 it would count as finished before any tick.
    CountedSprite(Log* log, std::string name, int ticks) : log_(log), name_(std::move(name)), left_(ticks) {}
    void start() override { log_->push_back(name_ + ":start"); }
    void tick(float) override {
        log_->push_back(name_ + ":tick");
        --left_;
    }
    bool isFinished() override { return left_ <= 0; }

private:
    Log* log_;
    std::string name_;
    int left_;
};

// A simple animation that finishes after a number of ticks and logs its draws.
class CountedSimple : public AnimaterSimpleAnimation {
public:
    CountedSimple(Log* log, std::string name, int ticks) : log_(log), name_(std::move(name)), left_(ticks) {}
    void tick(float) override {
        log_->push_back(name_ + ":tick");
        --left_;
    }
    bool isFinished() override { return left_ <= 0; }
    void draw() override { log_->push_back(name_ + ":draw"); }

private:
    Log* log_;
    std::string name_;
    int left_;
};

// Each test needs a headless GL view and the content bundle. A front-most layer is set on a fresh
// world, since tap rings are added to that layer and not to the Animater.
class AnimaterTest : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        if (!std::filesystem::exists(testsupport::contentDir() / Animater::kTapRingImage))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
        front = CCNode::node();
        world->setFrontMostLayer(front.get());
        front->onEnter();  // a layer of a running scene: its children's actions run
    }
    void TearDown() override {
        // Pending actions are cleared and the shared Animater is torn down first. The Animater
        // outlives each test, so this keeps one test's rings and animations from reaching the
        // next.
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        Animater::teardownLevel();
        if (front) {
            front->onExit();
            front->removeAllChildrenWithCleanup(true);
        }
        front.reset();
        world.reset();
        EventSystem::teardown();
        bundle_.reset();
    }

    // Drawn frames advance the actions.
    static void frames(int n) {
        // Each update is one 1/60 s step, so 18 calls make the ring's 0.3 s. The world is not
        // ticked here.
        for (int i = 0; i < n; ++i) CCDirector::sharedDirector()->actionManager()->update(kFrame);
    }
    // at() throws if there is no child i. The cast yields null if the child is not a sprite.
    CCSprite* ring(size_t i) const { return dynamic_cast<CCSprite*>(front->children().at(i).get()); }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world;
    RefPtr<CCNode> front;
};

TEST_F(AnimaterTest, AnimationsRunUntilFinishedAndAreThenDropped) {
    Log log;
    Animater* a = Animater::sharedLayer();
    ASSERT_TRUE(a);
    EXPECT_EQ(Animater::instance(), a);
    RefPtr<CountedSprite> once = makeRef<CountedSprite>(&log, "s1", 1);
    RefPtr<CountedSprite> twice = makeRef<CountedSprite>(&log, "s2", 2);
    RefPtr<CountedSimple> simple = makeRef<CountedSimple>(&log, "p", 2);
    a->playSpriteAnimationOnce(once.get());
    a->playSpriteAnimationOnce(twice.get());
    a->playSimpleAnimationOnce(simple.get());
    // Sprite animations are started the moment they are played; simple animations have no start.
    EXPECT_EQ(log, (Log{"s1:start", "s2:start"}));
    EXPECT_EQ(once->parent(), a);
    // Only the two sprite animations become children of the layer; the simple one is kept in a
    // list.
    EXPECT_EQ(a->childrenCount(), 2u);

    log.clear();
    // A tick runs the sprite animations in play order, then the simple ones. s1 goes from 1 to 0
    // in this tick and is detached straight away.
    a->tick(GameRunner::timeStep());
    EXPECT_EQ(log, (Log{"s1:tick", "s2:tick", "p:tick"}));
    EXPECT_EQ(once->parent(), nullptr) << "finished after its tick: removed at once";
    ASSERT_EQ(a->spriteAnimations().size(), 1u);
    EXPECT_EQ(a->spriteAnimations()[0].get(), twice.get());

    log.clear();
    // The layer's draw reaches only the simple animations; sprite animations are drawn as child
    // nodes.
    a->draw();
    EXPECT_EQ(log, (Log{"p:draw"}));

    log.clear();
    // s2 and p both reach 0 in this tick. Both lists empty out and no children are left.
    a->tick(GameRunner::timeStep());
    EXPECT_EQ(log, (Log{"s2:tick", "p:tick"}));
    EXPECT_TRUE(a->spriteAnimations().empty());
    EXPECT_TRUE(a->simpleAnimations().empty());
    EXPECT_EQ(a->childrenCount(), 0u);

    // The world ticks the shared layer at the end of its tick.
    RefPtr<CountedSimple> later = makeRef<CountedSimple>(&log, "q", 5);
    a->playSimpleAnimationOnce(later.get());
    log.clear();
    // One world tick gives exactly one tick to the shared layer.
    world->tick(GameRunner::timeStep(), false);
    EXPECT_EQ(log, (Log{"q:tick"}));
}

TEST_F(AnimaterTest, TapRingIsTintedGrowsFadesAndGoesAfterItsTime) {
    struct Case {
        float r, g, b, a;
        uint8_t tintR, tintG, tintB, opacity;
    } cases[] = {
        {1, 1, 1, 1, 255, 255, 255, 255},
        {0.5f, 0, 1, 0.5f, 127, 0, 255, 127},
        {0.25f, 0.75f, 0.1f, 0.2f, 63, 191, 25, 51},
    };
    // Tints are each float × 255 with the fraction dropped. For example, 0.5 gives 127.5, which
    // becomes 127, and 0.1 gives 25.5, which becomes 25; alpha 0.2 gives 51.
    for (const Case& c : cases) {
        Animater::visualizeTapAt(cpv(300, 200), c.r, c.g, c.b, c.a);
        ASSERT_EQ(front->childrenCount(), 1u);
        CCSprite* s = ring(0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->color().r, c.tintR);
        EXPECT_EQ(s->color().g, c.tintG);
        EXPECT_EQ(s->color().b, c.tintB);
        EXPECT_EQ(s->opacity(), c.opacity);
        // The ring sits at the given point in pixels on the front layer, with no conversion.
        EXPECT_EQ(s->positionInPixels().x, 300);
        EXPECT_EQ(s->positionInPixels().y, 200);
        EXPECT_EQ(Animater::sharedLayer()->childrenCount(), 0u) << "the ring belongs to the front-most layer";

        frames(9);  // half-way
        // The expected scales fit linear growth from 1 to 1.8 over 18 frames. At 9 frames that is
        // 1 + 0.8·9/18 = 1.4, and at 17 frames 1 + 0.8·17/18 ≈ 1.76.
        EXPECT_NEAR(s->scale(), 1.4, 0.02);
        EXPECT_NEAR(s->opacity(), 127, 3);
        frames(8);  // 17 frames: still there, almost gone
        ASSERT_EQ(front->childrenCount(), 1u);
        EXPECT_NEAR(s->scale(), 1.75, 0.02);
        frames(2);  // past 0.3 s
        // 19 frames pass the 18-frame life, so the ring has been removed.
        EXPECT_EQ(front->childrenCount(), 0u);
    }
}

TEST_F(AnimaterTest, TwoRingsAtOnePointRunIndependently) {
    Animater::visualizeTapAt(cpv(100, 100), 1, 1, 1, 1);
    frames(10);
    Animater::visualizeTapAt(cpv(100, 100), 1, 1, 1, 1);
    ASSERT_EQ(front->childrenCount(), 2u);
    // WeakRefs go false when a node is freed, so they show destruction and not just detachment.
    WeakRef<CCNode> first = front->children()[0].get(), second = front->children()[1].get();
    EXPECT_GT(ring(0)->scale(), 1.4);
    EXPECT_EQ(ring(1)->scale(), 1.0);
    // The first ring is now 19 frames old and is gone. The second is 9 frames old and lasts 10
    // more.
    frames(9);  // the first one's time is up
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(front->childrenCount(), 1u);
    frames(10);
    EXPECT_FALSE(second);
    EXPECT_EQ(front->childrenCount(), 0u);
}

TEST_F(AnimaterTest, WithoutAFrontMostLayerNoRingIsShown) {
    // Without a front-most layer, or without a world, the call shows nothing and does not fail.
    world->setFrontMostLayer(nullptr);
    Animater::visualizeTapAt(cpv(10, 10), 1, 1, 1, 1);
    EXPECT_EQ(front->childrenCount(), 0u);
    world.reset();  // no world at all
    Animater::visualizeTapAt(cpv(10, 10), 1, 1, 1, 1);
    EXPECT_EQ(front->childrenCount(), 0u);
}

TEST_F(AnimaterTest, TeardownLeavesNothingOfTheAnimaterInTheOldScene) {
    Log log;
    RefPtr<CCScene> scene = CCScene::node();
    Animater* a = Animater::sharedLayer();
    // The scene holds both the Animater and the front layer, as a level scene would.
    scene->addChild(a, Animater::kZOrder);
    scene->addChild(front.get(), 2);
    RefPtr<CountedSprite> sprite = makeRef<CountedSprite>(&log, "s", 100);
    RefPtr<CountedSimple> simple = makeRef<CountedSimple>(&log, "p", 100);
    a->playSpriteAnimationOnce(sprite.get());
    a->playSimpleAnimationOnce(simple.get());
    Animater::visualizeTapAt(cpv(50, 50), 1, 1, 1, 1);
    WeakRef<CCNode> ringLeft = front->children()[0].get();

    // teardownLevel detaches the Animater and drops both animation lists. The ring is left alone,
    // because it is a child of the front layer.
    Animater::teardownLevel();
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->childrenCount(), 0u);
    EXPECT_EQ(sprite->parent(), nullptr);
    EXPECT_TRUE(a->spriteAnimations().empty());
    EXPECT_TRUE(a->simpleAnimations().empty()) << "nothing of the old level is ticked or drawn in the next";
    EXPECT_EQ(Animater::instance(), a) << "the shared layer lives on";
    EXPECT_TRUE(ringLeft) << "a running ring belongs to the front-most layer, not to the Animater";

    // The ring goes with its scene.
    front->onExit();
    scene->removeAllChildrenWithCleanup(true);
    world->setFrontMostLayer(nullptr);
    front.reset();
    scene.reset();
    // The ring is freed only once the world's reference, the front layer and the scene are all
    // released.
    EXPECT_FALSE(ringLeft);

    // The next level's scene takes the same layer; ticks reach nothing of the old level.
    RefPtr<CCScene> next = CCScene::node();
    // The layer can join a new scene because teardown took it out of the old one.
    next->addChild(Animater::sharedLayer(), Animater::kZOrder);
    EXPECT_EQ(Animater::instance(), a);
    log.clear();
    a->tick(GameRunner::timeStep());
    EXPECT_TRUE(log.empty());
    // The shared layer is detached again so that TearDown starts from a layer with no parent.
    next->removeAllChildrenWithCleanup(true);
}

TEST_F(AnimaterTest, LongRunOfRingsStaysFlat) {
    std::vector<WeakRef<CCNode>> rings;
    size_t most = 0;
    // A ring is added every 3 frames for 3000 frames, and each lives 18 frames. The largest number
    // alive at once is recorded as the run goes.
    for (int frame = 0; frame < 3000; ++frame) {
        if (frame % 3 == 0) {
            Animater::visualizeTapAt(cpv(frame % 1000, 300), 1, 1, 1, 1);
            rings.emplace_back(front->children().back().get());
        }
        frames(1);
        Animater::sharedLayer()->tick(GameRunner::timeStep());
        most = std::max(most, front->childrenCount());
    }
    // 30 more frames are past the 18-frame life, so the last rings end too.
    frames(30);
    EXPECT_LE(most, 7u) << "a ring lives 0.3 s: at most 18 frames / 3 at once";
    EXPECT_EQ(front->childrenCount(), 0u);
    size_t alive = 0;
    // A WeakRef counts as alive only if its node still exists, so a ring held anywhere would show
    // up here.
    for (const WeakRef<CCNode>& r : rings) alive += bool(r);
    EXPECT_EQ(alive, 0u);
    EXPECT_EQ(Animater::sharedLayer()->childrenCount(), 0u);
}

TEST_F(AnimaterTest, RingsMidWayPicture) {
    Animater::visualizeTapAt(cpv(340, 384), 1, 1, 1, 1);
    // The first ring is then 17 frames old, near its end; the two added next are 8 frames old when
    // drawn.
    frames(9);
    Animater::visualizeTapAt(cpv(680, 384), 1, 0.5f, 0.2f, 1);
    Animater::visualizeTapAt(cpv(512, 200), 1, 1, 1, 1);
    frames(8);  // the first ring near its end, the others mid-way
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, front.get(), kW, kH);
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/input/golden/tap_rings_mid_way.png", kW,
                              kH, px, 8);
}

}  // namespace
