// The level-start overlay that travels the camera along the level: what it shows and the events it
// fires, the length of the travel across wide, tall and small levels, the speed rising, holding and
// falling along it (a table of positions over time against the motion of constant acceleration), and
// the first touch that ends it and sends the camera back to the creature.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCScene.h"
#include "framework/CCSprite.h"
#include "input/GestureControllerBase.h"
#include "scene/PanCamera.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "ui/LevelStartMenu3.h"

namespace {

class EventRecorder : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& name, Ref* triggerer, const EventPayload&) override {
        names.push_back(name);
        triggerers.push_back(triggerer);
    }
    std::vector<std::string> names;
    std::vector<Ref*> triggerers;
};

class FingerAt : public TouchInput {
public:
    CCPoint touchLocation() const override { return CCPoint(100, 100); }
    const void* originalTouch() const override { return this; }
};

class LevelStartMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::freshHeadlessView(1024, 768)) << "no headless GL context";
        if (!std::filesystem::exists(testsupport::contentDir() / LevelStartMenu3::kShadeImage))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace(std::initializer_list<const char*>{"eye_animations.plist", "zent_parts.plist"});
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        creaturetest::startLevelSystems();
        recorder_ = makeRef<EventRecorder>();
        EventSystem::instance()->addListenerForAllEvents(recorder_.get());
        world_ = makeRef<GameRunner>();
        world_->setRendererDelegate(&renderer_);
        controls_ = GestureControllerBase::node();
        GestureControllerBase::setInstance(controls_.get());
        scene_ = CCScene::node();
    }
    void TearDown() override {
        if (scene_) scene_->removeAllChildrenWithCleanup(true);
        if (world_ && zent_) {
            zent_->onRemoveInWorld(world_.get());
            world_->removeConstructFromSpace(zent_.get());
        }
        zent_.reset();
        camera_.reset();
        if (world_) world_->setRendererDelegate(nullptr);
        world_.reset();
        if (GestureControllerBase::instance() == controls_.get()) GestureControllerBase::setInstance(nullptr);
        controls_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        renderer_.layer_->removeAllChildrenWithCleanup(true);
        bundle_.reset();
    }

    // A level of the given size with the creature at `at`, and the overlay made in it.
    RefPtr<LevelStartMenu3> startIn(double w, double h, cpVect at, const std::optional<std::string>& tip = std::nullopt) {
        zent_ = Zent2::initAt(at);
        world_->spawnPhysConstruct(zent_.get());
        camera_ = PanCamera::initWithWorldBoundary(CCRect(0, 0, w, h));
        RefPtr<LevelStartMenu3> menu = LevelStartMenu3::initWithLevelName("deep_dark_cave", 2, tip);
        scene_->addChild(menu.get(), 1000);
        return menu;
    }

    creaturetest::LayerRenderer renderer_;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<EventRecorder> recorder_;
    RefPtr<GameRunner> world_;
    RefPtr<GestureControllerBase> controls_;
    RefPtr<CCScene> scene_;
    RefPtr<Zent2> zent_;
    RefPtr<PanCamera> camera_;
};

TEST(LevelStartPanSpeed, RisesHoldsAndFallsAlongTheTravel) {
    struct Case {
        float made, length, accel, top, speed;
    } cases[] = {
        {0, 2000, 200, 1000, 1},          // standing: the least speed
        {50, 2000, 200, 1000, 500},       // a quarter of the way up: half the speed
        {200, 2000, 200, 1000, 1000},     // at the top speed
        {1000, 2000, 200, 1000, 1000},    // holding
        {1950, 2000, 200, 1000, 500},     // slowing down
        {2000, 2000, 200, 1000, 1},       // at the end
        {2100, 2000, 200, 1000, 1},       // past it
        {25, 100, 50, 50, 35.355339f},    // a short travel: rises over half of it
        {75, 100, 50, 50, 35.355339f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LevelStartMenu3::speedAt(c.made, c.length, c.accel, c.top), c.speed, 1e-3)
            << c.made << " of " << c.length;
}

TEST_F(LevelStartMenuTest, DarkensShowsTheTipLinesAndPausesTheLockedGame) {
    RefPtr<LevelStartMenu3> menu = startIn(3000, 768, cpv(300, 200), std::string("Hold on;Let go;Jump"));
    ASSERT_TRUE(menu->shade());
    EXPECT_EQ(menu->shade()->parent(), menu.get());
    EXPECT_EQ(menu->shade()->scale(), 30);
    EXPECT_EQ(menu->shade()->opacity(), 130);
    ASSERT_TRUE(menu->titleLabel());
    EXPECT_EQ(menu->titleLabel()->string(), "3: deep dark cave");
    EXPECT_EQ(menu->titleLabel()->parent(), nullptr) << "made but not shown";
    ASSERT_EQ(menu->tipLabels().size(), 3u);
    const char* lines[] = {"Hold on", "Let go", "Jump"};
    for (int i = 0; i < 3; ++i) {
        CCLabelBMFont* l = menu->tipLabels()[i].get();
        EXPECT_EQ(l->string(), lines[i]);
        EXPECT_EQ(l->parent(), menu.get());
        EXPECT_FLOAT_EQ(l->scale(), 0.6f);
        const CCPoint at = Defaults::screenPositionFromIPhoneCoords(CCPoint(240, 100 - 20 * i));
        EXPECT_EQ(l->positionInPixels().x, at.x);
        EXPECT_EQ(l->positionInPixels().y, at.y);
    }
    EXPECT_EQ(recorder_->names, (std::vector<std::string>{"LOCK_CONTROLS", "FADE_IN", "PAUSE"}));
    for (Ref* t : recorder_->triggerers) EXPECT_EQ(t, static_cast<Ref*>(menu.get()));
    EXPECT_TRUE(menu->tickInPausedMode());
    EXPECT_FALSE(menu->isFinished());
    EXPECT_EQ(world_->tickables().back().get(), static_cast<Tickable*>(menu.get()));
    ASSERT_FALSE(controls_->touchListeners().empty());
    EXPECT_EQ(controls_->touchListeners().back(), static_cast<TouchListener*>(menu.get()));
}

TEST_F(LevelStartMenuTest, TravelLengthAcrossWideTallAndSmallLevels) {
    struct Case {
        const char* name;
        double w, h;
        cpVect zent;
        float length;
        CCPoint end;
    } cases[] = {
        {"wide, creature on the left", 3000, 768, cpv(300, 200), 1976, CCPoint(2488, 200)},
        {"wide, creature on the right", 3000, 768, cpv(2900, 200), 1976, CCPoint(512, 200)},
        {"tall, creature below", 1024, 2000, cpv(400, 100), 1232, CCPoint(400, 1616)},
        {"tall, creature above", 1024, 2000, cpv(400, 1900), 1232, CCPoint(400, 384)},
        {"fits the screen", 1000, 700, cpv(400, 100), -1, CCPoint(400, 100)},
    };
    for (const Case& c : cases) {
        RefPtr<LevelStartMenu3> menu = startIn(c.w, c.h, c.zent);
        EXPECT_FLOAT_EQ(menu->panLength(), c.length) << c.name;
        EXPECT_NEAR(menu->panEnd().x, c.end.x, 1e-3) << c.name;
        EXPECT_NEAR(menu->panEnd().y, c.end.y, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(menu->accelerationDistance(), std::min(c.length / 2, 200.0f)) << c.name;
        EXPECT_FLOAT_EQ(menu->targetSpeed(), c.length / 2) << c.name;
        EXPECT_EQ(menu->panMade(), 0) << c.name;
        if (c.length > 0) {
            EXPECT_NEAR(camera_->panTarget().x, c.end.x, 1e-3) << c.name;
            EXPECT_NEAR(camera_->panTarget().y, c.end.y, 1e-3) << c.name;
        }
        // Nothing to travel: the ticks move nothing.
        if (c.length < 0) {
            for (int i = 0; i < 200; ++i) menu->tick(GameRunner::timeStep());
            EXPECT_EQ(menu->panMade(), 0) << c.name;
        }
        zent_->onRemoveInWorld(world_.get());
        world_->removeConstructFromSpace(zent_.get());
        zent_.reset();
    }
}

// The motion of constant acceleration from rest to the top speed v over the distance a, holding v,
// and slowing down to rest over the last a: where it is t seconds after the start.
double idealTravel(double t, double length, double a, double v) {
    const double t1 = 2 * a / v, t2 = t1 + (length - 2 * a) / v;
    if (t <= 0) return 0;
    if (t <= t1) return v * v / (4 * a) * t * t;
    if (t <= t2) return a + v * (t - t1);
    const double root = std::max(0.0, std::sqrt(a) - v * (t - t2) / (2 * std::sqrt(a)));
    return length - root * root;
}

TEST_F(LevelStartMenuTest, WaitsThenTravelsWithRisingHoldingAndFallingSpeed) {
    RefPtr<LevelStartMenu3> menu = startIn(3000, 768, cpv(300, 200));
    const float dt = GameRunner::timeStep();
    const double length = 1976, a = 200, v = 988;
    double t = 0;
    auto tickFor = [&](double seconds) {
        for (; t < seconds - 1e-6; t += dt) menu->tick(dt);
    };
    tickFor(0.79);
    EXPECT_EQ(menu->panMade(), 0) << "still for the first 0.8 s";
    EXPECT_EQ(camera_->cameraMaxSpeed(), PanCamera::kDefaultMaxSpeed);

    // Positions over time after the wait. Started from rest, the steps trail the ideal motion by a few
    // steps (the first one moves at the least speed); never ahead of it.
    const double lag = 6 * dt;
    struct Row {
        double after;  // seconds after the wait
        const char* phase;
    } rows[] = {{0.1, "rising"}, {0.3, "rising"}, {0.6, "holding"}, {1.2, "holding"}, {1.9, "holding"},
                {2.15, "falling"}, {2.3, "falling"}, {2.6, "at the end"}};
    float lastSpeed = 0;
    for (const Row& r : rows) {
        tickFor(0.8 + r.after + dt / 2);
        const double tAfter = t - 0.8 - dt;  // the last tick's move counted from the wait's end
        const double made = menu->panMade();
        // (At the end the least speed carries it a little past the end.)
        EXPECT_LE(made, idealTravel(tAfter + dt, length, a, v) + 1) << r.after << " s, " << r.phase;
        EXPECT_GE(made, idealTravel(tAfter - lag, length, a, v) - 1e-3) << r.after << " s, " << r.phase;
        EXPECT_EQ(camera_->cameraMaxSpeed(), menu->currentSpeed()) << r.after << " s";
        const std::string phase = r.phase;
        if (phase == "rising") { EXPECT_GT(menu->currentSpeed(), lastSpeed) << r.after << " s"; }
        if (phase == "holding") { EXPECT_FLOAT_EQ(menu->currentSpeed(), v) << r.after << " s"; }
        if (phase == "falling") { EXPECT_LT(menu->currentSpeed(), lastSpeed) << r.after << " s"; }
        if (phase == "at the end") { EXPECT_FLOAT_EQ(menu->currentSpeed(), 1) << r.after << " s"; }
        lastSpeed = menu->currentSpeed();
    }
    EXPECT_NEAR(menu->panMade(), length, 2);
}

TEST_F(LevelStartMenuTest, FirstTouchEndsItAndSendsTheCameraBackToTheCreature) {
    RefPtr<LevelStartMenu3> menu = startIn(3000, 768, cpv(300, 200));
    for (int i = 0; i < 100; ++i) menu->tick(GameRunner::timeStep());
    const float made = menu->panMade();
    ASSERT_GT(made, 0);
    recorder_->names.clear();

    RefPtr<FingerAt> finger = makeRef<FingerAt>();
    controls_->onInputBegan(finger.get());
    EXPECT_TRUE(menu->finished());
    EXPECT_TRUE(menu->isFinished());
    EXPECT_NEAR(camera_->panTarget().x, zent_->pos().x, 1e-6);
    EXPECT_NEAR(camera_->panTarget().y, zent_->pos().y, 1e-6);
    EXPECT_EQ(camera_->cameraMaxSpeed(), 600);
    EXPECT_EQ(recorder_->names, (std::vector<std::string>{"UNLOCK_CONTROLS", "UNPAUSE", "GAME_STARTED"}));
    EXPECT_TRUE(controls_->touchListeners().empty()) << "the controller drops it";

    // A second touch does nothing more; the travel stands still.
    recorder_->names.clear();
    EXPECT_TRUE(menu->onTouchDown(nullptr, false));
    EXPECT_TRUE(recorder_->names.empty());
    menu->tick(GameRunner::timeStep());
    EXPECT_EQ(menu->panMade(), made);

    // The world drops it at its next tick and it leaves the scene.
    WeakRef<LevelStartMenu3> gone = menu.get();
    ASSERT_EQ(menu->parent(), scene_.get());
    menu.reset();
    world_->tick(GameRunner::timeStep(), true);
    EXPECT_FALSE(gone);
    EXPECT_EQ(scene_->childrenCount(), 0u);
}

}  // namespace
