#include "physics/GravityController.h"

#include <cmath>

#include "physics/PhysicsBody.h"

void DefaultGracvityController::applyForces(cpBody* body) {
    if (!body) return;
    // Only dynamic bodies are pulled: a body of infinite mass would get an infinite force.
    const double mass = cpBodyGetMass(body);
    if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC && std::isfinite(mass))
        PhysicsBody::applyForce(body, cpv(0, -static_cast<double>(gravityConstant_) * mass), cpvzero);
    if (damping_ >= 0) {
        cpVect v = cpBodyGetVelocity(body);
        PhysicsBody::setVelocity(body, cpv(v.x * damping_, v.y * damping_));
    }
}
