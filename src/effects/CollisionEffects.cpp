/*
 * Turns collision reports into sounds and slime droplets. onCollisionAt filters each report by
 * speed and kind and reacts at once. tick runs down the big-hit cooldown, serves any pending
 * collisions (crowded ones merge into a single big hit) and ticks the sound source. One object is
 * recorded in a file-level pointer for instance(), and a second reference keeps it alive when it
 * was made on demand or set.
 */
#include "effects/CollisionEffects.h"

#include <algorithm>
#include <cmath>

#include "audio/ZetSoundSource.h"
#include "effects/SlimeParticles.h"

namespace {

constexpr const char* kBigSlime = "SLIME_BIG_COLLISION";
constexpr const char* kSmallSlime = "SLIME_SMALL_COLLISION";

// The recorded object (not kept: cleared when it goes) and the one kept by setInstance or made on
// demand.
CollisionEffects* gRecorded = nullptr;
// A function-local static, so the kept object is made on first use and lives until it is replaced
// or cleared.
RefPtr<CollisionEffects>& keptInstance() {
    static RefPtr<CollisionEffects> kept;
    return kept;
}

}  // namespace

RefPtr<CollisionData> CollisionData::dataAt(cpVect point, cpVect normal, cpVect relSpeed, int32_t color) {
    auto d = makeRef<CollisionData>();
    d->collisionPoint_ = point;
    d->collisionNormal_ = normal;
    d->collisionSpeed_ = relSpeed;
    d->slimeColor_ = color;
    return d;
}

const std::vector<std::string>& CollisionEffects::soundGroups() {
    static const std::vector<std::string> groups = {kBigSlime, kSmallSlime, "GROUND_COLLISION_ZENT_PART",
                                                    "GROUND_COLLISION_BUNNY_PART",
                                                    "GROUND_COLLISION_METAL_BUNNY_PART"};
    return groups;
}

CollisionEffects::CollisionEffects() : soundSource_(makeRef<ZetSoundSource>()) {
    for (const std::string& g : soundGroups()) soundSource_->initGroupOfDataName(g);
    // The object that instance() makes on demand records itself here, during its construction.
    gRecorded = this;
}

CollisionEffects::~CollisionEffects() {
    // Clears the record only if it still points here, so a replaced object dying does not forget
    // its successor.
    if (gRecorded == this) gRecorded = nullptr;
}

CollisionEffects* CollisionEffects::instance() {
    if (!gRecorded) keptInstance() = makeRef<CollisionEffects>();
    return gRecorded;
}

void CollisionEffects::setInstance(RefPtr<CollisionEffects> effects) {
    // Recorded before the old kept object is released, so that object's destructor sees a
    // different record and leaves the new one in place.
    gRecorded = effects.get();
    keptInstance() = std::move(effects);
}

const std::string& CollisionEffects::uniqueName() const {
    static const std::string name = "COLLISIONS_EFFECTS_INSTANCE";
    return name;
}

void CollisionEffects::play(const std::string& group) {
    if (soundSource_) soundSource_->playOnceFromGroup(group);
}

void CollisionEffects::onCollisionAt(cpVect point, cpVect normal, cpVect relativeSpeed, bool bigObject,
                                     int32_t collisionType, const std::string& colliderSubType, int32_t slimeColor) {
    const double s = cpvlength(relativeSpeed);
    // Also drops reports whose speed is not a number.
    if (!(s >= kMinSpeed)) return;
    if (collisionType == kGroundCollision) {
        // The creature and its tentacles make no ground sound; any other subtype forms the group
        // name, e.g. BUNNY_PART gives GROUND_COLLISION_BUNNY_PART.
        if (colliderSubType == "TENTACLE" || colliderSubType == "ZENT") return;
        if (s > kSoundSpeed) {
            const std::string group = "GROUND_COLLISION_" + colliderSubType;
            // Louder with the impact: 1 at 400, 2 at 700, not capped.
            if (soundSource_) soundSource_->setRelativeGain(float((s - kSoundSpeed) / 300.0), group);
            play(group);
        }
    } else if (collisionType == kSlimeCollision) {
        // A big object during the cooldown falls to the small branch below; a big object off
        // cooldown at speeds of 70 to 100 makes nothing, since the inner check fails and the small
        // branch is skipped.
        if (bigObject && bigCollisionCooldownTimer_ <= 0) {
            if (s > kSoundSpeed) {
                bigCollisionCooldownTimer_ = kBigCollisionCooldown;
                play(kBigSlime);
                shootSlimeParticlesAt(point, normal, relativeSpeed, true, slimeColor);
            }
        } else if (s > kSoundSpeed) {
            play(kSmallSlime);
            shootSlimeParticlesAt(point, normal, relativeSpeed, false, slimeColor);
        }
    }
}

cpVect CollisionEffects::mirroredDirection(cpVect v, cpVect n) {
    const double nn = cpvlengthsq(n);
    // Reflection v - 2(v.n)n/|n|^2: for v = (3, 4) and n = (0, 1) the mirror is (3, -4) and the
    // unit direction (0.6, -0.8).
    const cpVect mirrored = nn > 0 ? cpvsub(v, cpvmult(n, 2.0 * cpvdot(v, n) / nn)) : v;
    const cpVect dir = cpvmult(mirrored, 1.0 / cpvlength(mirrored));
    // A zero mirrored vector divides by zero, and the non-finite parts this gives turn into (0,
    // 0).
    return std::isfinite(dir.x) && std::isfinite(dir.y) ? dir : cpvzero;
}

void CollisionEffects::shootSlimeParticlesAt(cpVect point, cpVect normal, cpVect relativeSpeed, bool isBigCollision,
                                             int32_t slimeColor) {
    const cpVect dir = mirroredDirection(relativeSpeed, normal);
    // An impact at 300 gives droplets of scale 0.5; one at 1200 gives scale 2.
    const float scale = float(cpvlength(relativeSpeed) / kDropletScaleSpeed);
    if (SlimeParticles* droplets = SlimeParticles::instance())
        droplets->shootNParticles(kDropletsPerCollision, point, dir, std::isfinite(scale) ? scale : 0.0f,
                                  isBigCollision, slimeColor);
}

RefPtr<CollisionData> CollisionEffects::groupPendingCollisionData() const {
    const size_t n = pendingCollisions_.size();
    // A group needs more than two members, so two or fewer pending collisions can never form one.
    if (n <= 2) return nullptr;
    std::vector<int> groupOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (groupOf[i] >= 0) continue;
        groupOf[i] = int(i);
        std::vector<size_t> members{i};
        const cpVect start = pendingCollisions_[i]->collisionPoint();
        for (size_t j = 0; j < n; ++j) {
            if (groupOf[j] >= 0) continue;
            // Distance is measured from the group's first member, not chained: points at 0, 20 and
            // 40 along a line do not all join, since 40 is 30 or more from 0.
            if (cpvdist(pendingCollisions_[j]->collisionPoint(), start) < kGroupDistance) {
                groupOf[j] = int(i);
                members.push_back(j);
            }
        }
        // The first group big enough wins and is averaged, e.g. points (0,0), (10,0), (20,0) give
        // (10,0); the colour is taken from the first member.
        if (members.size() > 2) {
            cpVect p = cpvzero, nrm = cpvzero, v = cpvzero;
            for (size_t m : members) {
                p = cpvadd(p, pendingCollisions_[m]->collisionPoint());
                nrm = cpvadd(nrm, pendingCollisions_[m]->collisionNormal());
                v = cpvadd(v, pendingCollisions_[m]->collisionSpeed());
            }
            const double k = 1.0 / double(members.size());
            return CollisionData::dataAt(cpvmult(p, k), cpvmult(nrm, k), cpvmult(v, k),
                                         pendingCollisions_[i]->slimeColor());
        }
    }
    return nullptr;
}

void CollisionEffects::tick(float dt) {
    // Only whether it is still above 0 matters: it stops at 0 rather than running down for the level.
    bigCollisionCooldownTimer_ = std::max(0.0f, bigCollisionCooldownTimer_ - dt);
    // Nothing in the game queues collisions, but the list is served as it would be.
    if (!pendingCollisions_.empty()) {
        // The commands below may not add to the list while it is walked: take it.
        std::vector<RefPtr<CollisionData>> pending;
        // Grouped before the swap, since groupPendingCollisionData reads pendingCollisions_ and
        // would find it empty afterwards.
        RefPtr<CollisionData> group = groupPendingCollisionData();
        pending.swap(pendingCollisions_);
        if (bigCollisionCooldownTimer_ > 0) {
            for (const auto& c : pending) {
                play(kSmallSlime);
                shootSlimeParticlesAt(c->collisionPoint(), c->collisionNormal(), c->collisionSpeed(), false,
                                      c->slimeColor());
            }
        } else if (group) {
            play(kBigSlime);
            shootSlimeParticlesAt(group->collisionPoint(), group->collisionNormal(), group->collisionSpeed(), true,
                                  group->slimeColor());
            bigCollisionCooldownTimer_ = kBigCollisionCooldown;
        } else {
            // Without a group, pending hits only make sounds; no droplets are shot.
            for (size_t i = 0; i < pending.size(); ++i) play(kSmallSlime);
        }
        pending.clear();
    }
    if (soundSource_) soundSource_->tick(dt);
}
