/*
 * Drives InputMapper with SDL events built by hand and turns the PlatformEvents it emits into text
 * lines, so that each test compares lists of strings. Finger positions arrive normalised and are
 * scaled by the window size passed to handle, while mouse positions stay in pixels. The left mouse
 * button acts as one more finger, and each touch takes the lowest free id. Window and application
 * events become lifecycle lines. The RunLoop tests then push events into SDL's queue for a
 * headless window and check that they reach the client between frames. Each case builds its own
 * InputMapper, because a mapper keeps its active touches and the last pointer position from call
 * to call.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GLView.h"
#include "platform/InputEvents.h"
#include "platform/RunLoop.h"
#include "support/HeadlessGL.h"
#include "support/SdlEvents.h"

namespace {

// A headless window with SDL's event queue emptied.
RefPtr<GLView> quietHeadlessView(int w, int h) {
    auto view = testsupport::makeHeadlessView(w, h);
    // Emptying the queue keeps events raised while the window was made out of the client's log, so
    // only the pushed events show up.
    SDL_Event drain;
    while (SDL_PollEvent(&drain)) {
    }
    return view;
}

// Records what the run loop hands over, as text lines that are easy to compare.
struct RecordingClient : RunLoopClient {
    std::vector<std::string> log;
    // The value that wantsFrames returns; a test may change it between steps.
    bool frames = true;
    int drawn = 0;
    bool quitAfterDraw = false;

    void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) override {
        // Indexed by the phase's enum value, so this order must follow TouchPhase's.
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        std::string line = names[int(phase)];
        // Coordinates are cut down to whole numbers, so a finger at 0.1 in a 1000-wide window
        // prints as 100.
        for (const auto& t : touches)
            line += " " + std::to_string(t.id) + "@" + std::to_string(int(t.x)) + "," + std::to_string(int(t.y));
        log.push_back(line);
    }
    void onLifecycle(LifecycleEvent e) override { log.push_back(lifecycleEventName(e)); }
    void onResize(int w, int h) override { log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
    void onThreeFingerCommand(float x, float y) override {
        log.push_back("three fingers@" + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    bool wantsFrames() const override { return frames; }
    void drawFrame() override {
        ++drawn;
        log.push_back("frame");
    }
};

// The event starts zeroed. which defaults to 0, a real mouse, while SDL_TOUCH_MOUSEID marks mouse
// events that SDL made from touches.
SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// The default device 7 lets a test reuse a finger id on another device and still get a distinct
// touch.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    return testsupport::fingerEvent(type, id, x, y, device);
}

using testsupport::windowEvent;

SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    // SDL sets repeat on key events that come from holding the key down.
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Feeds every event through one mapper with a window of w by h, then hands each PlatformEvent to a
// RecordingClient as the run loop would. Kinds with no client hook are logged as fixed words, and
// the final branch treats any other kind as a resize. With the default 1000 by 500, a finger at
// (0.5, 0.5) lands at 500,250.
std::vector<std::string> mapAll(InputMapper& mapper, const std::vector<SDL_Event>& events, int w = 1000, int h = 500) {
    std::vector<PlatformEvent> out;
    for (const auto& e : events) mapper.handle(e, w, h, out);
    RecordingClient c;
    for (const auto& e : out) {
        if (e.kind == PlatformEvent::Kind::Touches) c.onTouches(e.phase, e.touches);
        else if (e.kind == PlatformEvent::Kind::Lifecycle) c.onLifecycle(e.lifecycle);
        else if (e.kind == PlatformEvent::Kind::Quit) c.log.push_back("quit");
        else if (e.kind == PlatformEvent::Kind::ToggleFullScreen) c.log.push_back("fullscreen");
        else if (e.kind == PlatformEvent::Kind::ThreeFingerCommand) c.onThreeFingerCommand(e.x, e.y);
        else c.log.push_back("resize " + std::to_string(e.width) + "x" + std::to_string(e.height));
    }
    return c.log;
}

using Lines = std::vector<std::string>;

}  // namespace

// Motion before a press gives nothing, a second motion to the same place adds no moved line, and
// motion after the release gives nothing.
TEST(InputMapper, MouseIsOneFinger) {
    InputMapper m;
    EXPECT_EQ(mapAll(m, {mouseMotion(5, 5),  // hover without a press is no touch
                         mouseButton(true, 10, 20), mouseMotion(12, 22), mouseMotion(12, 22), mouseMotion(15, 30),
                         mouseButton(false, 16, 31), mouseMotion(40, 40)}),
              (Lines{"began 0@10,20", "moved 0@12,22", "moved 0@15,30", "ended 0@16,31"}));
    EXPECT_EQ(m.activeTouchCount(), 0u);
}

// The middle and X1 buttons are dropped. Events carrying SDL_TOUCH_MOUSEID are dropped for any
// button, so the same touch is not counted once as a finger and once as a mouse.
TEST(InputMapper, OtherButtonsAndSynthesisedMouseEventsAreIgnored) {
    InputMapper m;
    EXPECT_EQ(mapAll(m, {mouseButton(true, 1, 1, SDL_BUTTON_MIDDLE), mouseButton(false, 1, 1, SDL_BUTTON_MIDDLE),
                         mouseButton(true, 1, 1, SDL_BUTTON_X1), mouseButton(false, 1, 1, SDL_BUTTON_X1),
                         mouseButton(true, 5, 5, SDL_BUTTON_RIGHT, SDL_TOUCH_MOUSEID),
                         mouseButton(true, 2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), mouseMotion(3, 3, SDL_TOUCH_MOUSEID),
                         mouseButton(false, 2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}),
              Lines{});
}

// Trace: fingers 100 and 200 take ids 0 and 1 in one began line. Their moves share a batch until
// finger 100 moves again. Lifting 100 frees id 0, which finger 300 takes. The mouse gets 2 because
// 1 is still held, and finger 100 on device 8 is new, so it gets 3. Four touches stay active.
TEST(InputMapper, FingersGetLowestFreeIdsAndBatchByPhase) {
    InputMapper m;
    EXPECT_EQ(mapAll(m,
                     {
                         finger(SDL_FINGERDOWN, 100, 0.1f, 0.2f),
                         finger(SDL_FINGERDOWN, 200, 0.5f, 0.5f),
                         finger(SDL_FINGERMOTION, 100, 0.2f, 0.2f),
                         finger(SDL_FINGERMOTION, 200, 0.6f, 0.5f),
                         finger(SDL_FINGERMOTION, 100, 0.3f, 0.2f),  // same finger again: new batch
                         finger(SDL_FINGERUP, 100, 0.3f, 0.2f),
                         finger(SDL_FINGERDOWN, 300, 0.9f, 1.0f),     // takes the freed id 0
                         mouseButton(true, 7, 8),                     // the mouse is a finger too: id 2
                         finger(SDL_FINGERDOWN, 100, 0.0f, 0.0f, 8),  // same finger id, other device
                     }),
              (Lines{"began 0@100,100 1@500,250", "moved 0@200,100 1@600,250", "moved 0@300,100", "ended 0@300,100",
                     "began 0@900,500 2@7,8 3@0,0"}));
    EXPECT_EQ(m.activeTouchCount(), 4u);
}

// A lift or move of a finger never seen, and a release with no press, give nothing. A second press
// while the button is held cancels the touch at the new place, then begins it again with the same
// id.
TEST(InputMapper, UnknownReleasesAndRepeatedPressesStayConsistent) {
    InputMapper m;
    EXPECT_EQ(mapAll(m, {finger(SDL_FINGERUP, 5, 0.5f, 0.5f), finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f),
                         mouseButton(false, 1, 1), mouseButton(true, 1, 1), mouseButton(true, 4, 4)}),
              (Lines{"began 0@1,1", "cancelled 0@4,4", "began 0@4,4"}));
    EXPECT_EQ(m.activeTouchCount(), 1u);
}

TEST(InputMapper, WindowAndApplicationEventsFollowTheLifeCycle) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Lines expected;
    };
    // Focus lost twice gives one line. Minimising gives both resign and background lines, and
    // focus coming back while still minimised gives both return lines. A restore with no minimise
    // before it gives nothing. A resize carries the event's own size, not the w and h given to
    // handle.
    const Case cases[] = {
        {"focus lost and gained", {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                                   windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"will resign active", "did become active"}},
        {"minimise and restore", {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED),
                                  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"will resign active", "did enter background", "will enter foreground", "did become active"}},
        {"focus back while still minimised", {windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"will resign active", "did enter background", "will enter foreground", "did become active"}},
        {"mobile style", {plain(SDL_APP_WILLENTERBACKGROUND), plain(SDL_APP_DIDENTERBACKGROUND),
                          plain(SDL_APP_WILLENTERFOREGROUND), plain(SDL_APP_DIDENTERFOREGROUND)},
         {"will resign active", "did enter background", "will enter foreground", "did become active"}},
        {"restore without minimise", {windowEvent(SDL_WINDOWEVENT_RESTORED), windowEvent(SDL_WINDOWEVENT_SHOWN)}, {}},
        {"low memory", {plain(SDL_APP_LOWMEMORY)}, {"memory warning"}},
        {"quit", {plain(SDL_QUIT)}, {"quit"}},
        {"resize", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)}, {"resize 800x600"}},
    };
    for (const auto& c : cases) {
        InputMapper m;
        EXPECT_EQ(mapAll(m, c.events), c.expected) << c.name;
    }
}

TEST(InputMapper, LosingFocusOrQuittingCancelsTouchesInProgress) {
    InputMapper m;
    // Losing focus cancels every active touch in one batch before the lifecycle line, and the
    // later release of the cancelled mouse gives nothing.
    EXPECT_EQ(mapAll(m, {finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f), mouseButton(true, 3, 4), finger(SDL_FINGERMOTION, 1, 0.2f, 0.1f),
                         windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), mouseButton(false, 3, 4)}),
              (Lines{"began 0@100,50 1@3,4", "moved 0@200,50", "cancelled 0@200,50 1@3,4", "will resign active"}));
    EXPECT_EQ(m.activeTouchCount(), 0u);

    InputMapper q;
    // Quitting also cancels a touch in progress before the quit line.
    EXPECT_EQ(mapAll(q, {mouseButton(true, 3, 4), plain(SDL_QUIT)}), (Lines{"began 0@3,4", "cancelled 0@3,4", "quit"}));
}

TEST(InputMapper, F11TogglesFullScreenOncePerPress) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_F11;
    SDL_Event repeat = down;
    repeat.key.repeat = 1;
    SDL_Event other = down;
    other.key.keysym.sym = SDLK_F10;
    InputMapper m;
    // The auto-repeated F11 and the other key give nothing.
    EXPECT_EQ(mapAll(m, {down, repeat, other}), Lines{"fullscreen"});
}

// Escape and the right mouse button are the desktop's three fingers: one command per press, the
// button at its own place, the key where the pointer was last seen (the window's centre before
// any), and neither touches a finger in progress.
TEST(InputMapper, EscapeAndTheRightButtonAreThreeFingersAtThePointer) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Lines expected;
    };
    const Case cases[] = {
        {"escape before the pointer was seen", {key(SDLK_ESCAPE), key(SDLK_ESCAPE, true)}, {"three fingers@500,250"}},
        {"escape after a hover", {mouseMotion(120, 80), key(SDLK_ESCAPE)}, {"three fingers@120,80"}},
        {"right button", {mouseMotion(1, 2), mouseButton(true, 300, 40, SDL_BUTTON_RIGHT),
                          mouseButton(false, 300, 40, SDL_BUTTON_RIGHT)},
         {"three fingers@300,40"}},
        {"escape after a right click", {mouseButton(true, 30, 40, SDL_BUTTON_RIGHT), key(SDLK_ESCAPE)},
         {"three fingers@30,40", "three fingers@30,40"}},
        {"escape while the left button drags", {mouseButton(true, 10, 10), mouseMotion(60, 70), key(SDLK_ESCAPE),
                                                mouseButton(false, 60, 70)},
         {"began 0@10,10", "moved 0@60,70", "three fingers@60,70", "ended 0@60,70"}},
        {"a touch-made mouse is no pointer", {mouseMotion(9, 9, SDL_TOUCH_MOUSEID), key(SDLK_ESCAPE)},
         {"three fingers@500,250"}},
    };
    for (const auto& c : cases) {
        InputMapper m;
        EXPECT_EQ(mapAll(m, c.events), c.expected) << c.name;
        // No case leaves a touch active, so neither the right button nor Escape starts a finger.
        // After a right click, Escape uses the click's place as the pointer.
        EXPECT_EQ(m.activeTouchCount(), 0u) << c.name;
    }
}

// The whole path: events pushed into SDL's queue of a headless window reach the client between
// frames, in order, and the loop stops after the asked number of frames.
TEST(RunLoop, InjectedEventsReachTheClientBetweenFrames) {
    auto view = quietHeadlessView(200, 100);
    ASSERT_TRUE(view);

    RecordingClient client;
    RunLoopOptions ro;
    ro.maxFrames = 3;
    RunLoop loop(*view, client, ro);

    // In a 200 by 100 window, a finger at 0.5 lands at 100,50. Finger 9 gets id 1 because the held
    // mouse has 0.
    SDL_Event events[] = {mouseButton(true, 10, 20), mouseMotion(30, 40), finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f)};
    for (auto& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1);
    // A step hands over every queued event first and then draws one frame, which is why the frame
    // line follows the touches.
    ASSERT_TRUE(loop.step());
    // Finger 9 lifts at (0.25, 1.0), which is 50,100. Both ends share one batch in event order,
    // finger 1 before mouse 0, and Escape uses the pointer's last place, 31,41, set by the
    // release.
    SDL_Event later[] = {finger(SDL_FINGERUP, 9, 0.25f, 1.0f), mouseButton(false, 31, 41), key(SDLK_ESCAPE)};
    for (auto& e : later) ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(loop.step());
    // The frame that reaches maxFrames is still drawn, as the third frame line shows, but step
    // returns false.
    EXPECT_FALSE(loop.step());  // third frame: the limit
    EXPECT_EQ(loop.framesDrawn(), 3);
    EXPECT_EQ(client.log, (Lines{"began 0@10,20", "moved 0@30,40", "began 1@100,50", "frame",
                                 "ended 1@50,100 0@31,41", "three fingers@31,41", "frame", "frame"}));
}

TEST(RunLoop, NoFramesWhileTheDisplayLoopIsStoppedAndTerminateIsSentOnce) {
    auto view = quietHeadlessView(64, 64);
    ASSERT_TRUE(view);

    RecordingClient client;
    client.frames = false;
    // With no maxFrames, step keeps returning true.
    RunLoop loop(*view, client);
    EXPECT_TRUE(loop.step());
    EXPECT_EQ(client.drawn, 0);
    // The change takes effect at the next step.
    client.frames = true;
    EXPECT_TRUE(loop.step());
    EXPECT_EQ(client.drawn, 1);

    SDL_Event quit = plain(SDL_QUIT);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    client.log.clear();
    // run returns 0 once the pushed quit is handled, and the log shows no frame line before it.
    // The client gets did become active and then a single will terminate; RecordingClient has no
    // hook for the quit itself.
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(client.log, (Lines{"did become active", "will terminate"}));
}
