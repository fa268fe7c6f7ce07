/*
 * Runs per-target update callbacks and named interval selectors once per frame. Each target has
 * one Target record, reachable by pointer through targetByPtr_ and kept in first-scheduled order
 * in targets_; its Update also sits in updates_, sorted by priority and scheduling order. Removal
 * only marks entries dead and clears them from the map, while purge compacts the vectors later,
 * and never while update() is running. update() walks snapshots of both vectors and purges when
 * the outermost pass ends, which is what lets callbacks change the schedule mid-frame.
 */
#include "framework/CCScheduler.h"

#include <algorithm>

#include "platform/Log.h"

namespace {
// Frame times are sums of 1/60 s; this absorbs their rounding when comparing with intervals.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

CCScheduler::CCScheduler() = default;
CCScheduler::~CCScheduler() = default;

// Returns the live record for a target or appends a new one to targets_ and the map; paused is
// applied only to a new record, so an existing target keeps its paused state.
std::shared_ptr<CCScheduler::Target> CCScheduler::targetFor(Ref* target, bool paused) {
    auto it = targetByPtr_.find(target);
    if (it != targetByPtr_.end()) return it->second;
    auto rec = std::make_shared<Target>();
    rec->target = target;
    rec->paused = paused;
    targets_.push_back(rec);
    targetByPtr_.emplace(target, rec);
    return rec;
}

// Drops a target once it has no update and no live timer: it leaves the map at once, so lookups
// and targetCount stop seeing it, but stays in targets_ marked dead until purge compacts the
// vectors, which waits while update() runs.
void CCScheduler::dropTargetIfEmpty(Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it == targetByPtr_.end()) return;
    auto& rec = it->second;
    const bool hasTimers = std::any_of(rec->timers.begin(), rec->timers.end(), [](auto& t) { return !t->dead; });
    if (rec->update || hasTimers) return;
    rec->dead = true;
    targetByPtr_.erase(it);
    if (!updating_) purge();
}

// Compacts all three lists by removing dead entries; it must not run mid-frame because update()
// walks rec->timers by index, and compacting would shift the timers under it.
void CCScheduler::purge() {
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](auto& u) { return u->dead; }), updates_.end());
    for (auto& t : targets_)
        t->timers.erase(std::remove_if(t->timers.begin(), t->timers.end(), [](auto& x) { return x->dead; }),
                        t->timers.end());
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](auto& t) { return t->dead; }), targets_.end());
}

void CCScheduler::scheduleUpdateForTarget(Ref* target, int priority, bool paused, SEL_SCHEDULE callback) {
    if (!target || !callback) {
        zlog::error("CCScheduler: scheduleUpdateForTarget needs a target and a callback");
        return;
    }
    auto rec = targetFor(target, paused);
    // A target keeps one update: with the same priority only the callback is swapped and the entry
    // keeps its place; with another priority the old entry is marked dead and a new one is
    // inserted.
    if (rec->update) {
        if (rec->update->priority == priority) {
            rec->update->callback = std::move(callback);
            return;
        }
        rec->update->dead = true;
        rec->update.reset();
    }
    auto u = std::make_shared<Update>();
    u->priority = priority;
    // order grows with every insertion, so a rescheduled update goes after the ones already at its
    // priority.
    u->order = nextOrder_++;
    u->callback = std::move(callback);
    u->owner = rec.get();
    rec->update = u;
    // upper_bound on (priority, order) keeps updates_ sorted; e.g. with entries (0, #1), (0, #2),
    // (5, #3), a new (0, #4) lands just before (5, #3).
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), u, [](auto& a, auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    updates_.insert(pos, u);
}

void CCScheduler::unscheduleUpdateForTarget(Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it == targetByPtr_.end() || !it->second->update) return;
    it->second->update->dead = true;
    it->second->update.reset();
    dropTargetIfEmpty(target);
    if (!updating_) purge();
}

void CCScheduler::scheduleSelector(const std::string& key, Ref* target, ccTime interval, bool paused,
                                   SEL_SCHEDULE callback) {
    if (!target || !callback) {
        zlog::error("CCScheduler: scheduleSelector '{}' needs a target and a callback", key);
        return;
    }
    // The negated test also catches NaN, which fails every comparison, and turns it into 0 like a
    // negative interval.
    if (!(interval >= 0)) {
        zlog::warn("CCScheduler: selector '{}' has a bad interval {}; using every frame", key, interval);
        interval = 0;
    }
    auto rec = targetFor(target, paused);
    // A live timer with the same key is changed in place and keeps its elapsed time, so a shorter
    // interval may fire on the next frame.
    for (auto& t : rec->timers) {
        if (!t->dead && t->key == key) {
            t->interval = interval;
            t->callback = std::move(callback);
            return;
        }
    }
    auto t = std::make_shared<Timer>();
    t->key = key;
    t->interval = interval;
    t->callback = std::move(callback);
    rec->timers.push_back(std::move(t));
}

void CCScheduler::unscheduleSelector(const std::string& key, Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it == targetByPtr_.end()) return;
    for (auto& t : it->second->timers) {
        if (!t->dead && t->key == key) {
            t->dead = true;
            // Clearing the callback destroys the stored function object and what it captured,
            // although the timer stays in the list until purge.
            t->callback = nullptr;
        }
    }
    dropTargetIfEmpty(target);
    if (!updating_) purge();
}

bool CCScheduler::isScheduled(const std::string& key, Ref* target) const {
    auto it = targetByPtr_.find(target);
    if (it == targetByPtr_.end()) return false;
    for (auto& t : it->second->timers)
        if (!t->dead && t->key == key) return true;
    return false;
}

void CCScheduler::unscheduleAllSelectorsForTarget(Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it == targetByPtr_.end()) return;
    auto rec = it->second;
    if (rec->update) {
        rec->update->dead = true;
        rec->update.reset();
    }
    for (auto& t : rec->timers) {
        t->dead = true;
        t->callback = nullptr;
    }
    // With the update and every timer dead, the target is always dropped here, and purged unless
    // update() is running.
    dropTargetIfEmpty(target);
}

void CCScheduler::unscheduleAllSelectors() {
    // Targets are collected first because dropTargetIfEmpty may purge targets_, which this loop
    // would otherwise be walking.
    std::vector<Ref*> all;
    for (auto& t : targets_)
        if (!t->dead) all.push_back(t->target);
    for (Ref* target : all) {
        auto it = targetByPtr_.find(target);
        if (it == targetByPtr_.end()) continue;
        auto rec = it->second;
        for (auto& t : rec->timers) {
            t->dead = true;
            t->callback = nullptr;
        }
        // A system-priority update survives, and so does its target, since dropTargetIfEmpty keeps
        // a target that still has an update.
        if (rec->update && rec->update->priority != kCCPrioritySystem) {
            rec->update->dead = true;
            rec->update.reset();
        }
        dropTargetIfEmpty(target);
    }
}

// Only targets already scheduled can be paused; an unknown target is ignored and no record is made
// for it.
void CCScheduler::pauseTarget(Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it != targetByPtr_.end()) it->second->paused = true;
}

void CCScheduler::resumeTarget(Ref* target) {
    auto it = targetByPtr_.find(target);
    if (it != targetByPtr_.end()) it->second->paused = false;
}

bool CCScheduler::isTargetPaused(Ref* target) const {
    auto it = targetByPtr_.find(target);
    return it != targetByPtr_.end() && it->second->paused;
}

// Counts map entries, which dropTargetIfEmpty removes at once, so dead records waiting for purge
// are not counted.
size_t CCScheduler::targetCount() const { return targetByPtr_.size(); }

void CCScheduler::update(ccTime dt) {
    // Example: with a time scale of 0.5 and the fixed 1/60 s frame, every callback gets 1/120 s.
    if (timeScale_ != 1.0) dt *= timeScale_;
    // A counter rather than a flag, so a nested update() started by a callback does not purge
    // before the outer pass ends.
    ++updating_;

    // Updates: iterate over a snapshot so that callbacks may add or remove entries freely;
    // an entry removed during this pass is skipped.
    const std::vector<std::shared_ptr<Update>> updates = updates_;
    for (auto& u : updates) {
        if (u->dead || !u->callback) continue;
        // Updates of paused or dropped targets are skipped, even when the Update itself is still
        // live.
        if (u->owner && (u->owner->paused || u->owner->dead)) continue;
        SEL_SCHEDULE cb = u->callback;  // the callback may replace or remove itself
        cb(dt);
    }

    // Targets are snapshotted after the updates ran, so a target first scheduled by an update
    // callback already gets its selectors called this frame.
    const std::vector<std::shared_ptr<Target>> targets = targets_;
    for (auto& rec : targets) {
        if (rec->dead) continue;
        const size_t count = rec->timers.size();  // selectors added during this pass wait a frame
        for (size_t i = 0; i < count && i < rec->timers.size(); ++i) {
            // Checked before every timer, so a callback that pauses or unschedules its own target
            // stops the rest of that target's timers this frame.
            if (rec->dead || rec->paused) break;
            std::shared_ptr<Timer> t = rec->timers[i];
            if (t->dead || !t->callback) continue;
            // An interval of 0 runs every frame with the frame's dt and never touches elapsed.
            if (t->interval <= 0) {
                SEL_SCHEDULE cb = t->callback;
                cb(dt);
                continue;
            }
            // Time accumulates only while the target is unpaused, since paused targets break out
            // above.
            t->elapsed += dt;
            // The callback gets the whole accumulated time and elapsed restarts at 0, dropping any
            // overshoot: with interval 0.04 and 1/60 s frames, elapsed reaches 0.0167, 0.0333 and
            // then 0.05, so it fires every third frame with 0.05 s instead of averaging 0.04.
            if (t->elapsed + kTimeEpsilon >= t->interval) {
                const ccTime passed = t->elapsed;
                t->elapsed = 0;
                SEL_SCHEDULE cb = t->callback;
                cb(passed);
            }
        }
    }

    // Only the outermost update() compacts the lists, after every callback of the frame has run.
    if (--updating_ == 0) purge();
}
