#pragma once
// Spreaders of followers: at level start they spread a group of constructs evenly along the path they
// share. ChainFollowerSpawner spreads chain followers along their chain; PathFollowerSpawner spreads
// constructs on one waypoint path, which it turns into a loop. Both are done once the level started.
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"

class GameRunner;
class MovePath;

class ChainFollowerSpawner : public Ref, public Tickable {
public:
    // The followers' unique names and the distance of the first one.
    ChainFollowerSpawner(std::vector<std::string> followerIds, float initialOffset);
    static RefPtr<ChainFollowerSpawner> initWithFollowerIds(std::vector<std::string> followerIds, float initialOffset);

    void tick(float) override {}
    bool isFinished() override { return true; }
    bool tickInPausedMode() override { return false; }
    void onLevelStarted(GameRunner* world) override;

    const std::vector<std::string>& chainFollowers() const { return chainFollowers_; }
    void setChainFollowers(std::vector<std::string> names) { chainFollowers_ = std::move(names); }
    float offset() const { return offset_; }
    void setOffset(float o) { offset_ = o; }

protected:
    // The movement paths of the named followers, in name order; names without one are skipped.
    std::vector<MovePath*> followerPaths(GameRunner* world) const;

private:
    std::vector<std::string> chainFollowers_;
    float offset_ = 0;
};

class PathFollowerSpawner : public ChainFollowerSpawner {
public:
    using ChainFollowerSpawner::ChainFollowerSpawner;
    static RefPtr<PathFollowerSpawner> initWithFollowerIds(std::vector<std::string> followerIds, float initialOffset);

    void onLevelStarted(GameRunner* world) override;
};
