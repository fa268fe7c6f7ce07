#pragma once
// A set of feast legs working on one thing together. The plain team is finished at once and does
// nothing when it ends; the ripping team (RippingTentacleTeam) is the one the feast uses.
#include <algorithm>
#include <vector>

#include "creature/TentacleActionWrapper.h"
#include "platform/Ref.h"

class TentacleTeam : public Ref {
public:
    // Whether the team is finished.
    virtual bool tick(float dt) {
        (void)dt;
        return true;
    }
    virtual void alterTentaclesAfterTeamFinished() {}
    void onTentacleDisconnected(TentacleActionWrapper* w) {
        tentaclesInTeam_.erase(std::remove(tentaclesInTeam_.begin(), tentaclesInTeam_.end(), RefPtr<TentacleActionWrapper>(w)),
                               tentaclesInTeam_.end());
    }
    // The members in the order they joined (each once).
    const std::vector<RefPtr<TentacleActionWrapper>>& tentaclesInTeam() const { return tentaclesInTeam_; }

protected:
    void addMember(TentacleActionWrapper* w) {
        if (std::find(tentaclesInTeam_.begin(), tentaclesInTeam_.end(), RefPtr<TentacleActionWrapper>(w)) ==
            tentaclesInTeam_.end())
            tentaclesInTeam_.emplace_back(w);
    }
    std::vector<RefPtr<TentacleActionWrapper>> tentaclesInTeam_;
};
