#pragma once
// An invisible marker (radius 10, no group) that carries an order for the state-machine enemies that
// touch it: a walking roach jumps at one whose command is "jump". It does not hurt the creature.
#include <string>

#include "enemies/FlyingEnemyBase.h"

class ScriptLocation : public FlyingEnemyBase {
public:
    static constexpr int32_t kSubType = Enemy::kScriptLocationSubType;
    static constexpr float kRadius = 10;

    static RefPtr<ScriptLocation> initWithCommand(const std::string& command, cpVect at);

    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return false; }
    bool affectedByGravity() override { return false; }
    void handleCOllisionWithZent(Zent2*, cpVect) override {}
    std::string command() override { return command_; }
    void setCommand(const std::string& c) { command_ = c; }

private:
    std::string command_;
};
