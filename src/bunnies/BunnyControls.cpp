/*
 * Runs a controllable bunny that is either steered by keys or replayed from recorded states. Each
 * controlled tick reads the keys and steps a small state machine (free, standing, jumping, on a
 * wall, waiting). It applies its own gravity and speed caps and appends one saved state. Trigger
 * keys record a flagged wait. On replay, onTick walks the recorded states and passes each one to
 * the Bunny, holding at a flagged wait until the hunt-phase event delivers that flag. A rerecord
 * replays a lead-in, then truncates the run and hands back control. Releasing the save key writes
 * the run under the level's name.
 */
#include "bunnies/BunnyControls.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "core/SimulationTimer.h"
#include "bunnies/Bunny.h"
#include "bunnies/BunnyControlsLoader.h"
#include "input/GestureControllerBase.h"
#include "physics/MetalArea.h"
#include "platform/Log.h"

namespace {
constexpr float kGravity = 718;
constexpr float kJumpPush = 35;
constexpr double kMaxSpeedX = 180;
constexpr double kMaxSpeedXFast = 278;
constexpr double kMaxSpeedY = 600;

constexpr float kWalkForce = 800;
constexpr double kWallJumpSpeed = 200;
constexpr double kWallJumpAngle = 20 * M_PI / 180;
constexpr cpVect kGroundJump = {0, 100};
constexpr float kGroundRadius = 19;
constexpr float kWaitTime = 0.1f;
constexpr uint64_t kMetalType = 25;

// Caps the magnitude and keeps the sign: limited(-250, 180) is -180.
double limited(double v, double limit) { return std::fabs(v) > limit ? std::copysign(limit, v) : v; }

bool keyDown(GestureControllerBase* keys, int index) { return keys && keys->keyDown(index); }
}  // namespace

BunnyControls::BunnyControls() : SimpleConstruct(kCollisionType, 16.0f) {
    // The engine's gravity is off; applyGravity supplies this construct's own.
    setAffectedByGravity(false);
    postInit();
}

RefPtr<BunnyControls> BunnyControls::init() {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->jumpReleasedSinceLastJump_ = true;
    // Only reserves capacity; the run starts empty.
    c->savedStates_.reserve(2400);
    c->wantsCamera_ = true;
    if (GameRunner* world = GameRunner::instance()) world->setFocused(c.get());
    c->listenForHuntPhases();
    return c;
}

RefPtr<BunnyControls> BunnyControls::initReplayWithSavedStates(const States& states) {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->savedStates_ = states;
    c->isOnReplay_ = true;
    // -1 never counts down to zero in advanceReplay, so a plain replay never hands back control.
    c->nFramesToWaitBeforeControls_ = -1;
    c->listenForHuntPhases();
    return c;
}

RefPtr<BunnyControls> BunnyControls::initRerecordWithSavedStates(const States& states, int ndx) {
    RefPtr<BunnyControls> c = makeRef<BunnyControls>();
    c->savedStates_ = states;
    c->wantsCamera_ = true;
    c->jumpReleasedSinceLastJump_ = true;
    c->isOnReplay_ = true;
    ndx = std::max(ndx, 0);
    // With ndx at or past the lead-in, replay starts kRerecordLeadIn frames earlier. Each
    // advanceReplay moves one frame and counts down, so control returns exactly at frame ndx. An
    // ndx of 0 truncates at once.
    if (ndx < kRerecordLeadIn) {
        c->currentFrame_ = ndx;
        c->nFramesToWaitBeforeControls_ = 0;
        if (ndx == 0) c->returnToState(0);
    } else {
        c->nFramesToWaitBeforeControls_ = kRerecordLeadIn;
        c->currentFrame_ = ndx - kRerecordLeadIn;
    }
    c->placeAtCurrentFrame();
    if (GameRunner* world = GameRunner::instance()) world->setFocused(c.get());
    c->listenForHuntPhases();
    return c;
}

void BunnyControls::placeAtCurrentFrame() {
    if (savedStates_.empty()) return;
    // Keeps the frame inside the run, so any index is usable once the run has a state.
    currentFrame_ = std::clamp(currentFrame_, 0, int(savedStates_.size()) - 1);
    const SavedBunnyState* s = savedStates_[size_t(currentFrame_)].get();
    cpBodySetPosition(body(), s->pos());
    cpBodySetVelocity(body(), s->v());
}

void BunnyControls::returnToState(int n) {
    isOnReplay_ = false;
    if (!savedStates_.empty()) {
        n = std::clamp(n, 0, int(savedStates_.size()) - 1);
        // Keeps states 0 to n (n + 1 of them) and lets the last one reset this construct;
        // recording then continues from there.
        savedStates_.resize(size_t(n) + 1);
        savedStates_.back()->reset(this);
    }
    applyGravity();
}

SavedBunnyState* BunnyControls::advanceReplay() {
    if (savedStates_.empty()) return nullptr;
    if (!isOnReplay_) return savedStates_.back().get();
    currentFrame_ = std::clamp(currentFrame_, 0, int(savedStates_.size()) - 1);
    SavedBunnyState* state = savedStates_[size_t(currentFrame_)].get();
    // A wait state with a flag holds replay on the same frame, returning it unchanged, until
    // receiveFlag has seen that flag. A wait with no flag passes straight through.
    if (state->movementState() == WaitStarted && state->isWaitState()) {
        const auto& flag = static_cast<SavedWaitState*>(state)->waitFlag();
        if (flag && !receivedFlags_.count(*flag)) return state;
    }
    // Replay stops on the last frame and keeps returning it.
    if (currentFrame_ < int(savedStates_.size()) - 1) ++currentFrame_;
    // Counts the lead-in down; on reaching zero, recording resumes from the current frame.
    if (nFramesToWaitBeforeControls_ >= 1 && --nFramesToWaitBeforeControls_ == 0) returnToState(currentFrame_);
    return state;
}

void BunnyControls::applyGravity(bool runFast) {
    const cpFloat mass = cpBodyGetMass(body());
    // Outside a jump, a downward force of 718 times the mass is applied. During a jump, an upward
    // nudge of 35 × jumpTimer_ / kJumpDuration is added instead: 35 at the start, fading to 0.
    if (jumpTimer_ < 0) {
        cpBodyApplyForceAtLocalPoint(body(), cpv(0, -kGravity * mass), cpvzero);
    } else {
        cpBodySetVelocity(body(), cpvadd(cpBodyGetVelocity(body()), cpv(0, kJumpPush * jumpTimer_ / kJumpDuration)));
    }
    const cpVect v = cpBodyGetVelocity(body());
    // Caps the horizontal speed at 180, or 278 when running fast, and the vertical speed at 600
    // either way.
    cpBodySetVelocity(body(), cpv(limited(v.x, runFast ? kMaxSpeedXFast : kMaxSpeedX), limited(v.y, kMaxSpeedY)));
}

void BunnyControls::jump(cpVect velocity) {
    // One jump per press: tickWhileControlled sets the flag again only once the jump key is up.
    if (!jumpReleasedSinceLastJump_) return;
    jumpReleasedSinceLastJump_ = false;
    currentState_ = Jumping;
    jumpTimer_ = kJumpDuration;
    cpVect v = cpBodyGetVelocity(body());
    // A downward velocity is cancelled first, so a jump made while falling still gets its full
    // push.
    if (v.y < 0) v.y = 0;
    cpBodySetVelocity(body(), cpvadd(v, velocity));
}

void BunnyControls::recordStep() { savedStates_.push_back(SavedBunnyState::initWithControls(this)); }

void BunnyControls::recordWaitStep(std::optional<std::string> flag) {
    savedStates_.push_back(SavedWaitState::initWithControls(this, std::move(flag)));
}

BunnyControls::~BunnyControls() {
    if (EventSystem* bus = EventSystem::instance()) bus->unregisterListener(this);
}

void BunnyControls::listenForHuntPhases() {
    if (EventSystem* bus = EventSystem::instance()) bus->registerListener(this, kHuntPhaseEvent);
}

void BunnyControls::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName == kHuntPhaseEvent && event.isText()) receiveFlag(event.text());
}

void BunnyControls::tick(float dt, GameRunner* world, bool) {
    // Takes the camera focus every tick while it wants the camera.
    if (wantsCamera_ && world) world->setFocused(this);
    if (!isOnReplay_) tickWhileControlled(dt, world);
}

void BunnyControls::updateKeyboardStatus(GestureControllerBase* controller) {
    const bool down = keyDown(controller, KeySave);
    // Saves on the key's release, not while it is held.
    if (sDown_ && !down) {
        GameRunner* world = GameRunner::instance();
        const std::string level = world ? world->currentLevelName() : std::string();
        if (level.empty())
            zlog::warn("bunny run: no level is running; the run of {} steps is not saved", savedStates_.size());
        else
            BunnyControlsLoader::saveBunnyRun(savedStates_, level);
    }
    sDown_ = down;
}

bool BunnyControls::grounded(GameRunner* world) {
    if (!world || !body()) return false;
    const cpVect at = cpBodyGetPosition(body());
    RefPtr<QueryResult> found = world->findEntitiesWithRadius(kGroundRadius, at, GameRunner::kQuerySide, kMetalType, true);
    if (!found) return false;
    std::vector<MetalArea*> metal = found->resultAs<MetalArea>();
    // Grounded only when a metal area lies within 19 units and the first one found has an edge
    // touching that circle.
    return !metal.empty() && metal.front()->findEdgesWithCircleAt(at, kGroundRadius) != nullptr;
}

void BunnyControls::tickWhileControlled(float dt, GameRunner* world) {
    GestureControllerBase* keys = GestureControllerBase::instance();
    updateKeyboardStatus(keys);
    const bool jumpDown = keyDown(keys, KeyJump);
    if (!jumpDown) jumpReleasedSinceLastJump_ = true;

    // A wait lasts kWaitTime (0.1 s). It records one flagless wait step per tick and applies no
    // movement and no gravity.
    if (currentState_ == WaitStarted || currentState_ == Waiting) {
        currentState_ = Waiting;
        waitTimer_ -= dt;
        recordWaitStep(std::nullopt);
        if (waitTimer_ < 0) currentState_ = Free;
        return;
    }
    static constexpr std::pair<int, const char*> kTriggers[] = {
        {KeyQTrigger, "Q_TRIGGER"}, {KeyWTrigger, "W_TRIGGER"}, {KeyETrigger, "E_TRIGGER"}};
    // The first held trigger in Q, W, E order wins. The body stops dead, and the recorded flag is
    // what replay later waits for.
    for (const auto& [key, flag] : kTriggers) {
        if (!keyDown(keys, key)) continue;
        currentState_ = WaitStarted;
        waitTimer_ = kWaitTime;
        cpBodySetVelocity(body(), cpvzero);
        cpBodySetForce(body(), cpvzero);
        recordWaitStep(std::string(flag));
        return;
    }

    jumpTimer_ -= dt;
    // Leaving the ground drops standing and wall states back to free, unless a jump is under way.
    if (!grounded(world) && currentState_ != Jumping) currentState_ = Free;
    // Letting go of jump ends the upward nudge at once.
    if (!jumpDown) jumpTimer_ = -1;

    const cpFloat mass = cpBodyGetMass(body());
    if (currentState_ == OnWall) {
        if (jumpDown) {
            // Wall 0 pushes to the right. At 200 and 20°, the push is about (188, 68).
            const double dir = currentWall_ == 0 ? 1 : -1;
            jump(cpv(dir * kWallJumpSpeed * std::cos(kWallJumpAngle), kWallJumpSpeed * std::sin(kWallJumpAngle)));
        }
    } else {
        if (keyDown(keys, KeyLeft))
            cpBodyApplyForceAtLocalPoint(body(), cpv(-kWalkForce * mass, 0), cpvzero);
        else if (keyDown(keys, KeyRight))
            cpBodyApplyForceAtLocalPoint(body(), cpv(kWalkForce * mass, 0), cpvzero);
        // Holding jump beyond the jump's time turns the jump into a free fall.
        if (currentState_ == Jumping && jumpDown && jumpTimer_ < 0)
            currentState_ = Free;
        else if (currentState_ == Standing && jumpDown)
            jump(kGroundJump);
    }
    applyGravity(keyDown(keys, KeyRunFast));
    recordStep();
}

bool BunnyControls::handleCollisionWith(cpShape* other, cpVect, cpVect normal, float depth) {
    // Only walkable surfaces are answered.
    if (!other || !Defaults::walkableType(int(cpShapeGetCollisionType(other)))) return false;
    const cpVect v = cpBodyGetVelocity(body());
    // When the velocity's dot product with the normal is negative, the contact is left alone.
    if (cpvdot(v, normal) < 0) return false;
    const double length = cpvlength(normal);
    if (!(length > 0) || !std::isfinite(length)) return false;
    const cpVect n = cpvmult(normal, 1.0 / length);
    // Removes the velocity along the unit normal and pushes the body out by the depth.
    cpBodySetVelocity(body(), cpvsub(v, cpvmult(n, cpvdot(v, n))));
    cpBodySetPosition(body(), cpvadd(cpBodyGetPosition(body()), cpvmult(n, depth)));
    currentWall_ = n.x < 0 ? 0 : 1;
    // The angle from the horizontal towards the wall to the surface's inward direction, in degrees,
    // mirrored for a wall on the other side.
    const cpVect horizontal = currentWall_ == 0 ? cpv(1, 0) : cpv(-1, 0);
    const cpVect inward = cpvneg(n);
    // A normal of (0, -1) lands on wall 1 and gives 90°, which counts as standing. A normal of
    // (-1, 0) lands on wall 0 and gives 0°, which counts as on a wall.
    double theta = std::atan2(cpvcross(horizontal, inward), cpvdot(horizontal, inward)) * 180 / M_PI;
    if (currentWall_ == 1) theta = -theta;
    if (theta >= 30)
        currentState_ = Standing;
    else if ((theta > 0 && theta < 30) || (theta > -5 && theta <= 0)) {
        // A wall contact never overrides standing within the same state; angles from -5° down are
        // ignored.
        if (currentState_ != Standing) currentState_ = OnWall;
    }
    // Always false: the response is made here by hand.
    return false;
}

void BunnyControls::onTick(float, Bunny* bunny) {
    SavedBunnyState* state = advanceReplay();
    // Each replay tick moves the bunny to the state just advanced past.
    if (bunny && state) bunny->updateState(state);
}

void BunnyControls::afterInit(Bunny* bunny) {
    if (!bunny || savedStates_.empty()) return;
    currentFrame_ = std::clamp(currentFrame_, 0, int(savedStates_.size()) - 1);
    // Puts the bunny at the current frame's position as soon as both exist.
    bunny->updateState(savedStates_[size_t(currentFrame_)].get());
}
