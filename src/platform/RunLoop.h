#pragma once
// The display-link equivalent: the main loop of the program. Between frames it turns pending SDL
// events into touches and life-cycle events for its client; then, while the client's display loop
// runs, it asks for one drawn frame and presents it. With a display, frames are paced by vsync or,
// where vsync is not available, by a 60 Hz timer; headless, frames follow each other at once.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/InputEvents.h"

class GLView;

class RunLoopClient {
public:
    virtual ~RunLoopClient() = default;
    // One batch of touches of one phase; never called while a frame is being drawn.
    virtual void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) = 0;
    virtual void onLifecycle(LifecycleEvent event) = 0;
    // The drawable changed size (pixels).
    virtual void onResize(int pixelWidth, int pixelHeight) = 0;
    // Whether the display loop runs (frames are wanted).
    virtual bool wantsFrames() const = 0;
    // Draws one frame into the current GL context (the loop presents it).
    virtual void drawFrame() = 0;
    // True once the client asks the program to end.
    virtual bool wantsQuit() const { return false; }
};

struct RunLoopOptions {
    int64_t maxFrames = 0;                 // quit after this many drawn frames; 0 = no limit
    std::filesystem::path screenshotPath;  // when set, the last drawn frame is written here as PNG
    bool paced = true;                     // pace frames when there is a display (60 Hz)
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
    uint64_t nextFrameTicks_ = 0;
    std::vector<uint8_t> lastFrame_;
    int lastWidth_ = 0, lastHeight_ = 0;
};
