/*
 * Drives the player body and its recording of frames. During fresh play, recordStep or
 * recordWaitStep appends one saved state per step. During replay, advanceReplay reads savedStates_
 * back frame by frame. Rerecording replays a lead-in and then hands control back. returnToState
 * ends replay: it trims the recording after frame n and restores the body from that state.
 * applyGravity runs each step: it either pulls down or adds the remaining jump push, then caps the
 * velocity per axis.
 */
#include "enemies/BunnyControls.h"

#include <algorithm>
#include <cmath>

#include "core/SimulationTimer.h"

namespace {
constexpr float kGravity = 718;
constexpr float kJumpPush = 35;
constexpr double kMaxSpeedX = 180;
constexpr double kMaxSpeedXFast = 278;
constexpr double kMaxSpeedY = 600;

// Caps the magnitude but keeps the sign: limited(-250, 180) gives -180, and limited(100, 180)
// gives 100.
double limited(double v, double limit) { return std::fabs(v) > limit ? std::copysign(limit, v) : v; }
}  // namespace

BunnyControls::BunnyControls() : SimpleConstruct(kCollisionType, 16.0f) {
    // Space gravity is off because applyGravity adds its own pull each step.
    setAffectedByGravity(false);
    postInit();
}

RefPtr<BunnyControls> BunnyControls::init() {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->jumpReleasedSinceLastJump_ = true;
    // Room for 2400 steps is reserved up front, so appending recorded states rarely reallocates.
    c->savedStates_.reserve(2400);
    c->wantsCamera_ = true;
    return c;
}

RefPtr<BunnyControls> BunnyControls::initReplayWithSavedStates(const States& states) {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->savedStates_ = states;
    c->isOnReplay_ = true;
    // A value of -1 fails advanceReplay's "at least 1" test, so its countdown never reaches zero
    // and a plain replay never hands control back.
    c->nFramesToWaitBeforeControls_ = -1;
    return c;
}

RefPtr<BunnyControls> BunnyControls::initRerecordWithSavedStates(const States& states, int ndx) {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->savedStates_ = states;
    c->wantsCamera_ = true;
    c->jumpReleasedSinceLastJump_ = true;
    c->isOnReplay_ = true;
    ndx = std::max(ndx, 0);
    // With at least kRerecordLeadIn frames before ndx, replay starts that many frames earlier and
    // control returns when the countdown ends. If the lead-in were 60, ndx 100 starts at frame 40
    // and returns control after 60 advances, at frame 100.
    if (ndx < kRerecordLeadIn) {
        c->currentFrame_ = ndx;
        c->nFramesToWaitBeforeControls_ = 0;
        // At frame 0, control is taken back at once and the recording is cut to its first state.
        if (ndx == 0) c->returnToState(0);
    } else {
        c->nFramesToWaitBeforeControls_ = kRerecordLeadIn;
        c->currentFrame_ = ndx - kRerecordLeadIn;
    }
    // Puts the body at the chosen frame's stored position and velocity.
    c->placeAtCurrentFrame();
    return c;
}

void BunnyControls::placeAtCurrentFrame() {
    if (savedStates_.empty()) return;
    // Clamping keeps a frame index past either end of the recording inside it.
    currentFrame_ = std::clamp(currentFrame_, 0, int(savedStates_.size()) - 1);
    const SavedBunnyState* s = savedStates_[size_t(currentFrame_)].get();
    cpBodySetPosition(body(), s->pos());
    cpBodySetVelocity(body(), s->v());
}

void BunnyControls::returnToState(int n) {
    isOnReplay_ = false;
    if (!savedStates_.empty()) {
        n = std::clamp(n, 0, int(savedStates_.size()) - 1);
        // Everything recorded after frame n is discarded, so later recordStep calls continue from
        // n. The kept last state is then reset with these controls.
        savedStates_.resize(size_t(n) + 1);
        savedStates_.back()->reset(this);
    }
    // Runs even with an empty recording, so the body gets this step's gravity or jump push either
    // way.
    applyGravity();
}

SavedBunnyState* BunnyControls::advanceReplay() {
    if (savedStates_.empty()) return nullptr;
    // Outside replay, the newest recorded state is returned without advancing.
    if (!isOnReplay_) return savedStates_.back().get();
    currentFrame_ = std::clamp(currentFrame_, 0, int(savedStates_.size()) - 1);
    SavedBunnyState* state = savedStates_[size_t(currentFrame_)].get();
    // A wait frame whose flag is not yet in receivedFlags_ holds replay on this frame until the
    // flag arrives. A wait frame without a flag passes through.
    if (state->movementState() == WaitStarted && state->isWaitState()) {
        const auto& flag = static_cast<SavedWaitState*>(state)->waitFlag();
        if (flag && !receivedFlags_.count(*flag)) return state;
    }
    // Stays on the last frame rather than running off the end.
    if (currentFrame_ < int(savedStates_.size()) - 1) ++currentFrame_;
    // Counts down only while positive. On reaching zero, replay ends at the frame just advanced
    // to.
    if (nFramesToWaitBeforeControls_ >= 1 && --nFramesToWaitBeforeControls_ == 0) returnToState(currentFrame_);
    return state;
}

void BunnyControls::applyGravity(bool runFast) {
    const cpFloat mass = cpBodyGetMass(body());
    // A negative jumpTimer_ means no jump push is running: a downward force of kGravity times mass
    // gives an acceleration of kGravity.
    if (jumpTimer_ < 0) {
        cpBodyApplyForceAtLocalPoint(body(), cpv(0, -kGravity * mass), cpvzero);
    } else {
        // During a jump the push fades with the timer. At jumpTimer_ equal to kJumpDuration it
        // adds 35 to the vertical velocity; at half the duration it adds 17.5.
        cpBodySetVelocity(body(), cpvadd(cpBodyGetVelocity(body()), cpv(0, kJumpPush * jumpTimer_ / kJumpDuration)));
    }
    const cpVect v = cpBodyGetVelocity(body());
    // Each axis is capped separately: x at 180, or 278 when running fast, and y at 600 either way.
    cpBodySetVelocity(body(), cpv(limited(v.x, runFast ? kMaxSpeedXFast : kMaxSpeedX), limited(v.y, kMaxSpeedY)));
}

void BunnyControls::jump(cpVect velocity) {
    // One jump per press: jumpReleasedSinceLastJump_ must be true again before another jump can
    // start.
    if (!jumpReleasedSinceLastJump_) return;
    jumpReleasedSinceLastJump_ = false;
    currentState_ = Jumping;
    jumpTimer_ = kJumpDuration;
    cpVect v = cpBodyGetVelocity(body());
    // A falling body loses its downward speed first, so the fall does not eat into the jump
    // velocity.
    if (v.y < 0) v.y = 0;
    cpBodySetVelocity(body(), cpvadd(v, velocity));
}

void BunnyControls::recordStep() { savedStates_.push_back(SavedBunnyState::initWithControls(this)); }

void BunnyControls::recordWaitStep(std::optional<std::string> flag) {
    savedStates_.push_back(SavedWaitState::initWithControls(this, std::move(flag)));
}
