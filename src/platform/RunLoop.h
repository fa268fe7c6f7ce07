#pragma once
// The display-link equivalent: the main loop of the program. Between frames it turns pending SDL
// events into touches and life-cycle events for its client; then, while the client's display loop
// runs, it asks for one drawn frame and presents it. The world steps once per drawn frame, so with a
// display frames are held to 60 a second by a timer whatever the display does (vsync only keeps
// tearing away: a fast monitor or a swap that does not wait would otherwise speed the game up);
// headless, frames follow each other at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/InputEvents.h"

class GLView;

class RunLoopClient {
public:
    virtual ~RunLoopClient() = default;
    // One batch of touches of one phase; never called while a frame is being drawn.
    virtual void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) = 0;
    virtual void onLifecycle(LifecycleEvent event) = 0;
    // The desktop's three-finger command (Escape, the right mouse button) at a point in view
    // coordinates (window units, y down); never called while a frame is being drawn.
    virtual void onThreeFingerCommand(float x, float y) { (void)x, (void)y; }
    // The drawable changed size (pixels).
    virtual void onResize(int pixelWidth, int pixelHeight) = 0;
    // Whether the display loop runs (frames are wanted).
    virtual bool wantsFrames() const = 0;
    // Draws one frame into the current GL context (the loop presents it).
    virtual void drawFrame() = 0;
    // True once the client asks the program to end.
    virtual bool wantsQuit() const { return false; }
};

// Holds frames to a fixed rate: before each frame it waits for that frame's turn on a schedule of
// 1/rate steps. A schedule that fell far behind (a stall, a stopped display loop) starts again from
// the present instead of drawing the missed frames in a burst.
class FramePacer {
public:
    struct Clock {
        std::function<uint64_t()> now;          // ticks
        uint64_t frequency = 1;                 // ticks per second
        std::function<void(uint64_t)> sleepFor;  // sleeps about this many ticks (may return early)
    };
    // SDL's performance counter and SDL_Delay.
    static Clock systemClock();

    explicit FramePacer(Clock clock = systemClock(), double rate = 60.0);

    // Returns once the next frame is due.
    void waitForNextFrame();
    // Forgets the schedule: the next frame is due at once.
    void reset() { next_ = 0; }

private:
    Clock clock_;
    uint64_t interval_;
    uint64_t next_ = 0;
};

enum class FramePacing {
    Display,  // paced when the view has a display; headless runs draw as fast as they can
    Always,   // paced even headless
    Never,
};

struct RunLoopOptions {
    int64_t maxFrames = 0;                 // quit after this many drawn frames; 0 = no limit
    std::filesystem::path screenshotPath;  // when set, the last drawn frame is written here as PNG
    FramePacing pacing = FramePacing::Display;  // 60 frames a second
    FramePacer::Clock clock = FramePacer::systemClock();  // what the pacing waits on
};

class RunLoop {
public:
    RunLoop(GLView& view, RunLoopClient& client, RunLoopOptions options = {});

    // Runs until quit, the frame limit or the client's request. Sends "will terminate" once at
    // the end. Returns the exit status: 0, or 1 when the screenshot could not be written.
    int run();

    // Handles every pending SDL event. False once a quit was asked for.
    bool pumpEvents();
    // One pass of the loop: pending events, then one frame if the display loop runs. False once
    // the loop should end.
    bool step();

    void requestQuit() { quit_ = true; }
    int64_t framesDrawn() const { return frames_; }

private:
    void dispatch(std::vector<PlatformEvent>& events);
    void drawOneFrame();
    void finish();

    GLView& view_;
    RunLoopClient& client_;
    RunLoopOptions options_;
    InputMapper mapper_;
    int64_t frames_ = 0;
    bool quit_ = false;
    bool terminated_ = false;
    FramePacer pacer_;
    std::vector<uint8_t> lastFrame_;
    int lastWidth_ = 0, lastHeight_ = 0;
};
