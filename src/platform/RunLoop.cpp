#include "platform/RunLoop.h"

#include <SDL2/SDL.h>

#include "platform/GLView.h"
#include "platform/Log.h"
#include "platform/Screenshot.h"

FramePacer::Clock FramePacer::systemClock() {
    Clock c;
    c.now = [] { return uint64_t(SDL_GetPerformanceCounter()); };
    c.frequency = SDL_GetPerformanceFrequency();
    c.sleepFor = [freq = c.frequency](uint64_t ticks) {
        // SDL_Delay may oversleep by a millisecond or so: sleep a little short, the caller looks again.
        uint64_t ms = ticks * 1000 / freq;
        SDL_Delay(ms > 1 ? uint32_t(ms - 1) : 0);
    };
    return c;
}

FramePacer::FramePacer(Clock clock, double rate)
    : clock_(std::move(clock)), interval_(uint64_t(double(clock_.frequency) / rate)) {
    if (interval_ == 0) interval_ = 1;
}

void FramePacer::waitForNextFrame() {
    uint64_t now = clock_.now();
    if (next_ == 0 || now > next_ + interval_ * 4) next_ = now;
    while (now < next_) {
        clock_.sleepFor(next_ - now);
        now = clock_.now();
    }
    next_ += interval_;
}

RunLoop::RunLoop(GLView& view, RunLoopClient& client, RunLoopOptions options)
    : view_(view), client_(client), options_(std::move(options)), pacer_(options_.clock) {}

void RunLoop::dispatch(std::vector<PlatformEvent>& events) {
    for (PlatformEvent& e : events) {
        switch (e.kind) {
            case PlatformEvent::Kind::Touches: client_.onTouches(e.phase, e.touches); break;
            case PlatformEvent::Kind::Lifecycle: client_.onLifecycle(e.lifecycle); break;
            case PlatformEvent::Kind::Quit: quit_ = true; break;
            case PlatformEvent::Kind::ToggleFullScreen: view_.toggleFullScreen(); break;
            case PlatformEvent::Kind::Resized: client_.onResize(view_.width(), view_.height()); break;
            case PlatformEvent::Kind::ThreeFingerCommand: client_.onThreeFingerCommand(e.x, e.y); break;
        }
    }
    events.clear();
}

bool RunLoop::pumpEvents() {
    std::vector<PlatformEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) mapper_.handle(event, view_.windowWidth(), view_.windowHeight(), events);
    dispatch(events);
    if (client_.wantsQuit()) quit_ = true;
    return !quit_;
}

void RunLoop::drawOneFrame() {
    view_.makeCurrent();
    client_.drawFrame();
    ++frames_;
    bool last = options_.maxFrames > 0 && frames_ >= options_.maxFrames;
    // A screenshot is read before the swap: the back buffer's contents are undefined after it.
    if (!options_.screenshotPath.empty() && (last || options_.maxFrames <= 0)) {
        lastWidth_ = view_.width();
        lastHeight_ = view_.height();
        lastFrame_ = view_.readPixels();
        // The window shows the frame opaque whatever its alpha channel holds (layers use destination
        // alpha as a mask while drawing), so the picture is saved opaque too.
        for (size_t i = 3; i < lastFrame_.size(); i += 4) lastFrame_[i] = 255;
    }
    view_.swapBuffers();
    if (last) quit_ = true;
}

bool RunLoop::step() {
    if (!pumpEvents()) return false;
    if (!client_.wantsFrames()) {
        // The display loop is stopped (in the background): wait for something to happen.
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100)) {
            std::vector<PlatformEvent> events;
            mapper_.handle(event, view_.windowWidth(), view_.windowHeight(), events);
            dispatch(events);
            pumpEvents();
        }
        pacer_.reset();
        if (quit_ || !client_.wantsFrames()) return !quit_;
    }
    // The timer paces every run with a display, vsync or not: a swap that waits for a 144 Hz
    // refresh, or one that does not wait at all (a virtual X display), would run the game faster
    // than real time. On a 60 Hz display the timer's turn has come by the time the swap returns.
    const bool pace = options_.pacing == FramePacing::Always ||
                      (options_.pacing == FramePacing::Display && !view_.isHeadless());
    if (pace) pacer_.waitForNextFrame();
    drawOneFrame();
    if (client_.wantsQuit()) quit_ = true;
    return !quit_;
}

void RunLoop::finish() {
    if (terminated_) return;
    terminated_ = true;
    client_.onLifecycle(LifecycleEvent::WillTerminate);
}

int RunLoop::run() {
    // The application is active once it runs.
    client_.onLifecycle(LifecycleEvent::DidBecomeActive);
    while (step()) {
    }
    finish();
    int status = 0;
    if (!options_.screenshotPath.empty()) {
        if (lastFrame_.empty()) {
            zlog::error("RunLoop: no frame was drawn, no screenshot written to {}", options_.screenshotPath.string());
            status = 1;
        } else if (!Screenshot::writePng(options_.screenshotPath, lastWidth_, lastHeight_, lastFrame_)) {
            status = 1;
        } else {
            zlog::info("RunLoop: wrote {}x{} screenshot {}", lastWidth_, lastHeight_, options_.screenshotPath.string());
        }
    }
    return status;
}
