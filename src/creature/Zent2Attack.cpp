// Legs thrown out by a missed rope come back when their time is up; enemies kill on touch; a caught
// bunny starts the eating: the creature goes limp and hands most of its free legs to the feast.
#include <algorithm>
#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "bunnies/ExplodingBunny.h"
#include "physics/PhysConstruct.h"

void Zent2::updateAttackingTentacles(float dt) {
    std::vector<RefPtr<Tentacle4>> back;
    for (const auto& leg : attackingTentacles_) {
        leg->setAttackTimer(leg->attackTimer() - dt);
        if (leg->attackTimer() < 0) back.push_back(leg);
    }
    for (const auto& leg : back) {
        leg->letGo();
        moveLeg(attackingTentacles_, freeTentacles_, leg.get());
    }
}

void Zent2::releaseAttackingTentacles() {
    for (RefPtr<Tentacle4> leg : std::vector<RefPtr<Tentacle4>>(attackingTentacles_)) {
        leg->letGo();
        moveLeg(attackingTentacles_, freeTentacles_, leg.get());
    }
    attackingTentacles_.clear();
}

void Zent2::handleCollisionWithEnemy(PhysConstruct* enemy, cpVect normal) {
    (void)normal;
    takeDamage(100, false, enemy ? enemy->pos() : pos(), kDeathByEnemy);
}

void Zent2::startEating(ExplodingBunny* bunny) {
    if (!bunny) return;
    deathPos_ = bunny->initialPosition();
    if (currentState_ != kStateEating && currentState_ != kStateDead) {
        EventSystem::fire("EATING_STARTED", this);
        playGroup("ZENT_GRABS_BUNNY");
        bunny->onGrabbed();
        currentState_ = kStateEating;
        grabbedBunny_ = bunny;
        ragdollify();
    }
    if (currentState_ == kStateDead) return;
    // With a rope every free leg eats; without one the first free leg and the first long leg after it
    // stay free.
    std::vector<RefPtr<Tentacle4>> eating;
    const bool roped = !ropeTentacles_.empty();
    bool firstKept = false, longKept = false;
    for (const auto& leg : freeTentacles_) {
        if (!roped && !firstKept) {
            firstKept = true;
            continue;
        }
        if (!roped && !longKept && leg->isLong()) {
            longKept = true;
            continue;
        }
        eating.push_back(leg);
    }
    for (const auto& leg : eating) {
        eatingTentacles_.push_back(leg);
        freeTentacles_.erase(std::find(freeTentacles_.begin(), freeTentacles_.end(), leg));
    }
    if (eatTentacleOrganizer_) eatTentacleOrganizer_->postWithTentacles(eatingTentacles_, bunny, this);
    if (eyes_) eyes_->onEatingStarted();
}

void Zent2::startFeast() {
    isFeasting_ = true;
    playGroup("ZENT_EAT_STARTED");
    if (eyes_) eyes_->onFeastStarted();
    if (ExplodingBunny* bunny = grabbedBunny_.get()) bunny->onFeastStarted();
}

void Zent2::spawnWiggleTentacle(ExplodingBunny* bunny) {
    const float angle = GameRunner::safeRandom() * static_cast<float>(2 * M_PI);
    RefPtr<Tentacle4> leg = Tentacle4::initWithZent(this, angle, static_cast<int32_t>(allTentacles_.size()));
    leg->postInit();
    leg->onEatingStarted(bunny);
    allTentacles_.push_back(leg);
}
