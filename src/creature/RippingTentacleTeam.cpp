/*
 * Coordinates tentacles that tear apart one group of parts. When the team is built, every member
 * is set to rip and pulls with kRipForce away from the middle of the parts the team holds. A leg
 * that joins later pulls in a seeded random direction. tick ends the team once fewer than two
 * members are left or any member's part no longer belongs to the ripped group.
 * alterTentaclesAfterTeamFinished then sets each remaining member to eat or hold.
 */
#include "creature/RippingTentacleTeam.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/EatTentacleOrganizer.h"
#include "bunnies/MultiSpriteConstruct.h"

RefPtr<RippingTentacleTeam> RippingTentacleTeam::initForPartGroup(
    PartGroup* group, const std::vector<RefPtr<TentacleActionWrapper>>& tentacles) {
    auto team = makeRef<RippingTentacleTeam>();
    team->rippedParts_ = group;
    for (const auto& w : tentacles) team->addMember(w.get());
    // Every member pulls its part away from the middle of the parts the team holds.
    cpVect sum = cpvzero;
    int n = 0;
    for (const auto& w : team->tentaclesInTeam_)
        if (MultiSpriteConstruct* p = w->grabbed()) {
            sum = cpvadd(sum, p->pos());
            ++n;
        }
    // With no grabbed parts, the middle falls back to the origin.
    const cpVect c = n > 0 ? cpvmult(sum, 1.0 / n) : cpvzero;
    for (const auto& w : team->tentaclesInTeam_) {
        w->setCurrentAction(TentacleActionWrapper::kActionRip);
        MultiSpriteConstruct* p = w->grabbed();
        const cpVect d = p ? cpvsub(p->pos(), c) : cpvzero;
        const double len = cpvlength(d);
        // Every member gets the same force magnitude, kRipForce, whatever its distance from the
        // middle. Example: a part at middle + (3,4) has length 5, so the force is (3,4)·10⁶, with
        // magnitude 5·10⁶. A part exactly at the middle, or no part at all, pulls straight along
        // +y.
        w->setCurrentForce(len > 0 ? cpvmult(d, kRipForce / len) : cpv(0, kRipForce));
    }
    return team;
}

void RippingTentacleTeam::addTentacle(TentacleActionWrapper* w) {
    if (!w) return;
    addMember(w);
    // A random direction anywhere on the circle, repeatable in replays.
    const double a = GameRunner::safeRandom(kJoinDirectionSeed) * 2 * M_PI;
    // A late joiner pulls as hard as the founding members.
    w->setCurrentForce(cpvmult(cpvforangle(a), kRipForce));
    w->setCurrentAction(TentacleActionWrapper::kActionRip);
}

// Returns true when the team is finished and false while it keeps ripping.
bool RippingTentacleTeam::tick(float dt) {
    (void)dt;
    if (tentaclesInTeam_.size() < 2) return true;
    for (const auto& w : tentaclesInTeam_) {
        MultiSpriteConstruct* p = w->grabbed();
        // A member with no part, or with a part now in another group, means the group has broken
        // apart.
        if (!p || p->parentGroup() != rippedParts_.get()) return true;
    }
    return false;
}

void RippingTentacleTeam::alterTentaclesAfterTeamFinished() {
    for (const auto& w : tentaclesInTeam_) {
        // Members already eating keep their action.
        if (w->currentAction() == TentacleActionWrapper::kActionEat) continue;
        MultiSpriteConstruct* p = w->grabbed();
        // A member whose part is already gone has been freed; it stays disconnected.
        if (!p) continue;
        w->setCurrentAction(EatTentacleOrganizer::edible(p->parentGroup()) ? TentacleActionWrapper::kActionEat
                                                                                : TentacleActionWrapper::kActionHold);
    }
}
