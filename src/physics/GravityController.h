#pragma once
// Gravity and damping for bodies that do not take the world's generic gravity force: every step their
// construct asks its current controller to act on the body. Areas (water, wind) and slime swap their
// own controllers in while a body is inside them and give the previous one back afterwards.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class GravityController : public Ref {
public:
    // Applies this controller's gravity and damping to the body for one step.
    virtual void applyForces(cpBody* body) = 0;
    virtual float damping() = 0;
    virtual void setDamping(float damping) = 0;
};

// Pulls down with gravityConstant times the body's mass and, when damping is 0 or more, multiplies the
// body's velocity by damping (the angular velocity is left alone). A negative or NaN damping is off.
class DefaultGracvityController : public GravityController {
public:
    static constexpr float kGravityConstant = 300.0f;

    DefaultGracvityController() : DefaultGracvityController(-1.0f) {}
    explicit DefaultGracvityController(float damping) : damping_(damping) {}

    void applyForces(cpBody* body) override;
    float damping() override { return damping_; }
    void setDamping(float damping) override { damping_ = damping; }
    float gravityConstant() const { return gravityConstant_; }
    void setGravityConstant(float g) { gravityConstant_ = g; }

private:
    float damping_;
    float gravityConstant_ = kGravityConstant;
};
