#pragma once
// A slime ball (collision type 817), as collision dispatch meets it: after each solved step on metal it
// is handed the contact record, from which the slime effects take the impact strength for their
// splash sound. The pooled slime balls and their drawing build on this.
#include <chipmunk/chipmunk.h>

#include "physics/SimpleConstruct.h"

class SlimeBall : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 817;
    // Restarts the per-level counters of the pooled balls.
    static void initializeLevel() {}

    SlimeBall(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(kCollisionType, body, shapes, sprite) {}

    void handleCollisionEndWith(cpShape* other, PhysicsArbiter& arbiter) override {
        (void)other;
        lastImpactStrength_ = cpvlength(arbiter.totalImpulse());
    }
    using SimpleConstruct::handleCollisionEndWith;

    // Length of the impulse of the last solved contact.
    double lastImpactStrength() const { return lastImpactStrength_; }

private:
    double lastImpactStrength_ = 0;
};
