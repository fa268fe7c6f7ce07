#include "physics/GravityController.h"

#include "physics/PhysicsBody.h"

void DefaultGracvityController::applyForces(cpBody* body) {
    if (!body) return;
    // A body of infinite mass would get an infinite force; PhysicsBody refuses it with a log line.
    const double mass = cpBodyGetMass(body);
    PhysicsBody::applyForce(body, cpv(0, -static_cast<double>(gravityConstant_) * mass), cpvzero);
    if (damping_ >= 0) {
        cpVect v = cpBodyGetVelocity(body);
        PhysicsBody::setVelocity(body, cpv(v.x * damping_, v.y * damping_));
    }
}
