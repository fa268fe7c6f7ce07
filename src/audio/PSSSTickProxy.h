#pragma once
// A positional sound source that a construct owns and ticks with itself: it reads what it needs
// (position, speed, path) from the construct on every tick.
class PhysConstruct;

class PSSSTickProxy {
public:
    virtual ~PSSSTickProxy() = default;
    // Updates the source from its construct.
    virtual void tickWithParent(float dt, PhysConstruct* parent) = 0;
    // Binds the source to the construct that owns it.
    virtual void associateWithParent(PhysConstruct* parent) = 0;
};
