/*
 * Turns SDL events into the game's PlatformEvents, appending them to a caller's vector. The left
 * mouse button and each finger become touches, each given the lowest id no live touch holds. Touch
 * events of one phase are merged into one Touches event. Window and app events drive two flags,
 * active and background, whose changes come out as lifecycle events in a fixed order. Escape and
 * the right button give a three-finger command at the last pointer position, and F11 asks for full
 * screen.
 */
#include "platform/InputEvents.h"

#include <SDL2/SDL.h>

#include <algorithm>

// A name for log lines; "?" for a value outside the enum.
const char* lifecycleEventName(LifecycleEvent event) {
    switch (event) {
        case LifecycleEvent::WillResignActive: return "will resign active";
        case LifecycleEvent::DidBecomeActive: return "did become active";
        case LifecycleEvent::DidEnterBackground: return "did enter background";
        case LifecycleEvent::WillEnterForeground: return "will enter foreground";
        case LifecycleEvent::WillTerminate: return "will terminate";
        case LifecycleEvent::MemoryWarning: return "memory warning";
        case LifecycleEvent::SignificantTimeChange: return "significant time change";
    }
    return "?";
}

void InputMapper::lifecycle(std::vector<PlatformEvent>& out, LifecycleEvent event) {
    PlatformEvent e;
    e.kind = PlatformEvent::Kind::Lifecycle;
    e.lifecycle = event;
    out.push_back(std::move(e));
}

void InputMapper::threeFingerCommand(std::vector<PlatformEvent>& out, float x, float y) {
    PlatformEvent e;
    e.kind = PlatformEvent::Kind::ThreeFingerCommand;
    e.x = x;
    e.y = y;
    out.push_back(std::move(e));
}

// Scans upward from 0, so ids freed by ended touches are reused: with ids 0 and 2 live, the next
// touch gets 1. The loop ends because at most touches_.size() ids are taken.
int InputMapper::lowestFreeId() const {
    int id = 0;
    for (;;) {
        bool used = std::any_of(touches_.begin(), touches_.end(), [id](const auto& t) { return t.second.id == id; });
        if (!used) return id;
        ++id;
    }
}

// Merges only into the vector's last event, and only when it has the same phase and does not yet
// hold this id; otherwise a new event starts, so a finger's two moves in one vector stay two
// events.
void InputMapper::addTouch(std::vector<PlatformEvent>& out, TouchPhase phase, const TouchPoint& point) {
    if (!out.empty()) {
        PlatformEvent& last = out.back();
        if (last.kind == PlatformEvent::Kind::Touches && last.phase == phase &&
            std::none_of(last.touches.begin(), last.touches.end(), [&](const TouchPoint& t) { return t.id == point.id; })) {
            last.touches.push_back(point);
            return;
        }
    }
    PlatformEvent e;
    e.kind = PlatformEvent::Kind::Touches;
    e.phase = phase;
    e.touches.push_back(point);
    out.push_back(std::move(e));
}

// The old touch is cancelled at the new position and its id freed first, so the new touch may get
// the same id back, in a Began event of its own.
void InputMapper::touchDown(std::vector<PlatformEvent>& out, const Key& key, float x, float y) {
    // A second press of a source that is already down (a lost release) ends the old touch first.
    if (touches_.count(key)) touchUp(out, key, x, y, TouchPhase::Cancelled);
    Active a{lowestFreeId(), x, y};
    touches_[key] = a;
    addTouch(out, TouchPhase::Began, {a.id, x, y});
}

// A move of a source that is not down (the mouse hovering) or to the same position emits nothing.
void InputMapper::touchMove(std::vector<PlatformEvent>& out, const Key& key, float x, float y) {
    auto it = touches_.find(key);
    if (it == touches_.end()) return;
    if (it->second.x == x && it->second.y == y) return;
    it->second.x = x;
    it->second.y = y;
    addTouch(out, TouchPhase::Moved, {it->second.id, x, y});
}

// `phase` is Ended or Cancelled. A release of a source that is not down emits nothing.
void InputMapper::touchUp(std::vector<PlatformEvent>& out, const Key& key, float x, float y, TouchPhase phase) {
    auto it = touches_.find(key);
    if (it == touches_.end()) return;
    int id = it->second.id;
    touches_.erase(it);
    addTouch(out, phase, {id, x, y});
}

// Keys are copied out first because touchUp erases from touches_. With distinct ids and one phase,
// the cancels join one batch.
void InputMapper::cancelAll(std::vector<PlatformEvent>& out) {
    // In id order, so the batch is stable whatever the sources were.
    std::vector<std::pair<int, Key>> order;
    for (const auto& [key, a] : touches_) order.emplace_back(a.id, key);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, key] : order) {
        const Active& a = touches_.at(key);
        touchUp(out, key, a.x, a.y, TouchPhase::Cancelled);
    }
}

// Touches are cancelled before WillResignActive, so the game sees them end first. Calling it again
// while inactive does nothing.
void InputMapper::resignActive(std::vector<PlatformEvent>& out) {
    if (!active_) return;
    cancelAll(out);
    active_ = false;
    lifecycle(out, LifecycleEvent::WillResignActive);
}

// Coming back from the background gives WillEnterForeground, then DidBecomeActive.
void InputMapper::becomeActive(std::vector<PlatformEvent>& out) {
    if (active_) return;
    if (background_) enterForeground(out);
    active_ = true;
    lifecycle(out, LifecycleEvent::DidBecomeActive);
}

// Resigns first, so an active game gets WillResignActive before DidEnterBackground.
void InputMapper::enterBackground(std::vector<PlatformEvent>& out) {
    if (background_) return;
    resignActive(out);
    background_ = true;
    lifecycle(out, LifecycleEvent::DidEnterBackground);
}

void InputMapper::enterForeground(std::vector<PlatformEvent>& out) {
    if (!background_) return;
    background_ = false;
    lifecycle(out, LifecycleEvent::WillEnterForeground);
}

void InputMapper::handle(const SDL_Event& event, int windowWidth, int windowHeight, std::vector<PlatformEvent>& out) {
    // Kind 0 is the mouse and kind 1 a finger, so no finger key can equal the mouse's.
    const Key mouseKey{0, {0, 0}};
    // Mouse events that SDL makes from touches are left out: the touches come as fingers.
    auto notePointer = [this](int x, int y) {
        pointerSeen_ = true;
        pointerX_ = float(x);
        pointerY_ = float(y);
    };
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            notePointer(event.button.x, event.button.y);
            // The right button never becomes a touch; it only gives the command at the pointer.
            if (event.button.button == SDL_BUTTON_RIGHT) threeFingerCommand(out, pointerX_, pointerY_);
            if (event.button.button != SDL_BUTTON_LEFT) break;
            touchDown(out, mouseKey, float(event.button.x), float(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            notePointer(event.motion.x, event.motion.y);
            touchMove(out, mouseKey, float(event.motion.x), float(event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            notePointer(event.button.x, event.button.y);
            if (event.button.button != SDL_BUTTON_LEFT) break;
            touchUp(out, mouseKey, float(event.button.x), float(event.button.y), TouchPhase::Ended);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Key key{1, {int64_t(event.tfinger.touchId), int64_t(event.tfinger.fingerId)}};
            // SDL gives finger positions from 0 to 1; scaled to window units, 0.5 in a 1024-wide
            // window is 512.
            float x = event.tfinger.x * float(windowWidth);
            float y = event.tfinger.y * float(windowHeight);
            if (event.type == SDL_FINGERDOWN) touchDown(out, key, x, y);
            else if (event.type == SDL_FINGERMOTION) touchMove(out, key, x, y);
            else touchUp(out, key, x, y, TouchPhase::Ended);
            break;
        }
        case SDL_KEYDOWN:
            // Held keys repeat; only the first press counts, so holding F11 toggles once.
            if (event.key.repeat) break;
            if (event.key.keysym.sym == SDLK_F11) {
                PlatformEvent e;
                e.kind = PlatformEvent::Kind::ToggleFullScreen;
                out.push_back(std::move(e));
            } else if (event.key.keysym.sym == SDLK_ESCAPE) {
                // Before any mouse event the command goes to the window's centre: 512, 384 in a
                // 1024x768 window.
                if (pointerSeen_) threeFingerCommand(out, pointerX_, pointerY_);
                else threeFingerCommand(out, float(windowWidth) / 2, float(windowHeight) / 2);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: resignActive(out); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: becomeActive(out); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: enterBackground(out); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: enterForeground(out); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    PlatformEvent e;
                    e.kind = PlatformEvent::Kind::Resized;
                    // The new size as the window event gives it, unchanged.
                    e.width = event.window.data1;
                    e.height = event.window.data2;
                    out.push_back(std::move(e));
                    break;
                }
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: resignActive(out); break;
        case SDL_APP_DIDENTERBACKGROUND: enterBackground(out); break;
        case SDL_APP_WILLENTERFOREGROUND: enterForeground(out); break;
        case SDL_APP_DIDENTERFOREGROUND: becomeActive(out); break;
        case SDL_APP_LOWMEMORY: lifecycle(out, LifecycleEvent::MemoryWarning); break;
        case SDL_APP_TERMINATING:
        case SDL_QUIT: {
            // Live touches are cancelled before Quit, so Quit is the last event appended.
            cancelAll(out);
            PlatformEvent e;
            e.kind = PlatformEvent::Kind::Quit;
            out.push_back(std::move(e));
            break;
        }
        default: break;
    }
}
