// Three or more fingers: the screen region of their centre, what they do in each game state of a
// running level (reached through SDL touch events, the dispatcher and the level's own controls),
// the three-finger lock, and trailer stepping.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/audio/AudioEngine.h"
#include "input/TapOnlyControls.h"
#include "input/ThreeFingerActions.h"
#include "input/ThreeFingerGestureCommand.h"
#include "replay/TrailerTimer.h"
#include "core/EventSystem.h"
#include "platform/Files.h"
#include "ui/FadeController.h"
#include "platform/InputEvents.h"
#include "scene/GameSimulationLayer.h"
#include "scene/Initializer.h"
#include "support/SdlEvents.h"
#include "support/TouchFeed.h"

namespace {

using testsupport::FakeInput;

std::vector<RefPtr<TouchData>> fingersAt(const std::vector<CCPoint>& points) {
    std::vector<RefPtr<TouchData>> out;
    for (CCPoint p : points) out.push_back(TouchData::initForTouch(FakeInput::at(p.x, p.y).get()));
    return out;
}

}  // namespace

// The region of the fingers' centre on a display 2048 by 1536 pixels: left below 0.3 W, right above
// 0.7 W (both strict), else the upper or lower half of the middle.
TEST(ThreeFingerRegions, CentreAndRegionCode) {
    Defaults::initWithDisplaySize(CCSize(2048, 1536));
    ASSERT_EQ(Defaults::screenWidth(), 2048);
    struct Case {
        double x, y;
        int region;
    };
    const Case cases[] = {
        {614.3, 100, 0},  {614.4, 100, 3}, {614.4, 1000, 1}, {1433.6, 100, 3},
        {1433.7, 100, 2}, {1024, 768, 3},  {1024, 768.1, 1}, {2000, 1500, 2},
    };
    for (const Case& c : cases) {
        // Three fingers around the centre.
        auto fingers = fingersAt({CCPoint(c.x - 30, c.y), CCPoint(c.x + 30, c.y - 10), CCPoint(c.x, c.y + 10)});
        RefPtr<ThreeFingerLocationWrapper> w = ThreeFingerActions::calcTFL(fingers);
        EXPECT_EQ(w->generalDir(), c.region) << c.x << "," << c.y;
        EXPECT_NEAR(w->iconPos().x, c.x, 1e-6);
        EXPECT_NEAR(w->iconPos().y, c.y, 1e-6);
    }
    RefPtr<ThreeFingerLocationWrapper> centre = ThreeFingerLocationWrapper::centerWith(1);
    EXPECT_EQ(centre->iconPos(), CCPoint(512, 384));
    EXPECT_EQ(centre->generalDir(), 1);
    Defaults::clearDisplaySize();
}

// From the start, stepping right opens the first trailer level and left the last; 1 also steps
// forward, 3 back; any other code answers nothing and leaves the index.
TEST(ThreeFingerTrailer, Stepping) {
    ThreeFingerActions::initializeStatics();
    const auto& levels = ThreeFingerActions::trailerLevels();
    ASSERT_EQ(levels.size(), 10u);
    auto step = [](int region) {
        return ThreeFingerActions::nextTrailerLevel(ThreeFingerLocationWrapper::initAt(CCPoint(), region).get());
    };
    EXPECT_EQ(step(0), levels[9]);
    EXPECT_EQ(step(2), levels[0]);
    EXPECT_EQ(step(1), levels[1]);
    EXPECT_EQ(step(3), levels[0]);
    EXPECT_EQ(step(3), levels[9]);
    EXPECT_EQ(step(1), levels[0]);
    EXPECT_EQ(step(7), "");
    EXPECT_EQ(ThreeFingerActions::trailerIndex(), 0);
    ThreeFingerActions::setTrailerIndex(9);
    EXPECT_EQ(step(2), levels[0]) << "wraps past the last";
    EXPECT_EQ(levels.front(), "games_first_intro");
    EXPECT_EQ(levels.back(), "gf_outro_thanks");
}

namespace {

// A running level with its own tap controls; touches come as SDL events through the platform's
// input mapping and the director's touch dispatcher.
class ThreeFingerLevelTest : public ::testing::Test {
protected:
    static constexpr int kWindowW = 1024, kWindowH = 768;

    void SetUp() override {
        director = testsupport::startDirectorWithoutGL();
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        Defaults::initWithDisplaySize(CCSize(kWindowW, kWindowH));
        director->runWithScene(CCScene::node().get());
        ThreeFingerActions::initializeStatics();
        RefPtr<CCScene> scene = GameSimulationLayer::sceneWithLevelNamed(
            "level01", true, nullptr, nullptr, GameSimulationLayer::LevelEndOperation::ShowLevelEndMenuWin, false,
            nullptr, nullptr, false, nullptr, false);
        ASSERT_TRUE(scene);
        director->replaceScene(scene.get());
        director->drawScene();
        layer = GameSimulationLayer::instance();
        ASSERT_NE(layer, nullptr);
        controls = dynamic_cast<TapOnlyControls*>(layer->defaultController());
        ASSERT_NE(controls, nullptr);
        for (int i = 0; i < 3; ++i) layer->actualStep(1.0f);  // the first step opens the controls
        ASSERT_FALSE(controls->areControlsLocked());
    }
    void TearDown() override {
        Defaults::instance()->replacedValues().erase("TRAILER_MODE_ENABLED");
        ThreeFingerActions::setLevelOpener(nullptr);
        feed_.clear();
        GameSimulationLayer::cleanupOldScene();
        Initializer::teardownLevel();
        Defaults::clearDisplaySize();
        Files::setBundleDir(previousBundle_);
        CCDirector::purgeSharedDirector();
    }

    void send(const std::vector<SDL_Event>& events) { feed_.send(director, events); }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        return testsupport::fingerEvent(type, id, x, y, 5);
    }
    // Three fingers around a point given in normalised window coordinates (y down), then lifted.
    void threeFingersAt(float x, float y) {
        send({finger(SDL_FINGERDOWN, 1, x - 0.02f, y), finger(SDL_FINGERDOWN, 2, x + 0.02f, y),
              finger(SDL_FINGERDOWN, 3, x, y + 0.02f)});
        send({finger(SDL_FINGERUP, 1, x - 0.02f, y), finger(SDL_FINGERUP, 2, x + 0.02f, y),
              finger(SDL_FINGERUP, 3, x, y + 0.02f)});
    }
    // Frames until the scene fade has darkened the screen and shown it black, which is when a
    // requested scene change is made.
    void fadeThrough() {
        for (int i = 0; i < 20; ++i) {
            if (FadeController* fade = FadeController::instance()) fade->tick(0.85f / 60.0f);
            director->drawScene();
        }
    }
    int recordedThreeFingerCommands() {
        int n = 0;
        for (const auto& c : controls->recordedGestures())
            n += dynamic_cast<ThreeFingerGestureCommand*>(c.get()) != nullptr;
        return n;
    }
    Zent2* zent() { return layer->game() ? layer->game()->theZent() : nullptr; }
    bool creatureGaveUp() {
        layer->actualStep(1.0f);
        Zent2* z = zent();
        return z && z->isDying();
    }

    CCDirector* director = nullptr;
    GameSimulationLayer* layer = nullptr;
    TapOnlyControls* controls = nullptr;
    testsupport::TouchFeed feed_{kWindowW, kWindowH};
    std::filesystem::path previousBundle_;
};

}  // namespace

// During play three fingers anywhere make a recorded give-up; none of the fingers taps.
TEST_F(ThreeFingerLevelTest, DuringPlayTheCreatureGivesUpAndItIsRecorded) {
    ASSERT_EQ(layer->gameState(), GameSimulationLayer::kStatePlaying);
    ASSERT_NE(zent(), nullptr);
    const float x = 0.5f, y = 0.8f;  // lower middle
    send({finger(SDL_FINGERDOWN, 1, x - 0.02f, y), finger(SDL_FINGERDOWN, 2, x + 0.02f, y),
          finger(SDL_FINGERDOWN, 3, x, y + 0.02f)});
    EXPECT_EQ(recordedThreeFingerCommands(), 1);
    const size_t afterDown = controls->recordedGestures().size();
    send({finger(SDL_FINGERUP, 1, x - 0.02f, y), finger(SDL_FINGERUP, 2, x + 0.02f, y),
          finger(SDL_FINGERUP, 3, x, y + 0.02f)});
    EXPECT_EQ(controls->recordedGestures().size(), afterDown) << "no taps from the lifted fingers";
    EXPECT_TRUE(creatureGaveUp());
    EXPECT_TRUE(controls->currentTouchData().empty());
}

// During a replay (state 5) three fingers in the upper middle hand the run back (state 0) as the
// creature gives up; elsewhere the creature gives up and the state stays; neither is recorded.
TEST_F(ThreeFingerLevelTest, DuringAReplayTheRegionDecides) {
    struct Case {
        float x, y;
        bool handedBack;
    };
    for (const Case& c : {Case{0.5f, 0.2f, true}, Case{0.1f, 0.5f, false}, Case{0.5f, 0.8f, false}}) {
        SetUp();
        layer->setGameState(GameSimulationLayer::kStateReplay);
        threeFingersAt(c.x, c.y);
        // Handed back, the run ends as a played one does (the level reacts to the death at once);
        // otherwise the replay state stays.
        EXPECT_EQ(layer->gameState() != GameSimulationLayer::kStateReplay, c.handedBack) << c.x << "," << c.y;
        EXPECT_EQ(recordedThreeFingerCommands(), 0) << c.x;
        EXPECT_TRUE(creatureGaveUp()) << c.x;
        TearDown();
    }
}

// On the failure overlay three fingers open the end menu, once per level; on the end menu they do
// nothing; "LOCK_SUICIDE" blocks them all.
TEST_F(ThreeFingerLevelTest, OverlaysMenusAndTheLock) {
    layer->setGameState(GameSimulationLayer::kStateFailedOverlay);
    threeFingersAt(0.5f, 0.5f);
    EXPECT_EQ(layer->gameState(), GameSimulationLayer::kStateEndMenu);
    EXPECT_TRUE(ThreeFingerActions::oneShotTaken());
    layer->setGameState(GameSimulationLayer::kStateFailedOverlay);
    threeFingersAt(0.5f, 0.5f);
    EXPECT_EQ(layer->gameState(), GameSimulationLayer::kStateFailedOverlay) << "one leaving action per level";
    ThreeFingerActions::onLevelStarted();

    layer->setGameState(GameSimulationLayer::kStateEndMenu);
    threeFingersAt(0.5f, 0.5f);
    EXPECT_EQ(layer->gameState(), GameSimulationLayer::kStateEndMenu);
    EXPECT_FALSE(creatureGaveUp());

    layer->setGameState(GameSimulationLayer::kStatePlaying);
    EventSystem::fire("LOCK_SUICIDE");
    threeFingersAt(0.5f, 0.5f);
    EXPECT_EQ(recordedThreeFingerCommands(), 0);
    EXPECT_FALSE(creatureGaveUp());
}

// In trailer mode the sides step through the trailer levels and the upper middle starts the timed
// trailer at its first level; a second touch in the same level opens nothing more.
TEST_F(ThreeFingerLevelTest, TrailerModeOpensTrailerLevels) {
    Defaults::instance()->replacedValues()["TRAILER_MODE_ENABLED"] = std::string("YES");
    std::vector<std::string> opened;
    ThreeFingerActions::setLevelOpener([&](const std::string& level, int slot) {
        EXPECT_EQ(slot, 0);
        opened.push_back(level);
    });
    threeFingersAt(0.9f, 0.5f);
    threeFingersAt(0.1f, 0.5f);
    EXPECT_TRUE(opened.empty()) << "opened once the screen is black";
    fadeThrough();
    EXPECT_EQ(opened, (std::vector<std::string>{"games_first_intro"}));
    EXPECT_FALSE(ThreeFingerActions::trailerChangePending());

    // The next level comes with a fade layer of its own.
    ThreeFingerActions::onLevelStarted();
    RefPtr<FadeController> nextFade = FadeController::initNormal();
    director->runningScene()->addChild(nextFade.get(), 99999);
    threeFingersAt(0.5f, 0.2f);
    fadeThrough();
    EXPECT_EQ(opened.back(), "games_first_intro");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(TrailerTimer::running());
    EXPECT_EQ(recordedThreeFingerCommands(), 0);
    TrailerTimer::reset();
}

namespace {

SDL_Event escapeKey() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    return e;
}

SDL_Event mouseAt(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e = testsupport::mouseButtonEvent(type, x, y);
    e.button.button = button;
    return e;
}

SDL_Event hover(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

}  // namespace

// Escape and the right mouse button make, during play, the very command three fingers put down at
// the pointer's place make at the same step: the same recorded give-up, which a replay plays alike.
TEST_F(ThreeFingerLevelTest, EscapeAndTheRightButtonRecordTheThreeFingerCommandAtThePointer) {
    const int px = 512, py = 576;  // the lower middle of the window
    auto recordedThreeFingers = [&]() -> std::string {
        for (const auto& c : controls->recordedGestures())
            if (dynamic_cast<ThreeFingerGestureCommand*>(c.get())) return c->description();
        return "";
    };
    // Three fingers on that one point.
    const float x = float(px) / kWindowW, y = float(py) / kWindowH;
    send({finger(SDL_FINGERDOWN, 1, x, y), finger(SDL_FINGERDOWN, 2, x, y), finger(SDL_FINGERDOWN, 3, x, y)});
    send({finger(SDL_FINGERUP, 1, x, y), finger(SDL_FINGERUP, 2, x, y), finger(SDL_FINGERUP, 3, x, y)});
    const std::string byFingers = recordedThreeFingers();
    ASSERT_FALSE(byFingers.empty());
    EXPECT_TRUE(creatureGaveUp());

    const std::vector<std::pair<const char*, std::vector<SDL_Event>>> presses = {
        {"escape", {hover(px, py), escapeKey()}},
        {"right button", {mouseAt(SDL_MOUSEBUTTONDOWN, px, py, SDL_BUTTON_RIGHT),
                          mouseAt(SDL_MOUSEBUTTONUP, px, py, SDL_BUTTON_RIGHT)}},
    };
    for (const auto& [name, events] : presses) {
        TearDown();
        SetUp();
        send(events);
        EXPECT_EQ(recordedThreeFingerCommands(), 1) << name;
        EXPECT_EQ(recordedThreeFingers(), byFingers) << name;
        EXPECT_EQ(controls->recordedGestures().size(), 1u) << name << ": no tap besides";
        EXPECT_TRUE(creatureGaveUp()) << name;
    }
}

// A finger held down when Escape comes stops counting: its release is no tap.
TEST_F(ThreeFingerLevelTest, EscapeWhileAFingerIsDownLeavesNoTapBehind) {
    for (int i = 0; i < 60; ++i) layer->actualStep(1.0f);  // the creature stands: a tap waits for the release
    send({mouseAt(SDL_MOUSEBUTTONDOWN, 300, 300)});
    const size_t before = controls->recordedGestures().size();
    send({escapeKey(), mouseAt(SDL_MOUSEBUTTONUP, 300, 300)});
    ASSERT_EQ(controls->recordedGestures().size(), before + 1);
    EXPECT_NE(dynamic_cast<ThreeFingerGestureCommand*>(controls->recordedGestures().back().get()), nullptr)
        << controls->recordedGestures().back()->description();
}

// Escape on the overlays does what three fingers do there: the end menu after a failure, the
// level restarted after a finish; nothing on the end menu, with the give-up locked, or while the
// controls are locked.
TEST_F(ThreeFingerLevelTest, EscapeOnTheOverlaysAndUnderTheLocks) {
    layer->setGameState(GameSimulationLayer::kStateFailedOverlay);
    send({escapeKey()});
    EXPECT_EQ(layer->gameState(), GameSimulationLayer::kStateEndMenu) << "the failure overlay's menu";
    EXPECT_TRUE(ThreeFingerActions::oneShotTaken());

    TearDown();
    SetUp();
    layer->setGameState(GameSimulationLayer::kStateFinishOverlay);
    const GameSimulationLayer* finished = layer;
    send({escapeKey()});
    EXPECT_NE(GameSimulationLayer::instance(), finished) << "the finish overlay's retry: the level starts again";

    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"end menu", [&] { layer->setGameState(GameSimulationLayer::kStateEndMenu); }},
        {"give-up locked", [&] { EventSystem::fire("LOCK_SUICIDE"); }},
        {"controls locked", [&] { EventSystem::fire("LOCK_CONTROLS"); }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.arrange();
        const int state = layer->gameState();
        send({escapeKey()});
        EXPECT_EQ(GameSimulationLayer::instance(), layer) << c.name;
        EXPECT_EQ(layer->gameState(), state) << c.name;
        EXPECT_EQ(recordedThreeFingerCommands(), 0) << c.name;
        EXPECT_FALSE(creatureGaveUp()) << c.name;
    }
}
