#include "platform/RunLoop.h"

#include <SDL2/SDL.h>

#include "platform/GLView.h"
#include "platform/Log.h"
#include "platform/Screenshot.h"

RunLoop::RunLoop(GLView& view, RunLoopClient& client, RunLoopOptions options)
    : view_(view), client_(client), options_(std::move(options)) {}

void RunLoop::dispatch(std::vector<PlatformEvent>& events) {
    for (PlatformEvent& e : events) {
        switch (e.kind) {
            case PlatformEvent::Kind::Touches: client_.onTouches(e.phase, e.touches); break;
            case PlatformEvent::Kind::Lifecycle: client_.onLifecycle(e.lifecycle); break;
            case PlatformEvent::Kind::Quit: quit_ = true; break;
            case PlatformEvent::Kind::ToggleFullScreen: view_.toggleFullScreen(); break;
            case PlatformEvent::Kind::Resized: client_.onResize(view_.width(), view_.height()); break;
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
        nextFrameTicks_ = 0;
        if (quit_ || !client_.wantsFrames()) return !quit_;
    }
    const bool pace = options_.paced && !view_.isHeadless() && !view_.hasVsync();
    if (pace) {
        const uint64_t freq = SDL_GetPerformanceFrequency();
        const uint64_t interval = freq / 60;
        uint64_t now = SDL_GetPerformanceCounter();
        if (nextFrameTicks_ == 0 || now > nextFrameTicks_ + interval * 4) nextFrameTicks_ = now;
        while (now < nextFrameTicks_) {
            uint64_t ms = (nextFrameTicks_ - now) * 1000 / freq;
            SDL_Delay(ms > 1 ? uint32_t(ms - 1) : 0);
            now = SDL_GetPerformanceCounter();
        }
        nextFrameTicks_ += interval;
    }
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
