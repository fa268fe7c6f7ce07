/*
 * Birds are collected in a chain. A touch collects an armed bird and queues spawnNew for when the
 * world is safe. spawnNew gathers every bird spawn position, picks one with nextSpawnPosition, and
 * builds and adds the next bird through initWithSpawnLocation. tick re-arms a bird that was made
 * on its predecessor's spot once nothing overlaps it. Spawn positions are shapeless rogue bodies
 * placed at a point.
 */
#include "goals/Bird.h"

#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/SelectorCommand.h"
#include "goals/GoalSettingsBase.h"
#include "goals/HUDNCollectedBirds.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// Body type given to the overlap query in tick, so only bodies of this type keep a bird disarmed.
constexpr uint64_t kZentBodyType = 703;

cpBody* anchorBodyAt(cpVect at) {
    cpBody* b = PhysicsBody::newRogueBody();
    cpBodySetPosition(b, at);
    return b;
}

}  // namespace

// ---- BirdSpawnPosition ----

BirdSpawnPosition::BirdSpawnPosition(cpVect at) : SimpleConstruct(kCollisionType, anchorBodyAt(at), {}, nullptr) {
    postInit();
}

// ---- Bird ----

RefPtr<Bird> Bird::initWithSpawnLocation(BirdSpawnPosition* spawn) {
    if (!spawn) {
        zlog::error("Bird: no spawn position to make a bird at");
        return nullptr;
    }
    auto bird = makeRef<Bird>();
    bird->initStar(spawn->pos());
    // Held weakly; spawnNew compares it with the chosen position to tell whether the new bird sits
    // where this one was.
    bird->spawnPoint_ = spawn;
    bird->setColor(kBird);
    GameRunner* world = GameRunner::instance();
    if (auto* goals = world ? dynamic_cast<GoalSettingsBase*>(world->currentGoal()) : nullptr) {
        for (SingleGoal* g : {goals->bronzeGoal(), goals->silverGoal(), goals->goldGoal()})
            if (auto* birds = dynamic_cast<BirdGoal*>(g)) bird->addDelegate(birds);
    }
    if (HUDNCollectedBirds* counter = HUDNCollectedBirds::instance()) bird->addDelegate(counter);
    return bird;
}

void Bird::handleCOllisionWithZent(Zent2* zent, cpVect) {
    // Only a bird that was collected now makes the next one: a touch the star ignored (the creature is
    // dying, or a second contact in the same step) leaves the level with this one bird.
    if (!armed_ || !collect(zent)) return;
    // Deferred rather than spawned inside the collision callback, so the world is not changed
    // mid-step.
    if (GameRunner* world = GameRunner::instance())
        world->runWhenSafe(SelectorCommand::selectorCommandWithDelegate(this, &Bird::spawnNew));
}

BirdSpawnPosition* Bird::nextSpawnPosition(const std::vector<BirdSpawnPosition*>& list, BirdSpawnPosition* own,
                                           int32_t draw) {
    const int32_t n = static_cast<int32_t>(list.size());
    if (n == 0) return nullptr;
    // Out-of-range draws are clamped. For example, with n = 3 and draw = 2, where list[2] is the
    // bird's own spot, i is 2, the last index, so list[1] is returned.
    const int32_t i = draw < 0 ? 0 : draw >= n ? n - 1 : draw;
    if (list[i] != own || n == 1) return list[i];
    return i == n - 1 ? list[i - 1] : list[i + 1];
}

void Bird::spawnNew() {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    std::vector<BirdSpawnPosition*> list;
    for (const RefPtr<PhysConstruct>& c : world->constructsOfType(BirdSpawnPosition::kCollisionType))
        if (auto* spawn = dynamic_cast<BirdSpawnPosition*>(c.get())) list.push_back(spawn);
    if (list.empty()) {
        zlog::warn("Bird: the level has no bird spawn position; no next bird");
        return;
    }
    const int32_t draw = GameRunner::safeRandomNdx(static_cast<int32_t>(list.size()) - 1);
    BirdSpawnPosition* at = nextSpawnPosition(list, spawnPoint(), draw);
    RefPtr<Bird> next = initWithSpawnLocation(at);
    if (!next) return;
    // Reached only when the level has one spawn position; tick arms this bird after the creature
    // leaves.
    if (at == spawnPoint()) next->armed_ = false;
    world->spawnPhysConstruct(next.get());
}

void Bird::tick(float dt, GameRunner* world, bool parentStationary) {
    Star::tick(dt, world, parentStationary);
    // Skips the query for armed birds and for shapes not yet in a space.
    if (armed_ || !world || !shape() || !cpShapeGetSpace(shape())) return;
    RefPtr<QueryResult> touching = world->findEntitiesWithShape(shape(), GameRunner::kQuerySide, kZentBodyType);
    // A null result counts as no overlap.
    armed_ = !touching || touching->result.empty();
}
