#pragma once
// Touches for the input tests: fingers made by hand, a fresh director that draws nothing, and SDL
// events fed through the platform's input mapping to the director's touch dispatcher as the
// application feeds them.
//
// Header only: only the test programs that link the input and framework libraries include it.
#include <SDL2/SDL.h>

#include <map>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "input/TouchData.h"
#include "platform/InputEvents.h"

namespace testsupport {

// A finger made by hand at a fixed place. It stands for the platform touch `original`, so that
// several of them can be one finger seen at several moments; made without one, it stands for itself.
class FakeInput : public TouchInput {
public:
    static RefPtr<FakeInput> at(double x, double y) {
        RefPtr<FakeInput> f = makeRef<FakeInput>();
        f->original = f.get();
        f->where = CCPoint(x, y);
        return f;
    }
    static RefPtr<FakeInput> at(const void* original, double x, double y) {
        RefPtr<FakeInput> f = at(x, y);
        f->original = original;
        return f;
    }
    CCPoint touchLocation() const override { return where; }
    const void* originalTouch() const override { return original; }

    const void* original = nullptr;
    CCPoint where;
};

// A new shared director that does no GL (the input tests run no window), with the sound silent.
inline CCDirector* startDirectorWithoutGL() {
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    CCDirector* director = CCDirector::sharedDirector();
    director->setGLEnabled(false);
    return director;
}

// SDL events through the platform's input mapping and on to the director's touch dispatcher, one
// framework touch object per finger for its whole life, and the three-finger command of Escape and
// the right mouse button to the current controller, as the application does.
class TouchFeed {
public:
    TouchFeed(int windowW, int windowH) : windowW_(windowW), windowH_(windowH) {}

    void send(CCDirector* director, const std::vector<SDL_Event>& events) {
        std::vector<PlatformEvent> out;
        for (const SDL_Event& e : events) mapper_.handle(e, windowW_, windowH_, out);
        for (const PlatformEvent& e : out) {
            if (e.kind == PlatformEvent::Kind::ThreeFingerCommand) GestureControllerBase::threeFingerCommandAtView(e.x, e.y);
            if (e.kind != PlatformEvent::Kind::Touches) continue;
            CCTouchSet set;
            std::vector<RefPtr<CCTouch>> held;
            for (const TouchPoint& p : e.touches) {
                RefPtr<CCTouch>& t = touches_[p.id];
                if (e.phase == TouchPhase::Began || !t) t = makeRef<CCTouch>();
                t->setTouchInfo(p.id, p.x, p.y);
                held.push_back(t);
                set.push_back(t.get());
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) touches_.erase(p.id);
            }
            CCTouchDispatcher* d = director->touchDispatcher();
            switch (e.phase) {
                case TouchPhase::Began: d->touchesBegan(set); break;
                case TouchPhase::Moved: d->touchesMoved(set); break;
                case TouchPhase::Ended: d->touchesEnded(set); break;
                case TouchPhase::Cancelled: d->touchesCancelled(set); break;
            }
        }
    }

    // Forgets the fingers still down.
    void clear() { touches_.clear(); }

private:
    int windowW_, windowH_;
    InputMapper mapper_;
    std::map<int, RefPtr<CCTouch>> touches_;
};

}  // namespace testsupport
