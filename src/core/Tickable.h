#pragma once
// What the world calls on the objects it holds besides constructs: the life-cycle notices and the
// per-tick operation of tickables.
#include "platform/Ref.h"

class GameRunner;

// Told when an object enters the world, when the level has started, and when it leaves the world
// (either by dying or by being removed: never both).
class LifeCycleEventListener {
public:
    virtual ~LifeCycleEventListener() = default;
    virtual void onBirthInWorld(GameRunner* world) { (void)world; }
    virtual void onLevelStarted(GameRunner* world) { (void)world; }
    virtual void onDeathInWorld(GameRunner* world) { (void)world; }
    virtual void onRemoveInWorld(GameRunner* world) { (void)world; }
};

// An object the world ticks once per world step, after the constructs. A tickable that is also a Ref
// is kept alive by the world while it is in the world's list.
class Tickable : public virtual LifeCycleEventListener {
public:
    virtual void tick(float dt) = 0;
    // YES once the tickable is done: the world removes it at the start of its next tick.
    virtual bool isFinished() { return false; }
    // YES to be ticked also while the level is paused.
    virtual bool tickInPausedMode() { return false; }
};

// A tickable together with the hold that keeps it alive (when it is a Ref), as the world's list and
// the level loader hand them around.
class TickableHandle {
public:
    TickableHandle() = default;
    TickableHandle(Tickable* t) : tickable_(t), hold_(dynamic_cast<Ref*>(t)) {}
    template <class T>
    TickableHandle(const RefPtr<T>& t) : TickableHandle(static_cast<Tickable*>(t.get())) {}
    Tickable* get() const { return tickable_; }
    Tickable* operator->() const { return tickable_; }
    explicit operator bool() const { return tickable_ != nullptr; }
    bool operator==(const TickableHandle& o) const { return tickable_ == o.tickable_; }

private:
    Tickable* tickable_ = nullptr;
    RefPtr<Ref> hold_;
};
