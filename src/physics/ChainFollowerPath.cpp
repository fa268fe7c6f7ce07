/*
 * Moves a construct along a chain. onLevelStarted finds the chain by its ID and applies the
 * level's speed factor. Each nextPos then moves the distance by dt × chain speed × (speedFraction
 * + 1), wraps it into 0..chainLength and reads the chain's position and direction there. nextRot,
 * currentVelocity and angularV all build on that last stored position and direction. Without a
 * chain they give zero, or only the extra spin.
 */
#include "physics/ChainFollowerPath.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "physics/Chain2.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"
#include "render/ParallaxBatchNode.h"

ChainFollowerPath::ChainFollowerPath(const std::string& chainID, bool rotate, bool swapSide, cpVect initialRot)
    : chainID_(chainID), rotateWithChain_(rotate), swappedSide_(swapSide) {
    (void)initialRot;
}

Chain2* ChainFollowerPath::parentChain() const { return parentChain_.get(); }
void ChainFollowerPath::setParentChain(Chain2* chain) { parentChain_ = chain; }
PhysConstructBase* ChainFollowerPath::construct() const { return construct_.get(); }
void ChainFollowerPath::setConstruct(PhysConstructBase* construct) { construct_ = construct; }

void ChainFollowerPath::onLevelStarted(GameRunner* world) {
    // A chain already set through setParentChain is kept, so the ID lookup only runs for followers
    // that have none yet.
    if (parentChain_.get() || !world) return;
    parentChain_ = dynamic_cast<Chain2*>(world->findConstructWithID(chainID_));
    if (!parentChain_.get()) {
        zlog::warn("ChainFollowerPath: no chain named \"{}\"; the follower stands still", chainID_);
    }
    // speedFraction_ keeps its default of 1 unless setSpeed gave a target speed before the level
    // started.
    if (targetSpeed_) speedFraction_ = *targetSpeed_;
}

float ChainFollowerPath::calculateLength() {
    Chain2* chain = parentChain_.get();
    return chain ? chain->chainLength() : 0.0f;
}

cpVect ChainFollowerPath::startPos() {
    Chain2* chain = parentChain_.get();
    std::optional<PosAndRot> start = chain ? chain->posAndRotAtOffset(0) : std::nullopt;
    return start ? start->pos() : cpvzero;
}

cpVect ChainFollowerPath::nextPos(float dt) {
    timePassed_ += dt;
    Chain2* chain = parentChain_.get();
    if (!chain) return currentPos();
    // Example: dt 0.5, speedFraction 1 and chain speed 100 move it 0.5 × 2 × 100 = 100 along the
    // chain; a negative chain speed moves it backwards.
    posOnChain_ = static_cast<float>(static_cast<double>(posOnChain_) + static_cast<double>(dt) *
                                                                             (static_cast<double>(speedFraction_) + 1) *
                                                                             chain->chainSpeed());
    const float L = chain->chainLength();
    bool wrapped = false;
    // Example: with L = 1000, a distance of -30 becomes 970 and one of 1010 becomes 10.
    if (posOnChain_ < 0) {
        posOnChain_ = L + posOnChain_;
        wrapped = true;
    } else if (posOnChain_ >= L) {
        posOnChain_ = posOnChain_ - L;
        wrapped = true;
    }
    // On a chain that is not a loop, wrapping jumps from one end to the other, so a creature
    // standing on this construct is told it was warped.
    if (wrapped && !chain->isLoop()) {
        PhysConstructBase* c = construct_.get();
        GameRunner* world = GameRunner::instance();
        if (c && c->zentConnectedToConstruct() && world)
            if (Zent2* zent = world->theZent()) zent->onConnectedWarped();
    }
    // When the chain has no parts, posAndRot_ keeps its previous value and the follower stays
    // where it was.
    if (std::optional<PosAndRot> pr = chain->posAndRotAtOffset(posOnChain_)) {
        posAndRot_ = pr;
        if (const int32_t z = chain->zIndex(); z != 0) {
            const CCPoint o = ParallaxBatchNode::offsetForZ(z);
            posAndRot_->setPos(cpvadd(posAndRot_->pos(), cpv(o.x, o.y)));
        }
    }
    return currentPos();
}

float ChainFollowerPath::rotationAngle() const {
    if (!posAndRot_) return 0;
    const cpVect r = posAndRot_->rot();
    return static_cast<float>(std::atan2(r.y, r.x));
}

float ChainFollowerPath::nextRot(float dt) {
    (void)dt;
    const float spin = timePassed_ * rotationSpeed_;
    if (!rotateWithChain_) return spin;
    float a = rotationAngle();
    if (swappedSide_) a = static_cast<float>(a + M_PI);
    return a + spin;
}

float ChainFollowerPath::currentAngle() { return rotationAngle() + timePassed_ * rotationSpeed_; }

cpVect ChainFollowerPath::currentVelocity() {
    Chain2* chain = parentChain_.get();
    if (!chain || !posAndRot_) return cpvzero;
    // This velocity lies along the chain direction and is scaled by the same (speedFraction + 1)
    // factor that nextPos uses.
    return cpvmult(posAndRot_->rot(), static_cast<double>(chain->chainSpeed()) * (speedFraction_ + 1));
}

float ChainFollowerPath::angularV() {
    float w = rotationSpeed_;
    Chain2* chain = parentChain_.get();
    if (rotateWithChain_ && chain) w += chain->angularVAtOffset(posOnChain_) * (speedFraction_ + 1);
    return w;
}
