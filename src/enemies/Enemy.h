#pragma once
// What every enemy answers, whatever its kind: the flying enemies without a state machine
// (FlyingEnemyBase) and the state-machine enemies (StateMachineEnemy). The collision questions come
// from CollisionHandler through the construct; the kind number (subType) is the construct's.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ref.h"

class PhysConstructBase;
class Tentacle4;

class Enemy {
public:
    // Enemy shapes have this collision type; the construct itself is filed under its kind number.
    static constexpr cpCollisionType kShapeCollisionType = 800;
    // Kind number of a script location: state-machine enemies hand it to their behaviour.
    static constexpr int32_t kScriptLocationSubType = 722;
    // Death cause given to the creature by an enemy.
    static constexpr int32_t kDeathByEnemy = 3;

    virtual ~Enemy() = default;

    // Makes `body` the enemy construct's body and adds `shapes` (null entries skipped) with the
    // collision type and group, body and shapes owned by the construct.
    static void takeBodyAndShapes(PhysConstructBase& construct, cpBody* body, const std::vector<cpShape*>& shapes,
                                  cpCollisionType collisionType, uint64_t collisionGroup);

    // The kind number; every concrete enemy answers it (same question as PhysConstruct::subType).
    virtual std::optional<int32_t> subType() = 0;
    virtual float hitpointsGainedOnEat() = 0;
    virtual bool isEatable() = 0;
    virtual bool canBeEatenByTentacle(Tentacle4* tentacle) = 0;
    // Hit by the creature (or eaten): the enemy dies.
    virtual void onHitBy(Ref* hitter, bool wasEaten) = 0;
    virtual void draw() = 0;
    virtual bool canBeKilledWithRolling() = 0;
    virtual void die() = 0;
    // The order a script location carries ("jump"); empty for every other enemy.
    virtual std::string command() { return {}; }
};
