// The rope: a leg thrown to an edge and held by two slide joints, pulled in while the player holds,
// dropped by a jump, a new throw, a grip, death, or an anchor that jumps away. A throw that finds no
// edge swings a leg out as an attack that comes back when its timer runs out.
#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "creature/Zent2Layer.h"
#include "creature/ZentSingleEye.h"
#include "effects/OnGrabParticles.h"
#include "level/Edge.h"
#include "physics/PhysConstruct.h"

namespace {

// How far a missed throw reaches.
constexpr double kMissedThrowReach = 150;
// A rope grip that moves further than this in one step is dropped.
constexpr float kWarpDistance = 10.0f;

}  // namespace

void Zent2::ninjaRopeAt(cpVect point, Edge* edge) {
    if (currentState_ > kStateEating) return;
    releaseNinjaRopes();
    // A standing creature jumps instead of throwing.
    if (!connectedTentacles_.empty() || !ropeTentacles_.empty()) return;
    PhysConstruct* c = edge ? edge->construct() : nullptr;
    cpBody* body = c ? c->body() : nullptr;
    if (!body || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
    const cpVect normal = edge->normal();
    if (!connectRopeTentacleAt(point, body, normal)) return;
    c->onRope(this, ropeTentacles_.front().get());
    OnGrabParticles::particlesOnCrabAt(point, pos(), normal);
    playGroup("ZENT_TENTACLE_SHOOT");
}

bool Zent2::connectRopeTentacleAt(cpVect point, cpBody* body, cpVect surfaceNormal) {
    RefPtr<Tentacle4> leg(findTentacleForAttackingTowards(point));
    if (!leg) return false;
    leg->formRopeAt(point, body, surfaceNormal);
    ropeTentacles_.push_back(leg);
    hasDoubleJumped_ = false;
    return true;
}

Tentacle4* Zent2::findTentacleForAttackingTowards(cpVect point) {
    const size_t f = freeTentacles_.size(), c = connectedTentacles_.size(), a = attackingTentacles_.size();
    // The last free leg of a creature standing on one leg stays.
    if (f >= 1 && (c > 1 || f != 1 || currentState_ == kStateEating)) {
        Tentacle4* leg = closestTentacleTo(point, freeTentacles_);
        if (!leg) return nullptr;
        RefPtr<Tentacle4> keep(leg);
        freeTentacles_.erase(std::find(freeTentacles_.begin(), freeTentacles_.end(), keep));
        return leg;
    }
    if (a >= 1) {
        RefPtr<Tentacle4> leg = attackingTentacles_.front();
        attackingTentacles_.erase(attackingTentacles_.begin());
        leg->letGo();
        // The caller keeps the leg in one of its lists; the creature still holds it in allTentacles.
        return leg.get();
    }
    return nullptr;
}

Tentacle4* Zent2::closestTentacleTo(cpVect point, const std::vector<RefPtr<Tentacle4>>& legs) {
    Tentacle4* best = nullptr;
    double bestDistance = 0;
    for (const auto& leg : legs) {
        if (!leg->isLong()) continue;
        const double d = cpvdistsq(leg->tentacleStartPosition(), point);
        if (!best || d < bestDistance) {
            best = leg.get();
            bestDistance = d;
        }
    }
    return best;
}

void Zent2::failNinjaRopeTowards(cpVect point) {
    if (currentState_ > kStateEating) return;
    const cpVect at = pos();
    const cpVect d = cpvsub(point, at);
    const double l = cpvlength(d);
    const cpVect target = l > 0 && std::isfinite(l) ? cpvadd(at, cpvmult(d, kMissedThrowReach / l))
                                                    : cpvadd(at, cpv(kMissedThrowReach, 0));
    if (Tentacle4* leg = findTentacleForAttackingTowards(target)) {
        RefPtr<Tentacle4> keep(leg);
        leg->swingRopeAt(target, false);
        attackingTentacles_.push_back(keep);
    }
    playGroup("ZENT_TENTACLE_SHOOT");
    if (Zent2Layer* layer = Zent2Layer::instance()) layer->flashRopeReachCircle();
}

void Zent2::shorten() {
    if (ropeTentacles_.empty()) return;
    isPulling_ = true;
    ropeTentacles_.front()->shorten();
    if (Zent2Layer* layer = Zent2Layer::instance()) layer->onPull();
    if (eyes_) eyes_->onShorten();
}

void Zent2::releaseNinjaRopes() {
    for (RefPtr<Tentacle4> leg : std::vector<RefPtr<Tentacle4>>(ropeTentacles_)) {
        Edge* e = leg->edge();
        if (PhysConstruct* c = e ? e->construct() : nullptr) c->onRopeDisconnected(this, leg.get());
        leg->letGo();
        if (std::find(freeTentacles_.begin(), freeTentacles_.end(), leg) == freeTentacles_.end())
            freeTentacles_.push_back(leg);
    }
    ropeTentacles_.clear();
}

void Zent2::releaseRopeIfWarped() {
    if (currentState_ == kStateEating || ropeTentacles_.empty()) return;
    if (hasPrevRopePos_) {
        const cpVect g = ropeTentacles_.front()->grabPosition();
        const float moved = static_cast<float>(cpvdist(g, prevRopePos_));
        // A grip that is no longer a number has warped as surely as one that jumped.
        if (!(moved <= kWarpDistance)) {
            releaseNinjaRopes();
            hasPrevRopePos_ = false;
        }
    }
    if (!ropeTentacles_.empty()) {
        prevRopePos_ = ropeTentacles_.front()->grabPosition();
        hasPrevRopePos_ = true;
    }
}

void Zent2::ropeOnConnectionWorkaround() {
    if (!ropeTentacles_.empty() && body_) velocityBeforeCollision_ = cpBodyGetVelocity(body_);
}
