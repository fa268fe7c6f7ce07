#pragma once
// Legs tearing one group of a bunny's joined parts apart: each pulls its part away from the middle of
// the parts the team holds, until the group breaks or fewer than two legs are left.
#include <vector>

#include "creature/TentacleTeam.h"

class PartGroup;

class RippingTentacleTeam : public TentacleTeam {
public:
    static constexpr double kRipForce = 5000000;
    // The seed of the random direction given to a leg that joins a running team.
    static constexpr float kJoinDirectionSeed = 6.2831855f;

    static RefPtr<RippingTentacleTeam> initForPartGroup(PartGroup* group,
                                                        const std::vector<RefPtr<TentacleActionWrapper>>& tentacles);
    // A leg joins the running team, pulling in a random direction.
    void addTentacle(TentacleActionWrapper* w);
    bool tick(float dt) override;
    // Members that are not eating eat when their part's group is edible and hold otherwise.
    void alterTentaclesAfterTeamFinished() override;
    PartGroup* rippedParts() const { return rippedParts_.get(); }

private:
    RefPtr<PartGroup> rippedParts_;
};
