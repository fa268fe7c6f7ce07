#pragma once
// A gravity controller that draws a leg back towards its creature: a force of 1000 from the leg's root
// towards the creature's centre, on every body it is applied to.
#include <chipmunk/chipmunk.h>

#include "physics/GravityController.h"

class InertiaTentacleRepresentation;

class WitherGravityController : public DefaultGracvityController {
public:
    static constexpr double kPull = 1000;

    static RefPtr<WitherGravityController> initWithTentacle(InertiaTentacleRepresentation* model);
    void applyForces(cpBody* body) override;
    InertiaTentacleRepresentation* itr() const { return itr_; }

private:
    InertiaTentacleRepresentation* itr_ = nullptr;  // not kept: the model keeps its controller
};
