/*
 * At level start, turns a list of construct names into their movement paths and spaces those
 * constructs evenly along one length. Both classes share followerPaths, which resolves each name
 * in the world and skips, with a log line, any that is not a construct with a path.
 * ChainFollowerSpawner keeps only chain paths and gives each an offset length. PathFollowerSpawner
 * sets every path to respawn from its start and not to be cyclic, then advances each one by the
 * time it needs to reach its share of the length.
 */
#include "physics/PathFollowerSpawner.h"

#include "core/GameRunner.h"
#include "physics/ChainFollowerPath.h"
#include "physics/MovePath.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"

ChainFollowerSpawner::ChainFollowerSpawner(std::vector<std::string> followerIds, float initialOffset)
    : chainFollowers_(std::move(followerIds)), offset_(initialOffset) {}

RefPtr<ChainFollowerSpawner> ChainFollowerSpawner::initWithFollowerIds(std::vector<std::string> followerIds,
                                                                       float initialOffset) {
    return makeRef<ChainFollowerSpawner>(std::move(followerIds), initialOffset);
}

RefPtr<PathFollowerSpawner> PathFollowerSpawner::initWithFollowerIds(std::vector<std::string> followerIds,
                                                                     float initialOffset) {
    return makeRef<PathFollowerSpawner>(std::move(followerIds), initialOffset);
}

std::vector<MovePath*> ChainFollowerSpawner::followerPaths(GameRunner* world) const {
    std::vector<MovePath*> paths;
    // Without a world there are no paths, so both onLevelStarted methods return at once.
    if (!world) return paths;
    for (const std::string& name : chainFollowers_) {
        // A name that finds nothing, or finds something that is not a PhysConstructBase, gives
        // null here and is skipped below.
        auto* construct = dynamic_cast<PhysConstructBase*>(world->findConstructWithID(name));
        MovePath* path = construct ? construct->path() : nullptr;
        if (!path) {
            zlog::error("follower spawner: \"{}\" is not a construct with a movement path; skipped", name);
            continue;
        }
        paths.push_back(path);
    }
    return paths;
}

void ChainFollowerSpawner::onLevelStarted(GameRunner* world) {
    std::vector<ChainFollowerPath*> paths;
    for (MovePath* p : followerPaths(world)) {
        if (auto* c = dynamic_cast<ChainFollowerPath*>(p)) {
            paths.push_back(c);
        } else {
            zlog::error("chain follower spawner: a follower does not ride a chain; skipped");
        }
    }
    if (paths.empty()) return;
    // A chain follower's length is its chain's.
    const float L = paths.back()->calculateLength();
    // Example: L = 12 with 3 followers and offset 1 gives offsets 1, 5 and 9.
    const float step = L / static_cast<float>(paths.size());
    float c = offset_;
    for (ChainFollowerPath* p : paths) {
        p->setOffsetLength(c);
        c = c + step;
        // Wraps past the end once: with L = 12 and offset 10, three followers get 10, then 14 - 12
        // = 2, then 6.
        if (c > L) c = c - L;
    }
}

void PathFollowerSpawner::onLevelStarted(GameRunner* world) {
    std::vector<MovePath*> paths = followerPaths(world);
    if (paths.empty()) return;
    // The first path's length sets the spacing for all of the followers.
    const float L = paths.front()->calculateLength();
    for (MovePath* p : paths) {
        // These flags are set on every follower before any of them is advanced.
        p->setRespawnFromStart(true);
        p->setIsCyclic(false);
    }
    const float step = L / static_cast<float>(paths.size());
    float c = offset();
    for (MovePath* p : paths) {
        // Advanced by the time it needs to cover c; a path without speed cannot get there.
        if (p->speed() > 0) {
            // Example: c = 6 at speed 4 advances the path by 1.5 time units. A speed of zero or
            // less leaves it where it is, and that is logged unless c is 0.
            p->nextPos(c / p->speed());
        } else if (c != 0) {
            zlog::error("path follower spawner: a follower without speed stays at the start of its path");
        }
        c = c + step;
    }
}
