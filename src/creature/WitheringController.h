#pragma once
// The scripted end in which the creature withers: it is taken to a point and held there in zero
// gravity, dead, while its free legs drift and slowly come to rest. Level events then make it wince
// (pain), stiffen (freeze), relax (unfreeze) or kick its legs straight, and change how fast the legs
// settle (damping). The creature makes one at a "TELEPORT" event and ticks it at the start of each of
// its own steps.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class DefaultGracvityController;
class InertiaTentacleRepresentation;
class Zent2;

class WitheringController : public Ref {
public:
    // The factor applied to the legs' segment velocities in each step once withering has started.
    static constexpr float kStartDamping = 0.98f;

    static RefPtr<WitheringController> initWithZent(Zent2* zent);
    ~WitheringController() override;

    // Kills the creature, turns its gravity off and moves it (and its free legs, keeping their shape)
    // to the point.
    void startWitheringAt(cpVect point);
    // Holds the creature at the point and damps its free legs. The step length is not used.
    void tick(float dt);
    void startPain();
    void stopPain();
    void freeze();
    void unfreeze();
    void kick();
    void setDamping(float damping) { damping_ = damping; }

    float damping() const { return damping_; }
    cpVect teleportPos() const { return teleportPos_; }
    Zent2* zent() const { return zent_; }

private:
    Zent2* zent_ = nullptr;  // not kept: the creature keeps its controller
    cpVect teleportPos_ = cpvzero;
    float damping_ = 1.0f;
};
