// The touch controller base: fingers from SDL events through the platform's input mapping and the
// framework's touch dispatcher, the tap window, locks, the limiter, listeners, cancelled and
// restarted fingers, and the lock events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "platform/InputEvents.h"
#include "support/SdlEvents.h"
#include "support/TouchFeed.h"

namespace {

using Log = std::vector<std::string>;

// A controller that writes down every hook it gets.
class RecordingController : public GestureControllerBase {
public:
    static RefPtr<RecordingController> make() {
        RefPtr<RecordingController> c = makeRef<RecordingController>();
        c->init();
        return c;
    }
    void onTouchBegan(TouchData* d) override { log.push_back("began " + std::to_string(d->ID())); }
    void handleTouchMove(TouchData*, CCPoint, CCPoint to) override {
        log.push_back("move " + std::to_string(int(to.x)) + "," + std::to_string(int(to.y)));
    }
    void onTap(TouchData*) override { log.push_back("tap"); }
    void handleTouchUp(TouchData*) override { log.push_back("up"); }
    bool preHandleTouchEnd(TouchData*) override {
        log.push_back("preEnd");
        return false;
    }
    void handleSwipeFrom(CCPoint, CCPoint) override { log.push_back("swipe"); }
    void onTouchCancelled() override {
        log.push_back(std::string("cancelled") + (isLocked() ? " locked" : ""));
    }
    void onDisabledClick() override {
        ++clicks;
        GestureControllerBase::onDisabledClick();
    }
    Log log;
    int clicks = 0;
};

// Fingers made by hand: several adapters can share one platform touch.
using testsupport::FakeInput;

class Limiter : public Ref, public TouchLimiter {
public:
    bool limitedTouch(TouchData* d) override { return d->latestPosition().x > limitX; }
    double limitX = 1e9;
};

class Listener : public Ref, public TouchListener {
public:
    bool onTouchDown(TouchData*, bool paused) override {
        ++calls;
        lastPaused = paused;
        return leaveAfterFirst;
    }
    int calls = 0;
    bool lastPaused = false;
    bool leaveAfterFirst = false;
};

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

class TouchControllerTest : public ::testing::Test {
protected:
    static constexpr int kWindowW = 1024, kWindowH = 768;

    void SetUp() override {
        director = testsupport::startDirectorWithoutGL();
        Defaults::initWithDisplaySize(CCSize(kWindowW, kWindowH));
        EventSystem::initializeEventSystem();
        SimulationTimer::initializeLevel();
        GestureControllerBase::unlockControls();
        controller = RecordingController::make();
        controller->postInit();
        EventSystem::fire("LEVEL_STARTED");
        RefPtr<CCScene> scene = CCScene::node();
        scene->addChild(controller.get(), 1);
        director->runWithScene(scene.get());
        director->drawScene();
    }
    void TearDown() override {
        EventSystem::teardown();
        controller.reset();
        feed_.clear();
        GestureControllerBase::unlockControls();
        Defaults::clearDisplaySize();
        CCDirector::purgeSharedDirector();
    }

    void send(const std::vector<SDL_Event>& events) { feed_.send(director, events); }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        return testsupport::fingerEvent(type, id, x, y, 3);
    }
    static void steps(int n) {
        for (int i = 0; i < n; ++i) SimulationTimer::instance()->tick(0);
    }

    CCDirector* director = nullptr;
    RefPtr<RecordingController> controller;
    testsupport::TouchFeed feed_{kWindowW, kWindowH};
};

}  // namespace

TEST_F(TouchControllerTest, ControllerIsCurrentAndRegisteredWithTheDispatcher) {
    EXPECT_EQ(GestureControllerBase::instance(), controller.get());
    EXPECT_TRUE(director->touchDispatcher()->hasDelegate(static_cast<CCStandardTouchDelegate*>(controller.get())));
    EXPECT_TRUE(controller->keysDown().empty());
    controller->setKeyDown(39, true);
    controller->setKeyDown(3, true);
    controller->setKeyDown(40, true);  // out of range: ignored
    EXPECT_EQ(controller->keysDown(), (std::set<int>{3, 39}));
    EXPECT_FALSE(controller->keyDown(40));
}

// A mouse click is one finger: a release within 0.15 s of simulation time is a tap, a later one is
// not; the window depends only on the start (10 steps of 0.85/60 s are in, 11 are out).
TEST_F(TouchControllerTest, MouseClickIsATapOnlyWithinTheTapWindow) {
    struct Case {
        int stepsHeld;
        Log expected;
    };
    const Case cases[] = {
        {0, {"began 0", "preEnd", "tap"}},
        {10, {"began 0", "preEnd", "tap"}},
        {11, {"began 0", "preEnd", "up"}},
        {60, {"began 0", "preEnd", "up"}},
    };
    for (const Case& c : cases) {
        controller->log.clear();
        send({mouse(SDL_MOUSEBUTTONDOWN, 300, 200)});
        ASSERT_EQ(controller->currentTouchData().size(), 1u);
        const int64_t id = controller->currentTouchData()[0]->ID();
        steps(c.stepsHeld);
        send({mouse(SDL_MOUSEBUTTONUP, 300, 200)});
        Log expected = c.expected;
        expected[0] = "began " + std::to_string(id);
        EXPECT_EQ(controller->log, expected) << c.stepsHeld << " steps";
        EXPECT_TRUE(controller->currentTouchData().empty());
        EXPECT_TRUE(controller->currentTouches().empty());
    }
}

// The location reaches the controller in game pixels: doubled on a retina display, y flipped.
TEST_F(TouchControllerTest, MovesArriveInGamePixels) {
    send({mouse(SDL_MOUSEBUTTONDOWN, 100, 100), mouse(SDL_MOUSEMOTION, 110, 140)});
    ASSERT_EQ(controller->log.size(), 2u);
    const double f = Defaults::retinaDisplayInUse() ? 2.0 : 1.0;
    const double h = Defaults::UILocationToGameLocation(CCPoint(0, 0)).y;  // the display height in pixels
    EXPECT_EQ(controller->log[1], "move " + std::to_string(int(110 * f)) + "," + std::to_string(int(h - 140 * f)));
    EXPECT_EQ(controller->cursorPos(), CCPoint(100 * f, h - 100 * f));
}

// Several fingers of a touch screen are tracked apart; when the platform cancels them (the window
// loses focus) they are forgotten, so a later finger is the only one and never a third.
TEST_F(TouchControllerTest, CancelledFingersAreForgotten) {
    send({finger(SDL_FINGERDOWN, 1, 0.2f, 0.5f), finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f)});
    EXPECT_EQ(controller->currentTouchData().size(), 2u);
    send({testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_TRUE(controller->currentTouchData().empty());
    EXPECT_TRUE(controller->currentTouches().empty());
    int cancels = 0;
    for (const std::string& l : controller->log) cancels += l == "cancelled";
    EXPECT_EQ(cancels, 2);

    send({testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), finger(SDL_FINGERDOWN, 3, 0.8f, 0.5f)});
    EXPECT_EQ(controller->currentTouchData().size(), 1u);
    // The cancelled fingers' ends are no news to the controller.
    controller->log.clear();
    send({finger(SDL_FINGERUP, 1, 0.2f, 0.5f), finger(SDL_FINGERUP, 3, 0.8f, 0.5f)});
    EXPECT_EQ(controller->log, (Log{"preEnd", "tap"}));
}

// Who hears a touch while something is locked: the class-wide switch ignores it silently, the
// controller's lock and a level that has not started yet refuse it with the click.
TEST_F(TouchControllerTest, LockedTouchesAreIgnoredOrRefused) {
    struct Case {
        const char* name;
        void (*lock)(RecordingController*);
        int clicks;
    };
    const Case cases[] = {
        {"class-wide switch", [](RecordingController*) { GestureControllerBase::lockControls(); }, 0},
        {"PAUSE", [](RecordingController*) { EventSystem::fire("PAUSE"); }, 1},
        {"LOCK_CONTROLS", [](RecordingController*) { EventSystem::fire("LOCK_CONTROLS"); }, 1},
        {"locked directly", [](RecordingController* c) { c->setIsLocked(true); }, 1},
        {"before the first step", [](RecordingController* c) { c->setFirstTickCalled(false); }, 1},
    };
    for (const Case& c : cases) {
        controller->log.clear();
        controller->clicks = 0;
        RefPtr<Listener> listener = makeRef<Listener>();
        controller->addTouchListener(listener.get());
        c.lock(controller.get());
        send({mouse(SDL_MOUSEBUTTONDOWN, 50, 50), mouse(SDL_MOUSEBUTTONUP, 50, 50)});
        EXPECT_TRUE(controller->log.empty()) << c.name;
        EXPECT_EQ(controller->clicks, c.clicks) << c.name;
        // Listeners hear refused touches (with the lock state), not silently ignored ones.
        EXPECT_EQ(listener->calls, c.clicks) << c.name;
        EXPECT_TRUE(controller->currentTouchData().empty()) << c.name;
        controller->removeTouchListener(listener.get());
        GestureControllerBase::unlockControls();
        controller->setIsLocked(false);
        controller->setFirstTickCalled(true);
    }
}

// A finger lifted while something locks the controls still ends: it is cancelled (the subclass hears
// it and closes what it holds) and acts on nothing, so once the lock goes no finger is left held.
// "PAUSE" cancels a held finger first (the subclass hears it before the lock), and "UNPAUSE" does
// not bring it back.
TEST_F(TouchControllerTest, LockingDuringAHold) {
    struct Case {
        const char* name;
        void (*lock)(RecordingController*);
    };
    const Case cases[] = {
        {"class-wide switch", [](RecordingController*) { GestureControllerBase::lockControls(); }},
        {"locked directly", [](RecordingController* c) { c->setIsLocked(true); }},
        {"before the first step", [](RecordingController* c) { c->setFirstTickCalled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send({mouse(SDL_MOUSEBUTTONDOWN, 50, 50)});
        ASSERT_EQ(controller->currentTouchData().size(), 1u);
        c.lock(controller.get());
        controller->log.clear();
        send({mouse(SDL_MOUSEBUTTONUP, 50, 50)});
        ASSERT_EQ(controller->log.size(), 1u) << "no tap, no touch-up";
        EXPECT_EQ(controller->log[0].rfind("cancelled", 0), 0u) << controller->log[0];
        EXPECT_TRUE(controller->currentTouchData().empty());
        EXPECT_TRUE(controller->currentTouches().empty());
        GestureControllerBase::unlockControls();
        controller->setIsLocked(false);
        controller->setFirstTickCalled(true);
        // The next finger is the only one, and its end acts again.
        send({mouse(SDL_MOUSEBUTTONDOWN, 60, 50)});
        EXPECT_EQ(controller->currentTouchData().size(), 1u);
        controller->log.clear();
        send({mouse(SDL_MOUSEBUTTONUP, 60, 50)});
        EXPECT_EQ(controller->log, (Log{"preEnd", "tap"}));
    }

    send({mouse(SDL_MOUSEBUTTONDOWN, 50, 50)});
    controller->log.clear();
    EventSystem::fire("PAUSE");
    EXPECT_EQ(controller->log, (Log{"cancelled"}));
    EXPECT_TRUE(controller->currentTouchData().empty());
    EXPECT_TRUE(controller->isLocked());
    EventSystem::fire("UNPAUSE");
    EXPECT_FALSE(controller->isLocked());
    EXPECT_TRUE(controller->currentTouches().empty());
}

TEST_F(TouchControllerTest, LockEventsSetTheActionLocks) {
    auto locks = [&] {
        return std::vector<bool>{controller->walkLocked(), controller->jumpLocked(), controller->ropeLocked(),
                                 controller->shortenLocked(), controller->threeFingersLocked()};
    };
    EventSystem::fire("LOCK_WALK");
    EventSystem::fire("LOCK_JUMP");
    EventSystem::fire("LOCK_ROPE");
    EventSystem::fire("LOCK_SHORTEN");
    EXPECT_EQ(locks(), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(controller->walkUnlocked() || controller->jumpUnlocked() || controller->ninjaRopeUnlocked() ||
                 controller->ninjaRopeShortenUnlocked());
    EventSystem::fire("UNLOCK_WALK");
    EventSystem::fire("UNLOCK_ROPE");
    EXPECT_EQ(locks(), (std::vector<bool>{false, true, false, true, false}));
    EventSystem::fire("UNLOCK_JUMP");
    EventSystem::fire("UNLOCK_SHORTEN");
    EventSystem::fire("LOCK_SUICIDE");
    EXPECT_EQ(locks(), (std::vector<bool>{false, false, false, false, true}));
    // Nothing clears the three-finger lock, not even a restart of the level's clock.
    for (const std::string& e : GestureControllerBase::lockEventNames())
        if (e != "LOCK_SUICIDE" && e.rfind("LOCK_", 0) != 0 && e != "PAUSE") EventSystem::fire(e);
    EXPECT_TRUE(controller->threeFingersLocked());
    // The creature's death and a feast unlock the controller.
    for (const char* e : {"ZENT_DIED", "EATING_STARTED", "UNLOCK_CONTROLS"}) {
        controller->setIsLocked(true);
        EventSystem::fire(e);
        EXPECT_FALSE(controller->isLocked()) << e;
    }
}

// A limiter refuses a start silently (listeners not told) and cancels a finger that moves or ends
// where it limits.
TEST_F(TouchControllerTest, LimiterRefusesAndCancels) {
    RefPtr<Limiter> limiter = makeRef<Limiter>();
    RefPtr<Listener> listener = makeRef<Listener>();
    controller->setTouchLimiter(limiter.get());
    controller->addTouchListener(listener.get());
    const void* platformTouch = &limiter;

    limiter->limitX = 100;
    controller->onInputBegan(FakeInput::at(platformTouch, 150, 10).get());
    EXPECT_TRUE(controller->currentTouchData().empty());
    EXPECT_EQ(listener->calls, 0);
    EXPECT_EQ(controller->clicks, 0);

    controller->onInputBegan(FakeInput::at(platformTouch, 50, 10).get());
    EXPECT_EQ(listener->calls, 1);
    controller->onInputMoved(FakeInput::at(platformTouch, 90, 10).get());
    controller->onInputMoved(FakeInput::at(platformTouch, 120, 10).get());
    EXPECT_EQ(controller->log.back(), "cancelled");
    EXPECT_TRUE(controller->currentTouchData().empty());
    EXPECT_TRUE(controller->currentTouches().empty());

    controller->log.clear();
    controller->onInputBegan(FakeInput::at(platformTouch, 50, 10).get());
    controller->onInputEnded(FakeInput::at(platformTouch, 130, 10).get());
    EXPECT_EQ(controller->log.back(), "cancelled");
    EXPECT_TRUE(controller->currentTouchData().empty());
}

// Every listener is told of a start in order; those answering YES leave after all were told.
TEST_F(TouchControllerTest, ListenersThatAnswerYesLeave) {
    RefPtr<Listener> once = makeRef<Listener>(), always = makeRef<Listener>();
    once->leaveAfterFirst = true;
    controller->addTouchListener(once.get());
    controller->addTouchListener(always.get());
    int token;
    controller->onInputBegan(FakeInput::at(&token, 1, 1).get());
    controller->onInputBegan(FakeInput::at(&token + 1, 2, 2).get());
    EXPECT_EQ(once->calls, 1);
    EXPECT_EQ(always->calls, 2);
    EXPECT_EQ(controller->touchListeners().size(), 1u);
}

// Adapters are not fingers: two adapters of one platform touch are the same finger. A finger whose
// platform touch reappears more than 1000 points away starts over: that move reaches no hook and the
// tap window starts again.
TEST_F(TouchControllerTest, FingerIdentityAndRestartedFingers) {
    int platformTouch;
    controller->onInputBegan(FakeInput::at(&platformTouch, 10, 10).get());
    controller->onInputMoved(FakeInput::at(&platformTouch, 20, 10).get());
    ASSERT_EQ(controller->currentTouchData().size(), 1u);
    EXPECT_EQ(controller->currentTouchData()[0]->recordedLocations().size(), 2u);
    const int64_t firstId = controller->currentTouchData()[0]->ID();

    steps(30);
    controller->log.clear();
    controller->onInputMoved(FakeInput::at(&platformTouch, 1100, 10).get());
    EXPECT_TRUE(controller->log.empty());
    ASSERT_EQ(controller->currentTouchData().size(), 1u);
    TouchData* fresh = controller->currentTouchData()[0].get();
    EXPECT_NE(fresh->ID(), firstId);
    EXPECT_EQ(fresh->firstPosition(), CCPoint(1100, 10));
    EXPECT_TRUE(GestureControllerBase::isTap(fresh));
    controller->onInputEnded(FakeInput::at(&platformTouch, 1101, 10).get());
    EXPECT_EQ(controller->log, (Log{"preEnd", "tap"}));
}

// How an end is handled after the tap window: a long straight move is a swipe, a short or a
// processed one is not, and a processed record only gets preHandleTouchEnd.
TEST_F(TouchControllerTest, EndsAfterTheTapWindow) {
    struct Case {
        std::vector<double> xs;  // samples along x after the start at 0
        bool processed;
        Log expected;
    };
    const double swipe = Defaults::runningOnIpad() ? 50 : 100;
    const Case cases[] = {
        {{swipe / 2, swipe}, false, {"preEnd", "swipe"}},
        {{swipe / 2, swipe - 1}, false, {"preEnd", "up"}},
        {{swipe}, false, {"preEnd", "up"}},  // two samples with the end: too few for a swipe
        {{swipe / 2, swipe}, true, {"preEnd"}},
    };
    int platformTouch;
    for (const Case& c : cases) {
        controller->onInputBegan(FakeInput::at(&platformTouch, 0, 0).get());
        steps(11);
        controller->currentTouchData()[0]->setHasBeenProcessed(c.processed);
        for (size_t i = 0; i + 1 < c.xs.size(); ++i)
            controller->onInputMoved(FakeInput::at(&platformTouch, c.xs[i], 0).get());
        controller->log.clear();
        controller->onInputEnded(FakeInput::at(&platformTouch, c.xs.back(), 0).get());
        EXPECT_EQ(controller->log, c.expected) << c.xs.size() << " " << c.processed;
        EXPECT_TRUE(controller->currentTouchData().empty());
    }
}

// In tutorial mode a touch start only starts the tutorial (once); nothing else reaches the hooks.
TEST_F(TouchControllerTest, TutorialModeOnlyStartsTheTutorial) {
    controller->setTutorialMode(true);
    send({mouse(SDL_MOUSEBUTTONDOWN, 50, 50), mouse(SDL_MOUSEMOTION, 70, 50), mouse(SDL_MOUSEBUTTONUP, 70, 50)});
    EXPECT_TRUE(controller->log.empty());
    EXPECT_TRUE(controller->tutorialStarted());
    EXPECT_TRUE(controller->currentTouchData().empty());
}
