#pragma once
// The scheduler: per-target update callbacks ordered by priority and named per-target selectors
// with intervals. The director advances it once per drawn frame by a fixed 1/60 s.
//
// Targets are not kept: whoever schedules a target unschedules it before the target goes away
// (CCNode does so in its clean-up and in its destructor). Callbacks may schedule and unschedule
// anything, themselves included, while the scheduler is running them.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Ref.h"

using ccTime = double;
using SEL_SCHEDULE = std::function<void(ccTime)>;

// Priority of the action manager's update: before every other update.
constexpr int kCCPrioritySystem = INT_MIN;
// Lowest priority a user update may have.
constexpr int kCCPriorityNonSystemMin = INT_MIN + 1;

class CCScheduler : public Ref {
public:
    CCScheduler();
    ~CCScheduler() override;

    // Scales every dt the scheduler hands out (1 = normal).
    double timeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s; }

    // Runs one frame: update callbacks by ascending priority (equal priorities in the order they
    // were scheduled), then the named selectors of each target in the order targets were first
    // scheduled.
    void update(ccTime dt);

    // The update callback of a target, called every frame with dt. A target has at most one;
    // scheduling it again only changes its priority and callback.
    void scheduleUpdateForTarget(Ref* target, int priority, bool paused, SEL_SCHEDULE callback);
    void unscheduleUpdateForTarget(Ref* target);

    // A named selector of a target, called every `interval` seconds (0: every frame) with the
    // time since its last call. Scheduling an existing key again changes its interval.
    void scheduleSelector(const std::string& key, Ref* target, ccTime interval, bool paused, SEL_SCHEDULE callback);
    void unscheduleSelector(const std::string& key, Ref* target);
    bool isScheduled(const std::string& key, Ref* target) const;

    // Removes the update callback and every selector of the target.
    void unscheduleAllSelectorsForTarget(Ref* target);
    // Removes everything except system-priority updates (the action manager).
    void unscheduleAllSelectors();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(Ref* target) const;

    // Number of targets with an update callback or selectors (for tests and diagnostics).
    size_t targetCount() const;

private:
    struct Timer {
        std::string key;
        ccTime interval = 0;
        ccTime elapsed = 0;
        SEL_SCHEDULE callback;
        bool dead = false;
    };
    struct Target;
    struct Update {
        int priority = 0;
        uint64_t order = 0;
        SEL_SCHEDULE callback;
        bool dead = false;
        Target* owner = nullptr;
    };
    struct Target {
        Ref* target = nullptr;
        bool paused = false;
        bool dead = false;
        std::shared_ptr<Update> update;
        std::vector<std::shared_ptr<Timer>> timers;
    };

    std::shared_ptr<Target> targetFor(Ref* target, bool paused);
    void dropTargetIfEmpty(Ref* target);
    void purge();

    double timeScale_ = 1.0;
    uint64_t nextOrder_ = 0;
    int updating_ = 0;
    std::vector<std::shared_ptr<Update>> updates_;  // sorted by (priority, order)
    std::vector<std::shared_ptr<Target>> targets_;  // in first-scheduled order
    std::unordered_map<Ref*, std::shared_ptr<Target>> targetByPtr_;
};
