#pragma once
// The goal bunny of a level's normal or secret exit (collision type 800, group 902). The least the
// level loader needs: the bunnies subsystem ends the level when the creature reaches it.
#include <string>

#include "physics/SimpleConstruct.h"

class Bunny : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 800;

    Bunny(cpBody* body, const std::vector<cpShape*>& shapes, bool isSecret, std::string level)
        : SimpleConstruct(kCollisionType, body, shapes, nullptr), isSecret_(isSecret), level_(std::move(level)) {
        setCollisionGroup(902);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<Bunny> initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, bool isSecret, const std::string& level) {
        return makeRef<Bunny>(body, shapes, isSecret, level);
    }
    bool isSecret() const { return isSecret_; }
    const std::string& level() const { return level_; }

private:
    bool isSecret_;
    std::string level_;
};
