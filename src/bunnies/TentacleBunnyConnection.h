#pragma once
// A creature's leg pinned to a limb of a ragdoll bunny: the leg's tip sits on the limb, and once the
// creature pulls the limb's chain more than 95 units from where the leg leaves the creature, the chain
// is torn off (it stays on the leg). Nothing in the game makes one yet.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/Tickable.h"
#include "bunnies/RagdollLimb.h"
#include "platform/Ref.h"

class InertiaTentacleRepresentation;
class RagdollBunny;

class TentacleBunnyConnection : public Ref, public Tickable {
public:
    static constexpr double kTearDistance = 95;

    ~TentacleBunnyConnection() override;

    // Pins the tentacle's tip to the bunny's limb of that name. A missing limb (or tentacle tip) is
    // logged and gives a connection that holds nothing.
    static RefPtr<TentacleBunnyConnection> initWithTentacle(InertiaTentacleRepresentation* tentacle,
                                                            RagdollBunny* bunny, const std::string& limbName);

    void tick(float dt) override;
    void onRemoveInWorld(GameRunner* world) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    InertiaTentacleRepresentation* tentacle() const;
    RagdollBunny* bunny() const;
    cpConstraint* joint() const { return joint_; }
    bool limbCutted() const { return limbCutted_; }
    void setLimbCutted(bool c) { limbCutted_ = c; }
    RagdollLimb* limb() const { return limb_.get(); }

private:
    WeakRef<InertiaTentacleRepresentation> tentacle_;
    WeakRef<RagdollBunny> bunny_;
    cpConstraint* joint_ = nullptr;
    bool limbCutted_ = false;
    RagdollLimbRef limb_;
};
