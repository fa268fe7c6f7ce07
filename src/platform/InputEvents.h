#pragma once
// Turns SDL events into what the game understands: touches (the mouse is one finger, SDL touch
// events are fingers), the three-finger command of a desktop (Escape or the right mouse button, at
// the pointer's place), application life-cycle events, quitting, full screen and window resizes.
//
// Touch positions are in view coordinates: window units, origin at the top-left, y down.
// Every touch gets a small id, the lowest one not in use by another touch, kept until it ends.
// Consecutive touch events of the same phase are gathered into one batch, as long as no touch
// appears twice in it (a second move of the same finger starts a new batch).
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

union SDL_Event;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchPoint {
    int id = 0;
    float x = 0;
    float y = 0;
};

enum class LifecycleEvent {
    WillResignActive,
    DidBecomeActive,
    DidEnterBackground,
    WillEnterForeground,
    WillTerminate,
    MemoryWarning,
    SignificantTimeChange,
};

const char* lifecycleEventName(LifecycleEvent event);

struct PlatformEvent {
    enum class Kind { Touches, Lifecycle, Quit, ToggleFullScreen, Resized, ThreeFingerCommand };
    Kind kind = Kind::Touches;
    TouchPhase phase = TouchPhase::Began;  // Touches
    std::vector<TouchPoint> touches;       // Touches
    LifecycleEvent lifecycle = LifecycleEvent::DidBecomeActive;  // Lifecycle
    int width = 0, height = 0;             // Resized: new window size in window units
    float x = 0, y = 0;                    // ThreeFingerCommand: where, in view coordinates
};

class InputMapper {
public:
    // Handles one SDL event, appending what it means to `out`. The window size (window units)
    // scales SDL's normalised finger positions. Escape (not its key repeats) and a press of the
    // right mouse button give one ThreeFingerCommand: the button at its own place, the key where
    // the mouse pointer was last seen in the window, or at the window's centre before it was seen.
    void handle(const SDL_Event& event, int windowWidth, int windowHeight, std::vector<PlatformEvent>& out);

    // Cancels every touch in progress (one Cancelled batch), e.g. when the window loses focus.
    void cancelAll(std::vector<PlatformEvent>& out);

    size_t activeTouchCount() const { return touches_.size(); }
    bool isActive() const { return active_; }
    bool isInBackground() const { return background_; }

private:
    // A touch source: the mouse (kind 0) or one finger of one touch device (kind 1).
    using Key = std::pair<int, std::pair<int64_t, int64_t>>;
    struct Active {
        int id;
        float x, y;
    };

    void addTouch(std::vector<PlatformEvent>& out, TouchPhase phase, const TouchPoint& point);
    void touchDown(std::vector<PlatformEvent>& out, const Key& key, float x, float y);
    void touchMove(std::vector<PlatformEvent>& out, const Key& key, float x, float y);
    void touchUp(std::vector<PlatformEvent>& out, const Key& key, float x, float y, TouchPhase phase);
    int lowestFreeId() const;

    void resignActive(std::vector<PlatformEvent>& out);
    void becomeActive(std::vector<PlatformEvent>& out);
    void enterBackground(std::vector<PlatformEvent>& out);
    void enterForeground(std::vector<PlatformEvent>& out);
    static void lifecycle(std::vector<PlatformEvent>& out, LifecycleEvent event);
    static void threeFingerCommand(std::vector<PlatformEvent>& out, float x, float y);

    std::map<Key, Active> touches_;
    bool pointerSeen_ = false;
    float pointerX_ = 0, pointerY_ = 0;
    bool active_ = true;
    bool background_ = false;
};
