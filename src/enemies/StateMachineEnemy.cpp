/*
 * Runs the state machine shared by the state-machine enemies. A subclass registers transitions and
 * callbacks, then calls postInit, which queues the start signal. Each tick handles the queued
 * signals in turn: signal callbacks first, then a transition that stops the old behaviour, runs
 * end and start callbacks, and builds the new state's behaviour and sprite. The tick then moves
 * the sprite to the body, ticks the behaviour and kills the enemy below the death height. Contacts
 * are sorted by the other shape's collision type and passed to the current behaviour, and a record
 * of touching enemies is kept by ID.
 */
#include "enemies/StateMachineEnemy.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "enemies/SpriteAnimationWrapper.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {
constexpr cpCollisionType kMetalType = 25;
constexpr cpCollisionType kSpikeType = 38;
constexpr cpCollisionType kZentBodyType = 703;
// Below this height the enemy has fallen out of the world.
constexpr double kDeathHeight = -10;
}  // namespace

StateMachineEnemy::~StateMachineEnemy() {
    // The sprite lives in the enemies layer, so it has to be taken out when the enemy goes.
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
}

void StateMachineEnemy::initWithBody(cpBody* body, const std::vector<cpShape*>& shapes, cpCollisionType collisionType,
                                     uint64_t collisionGroup) {
    takeBodyAndShapes(*this, body, shapes, collisionType, collisionGroup);
    // The multi-shape form keeps no single shape; the single-shape overload sets it afterwards.
    shape_ = nullptr;
}

void StateMachineEnemy::initWithBody(cpBody* body, cpShape* shape, cpCollisionType collisionType,
                                     uint64_t collisionGroup) {
    initWithBody(body, std::vector<cpShape*>{shape}, collisionType, collisionGroup);
    shape_ = shape;
}

void StateMachineEnemy::initAt(cpVect at, cpCollisionType collisionType, uint64_t collisionGroup, float radius) {
    const double r = radius;
    // r²/2 is the moment of a uniform disc of mass 1; for example, radius 10 gives 50.
    cpBody* body = PhysicsBody::newBody(1, r * r / 2);
    cpBodySetPosition(body, at);
    cpShape* shape = GameRunner::circleShapeLogging("StateMachineEnemy", body, radius, cpvzero);
    initWithBody(body, shape, collisionType, collisionGroup);
}

void StateMachineEnemy::postInit() {
    PhysConstructBase::postInit();
    // The start signal is only queued here, so the first state's behaviour and sprite appear when
    // the first tick flushes the queue.
    receiveSignal(StateMachineBehaviourBase::kSignalStart);
}

// ---- the machine ----

void StateMachineEnemy::registerStateChange(int32_t fromState, int32_t toState, int32_t signal) {
    // Registering the same state and signal again replaces the earlier target.
    transitionsFromState_[fromState][signal] = toState;
}

void StateMachineEnemy::registerStateChangeFromAnyState(int32_t toState, int32_t signal) {
    // Checked before the per-state transitions, so this target overrides any per-state one on the
    // same signal, from every state.
    universalTransitions_[signal] = toState;
}

void StateMachineEnemy::registerCallback(Callback op, int32_t state, int32_t signal) {
    // One callback per state and signal; a later registration replaces the earlier one.
    signalCallbacks_[state][signal] = std::move(op);
}

void StateMachineEnemy::registerStateStartedCallback(Callback op, int32_t state) { startCallbacks_[state] = std::move(op); }

void StateMachineEnemy::registerStateEndedCallback(Callback op, int32_t state) { endCallbacks_[state] = std::move(op); }

const StateMachineEnemy::Callback* StateMachineEnemy::findSelectorForStateStart(int32_t state) const {
    auto it = startCallbacks_.find(state);
    return it == startCallbacks_.end() ? nullptr : &it->second;
}

const StateMachineEnemy::Callback* StateMachineEnemy::findSelectorForStateEnd(int32_t state) const {
    auto it = endCallbacks_.find(state);
    return it == endCallbacks_.end() ? nullptr : &it->second;
}

const StateMachineEnemy::Callback* StateMachineEnemy::findSelectorForSignal(int32_t signal, int32_t state) const {
    auto table = signalCallbacks_.find(state);
    if (table == signalCallbacks_.end()) return nullptr;
    auto it = table->second.find(signal);
    return it == table->second.end() ? nullptr : &it->second;
}

void StateMachineEnemy::notifySignal(int32_t signal) {
    onSignalCallback(signal);
    // onSignalCallback sees every signal in every state, before the state's own callback. Both run
    // before any transition.
    if (const Callback* op = findSelectorForSignal(signal, currentState_))
        if (op->operation) op->operation(*this);
}

std::optional<int32_t> StateMachineEnemy::endStateForSignal(int32_t signal) const {
    // For example, a walking roach that gets the surface-lost signal finds no universal entry,
    // then finds turning in the walking table.
    if (auto it = universalTransitions_.find(signal); it != universalTransitions_.end()) return it->second;
    auto table = transitionsFromState_.find(currentState_);
    if (table == transitionsFromState_.end()) return std::nullopt;
    auto it = table->second.find(signal);
    if (it == table->second.end()) return std::nullopt;
    return it->second;
}

bool StateMachineEnemy::handleSignal(int32_t signal) {
    // Holds a reference so the enemy stays alive through the callbacks and behaviour building,
    // even if one of them drops every other reference.
    RefPtr<StateMachineEnemy> keep(this);
    notifySignal(signal);
    const std::optional<int32_t> target = endStateForSignal(signal);
    // With no transition, true lets the flush go on to the next queued signal.
    if (!target) return true;
    if (currentBehaviour_) currentBehaviour_->stop();
    // The end operation still sees the stopped old behaviour, to read its results.
    if (const Callback* op = findSelectorForStateEnd(currentState_))
        if (op->operation) op->operation(*this);
    if (const Callback* op = findSelectorForStateStart(*target))
        if (op->operation) op->operation(*this);
    // Re-entering the same state still rebuilds the behaviour. A null behaviour is allowed; the
    // contact hooks then fall back to their defaults.
    RefPtr<Behaviour> next = behaviourForState(*target);
    if (next) {
        next->setBehaver(this);
        next->start();
    }
    currentBehaviour_ = std::move(next);
    RefPtr<SpriteAnimationWrapper> sprite = animationForState(*target);
    // Even a null sprite replaces the old one, which leaves the enemy without a sprite.
    replaceSpriteWith(sprite.get());
    currentState_ = *target;
    // False stops the flush, so any signals queued behind a transition in the same batch are
    // dropped.
    return false;
}

void StateMachineEnemy::flushReceivedSignals() {
    // Signals queued while these are handled (by callbacks or a new behaviour's start) are dropped
    // with the rest of the queue.
    std::deque<int32_t> queue;
    queue.swap(signals_);
    for (int32_t s : queue)
        if (!handleSignal(s)) break;
    // Drops whatever callbacks or the new behaviour queued while the batch was being handled.
    signals_.clear();
}

void StateMachineEnemy::replaceSpriteWith(SpriteAnimationWrapper* sprite) {
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    sprite_ = sprite;
    if (!sprite) return;
    setSpriteTo(sprite, cpvadd(spritePosition(), spriteOffset()), 0);
    sprite->setRotation(spriteRotation());
    if (GameRunner* world = GameRunner::instance())
        if (CCNode* layer = world->enemiesLayer()) layer->addChild(sprite);
    // Starts the sprite's running time, which tick then advances.
    sprite->start();
}

// ---- construct ----

float StateMachineEnemy::spriteRotation() {
    cpBody* b = body();
    // The body angle is in radians counter-clockwise and the sprite rotation in degrees clockwise,
    // hence the factor -180/π; for example, π/2 gives -90.
    return b ? static_cast<float>(cpBodyGetAngle(b) * -180 / M_PI) : 0.0f;
}

uint64_t StateMachineEnemy::collisionType() {
    const auto s = subType();
    // For example, subtype 44 gives collision type 44, and no subtype gives 0. A negative subtype
    // wraps through 32 bits: -1 gives 4294967295.
    return s ? static_cast<uint64_t>(static_cast<uint32_t>(*s)) : 0;
}

// Gravity applies only while a behaviour exists and asks for it; the base behaviour never does.
bool StateMachineEnemy::affectedByGravity() { return currentBehaviour_ && currentBehaviour_->affectedByGravity(); }

void StateMachineEnemy::tick(float dt, GameRunner*, bool) {
    RefPtr<StateMachineEnemy> keep(this);
    // Queued signals are handled first, so a transition caused by earlier contacts takes effect
    // before the new behaviour ticks.
    flushReceivedSignals();
    if (sprite_) {
        sprite_->tick(dt);
        const cpVect p = pos();
        sprite_->setPositionInPixels(CCPoint(p.x, p.y));
        sprite_->setRotation(spriteRotation());
    }
    // The behaviour may be replaced while it ticks (not by this class); keep it for the call.
    if (RefPtr<Behaviour> b = currentBehaviour_) b->tick(dt);
    // A y position below -10 kills the enemy.
    if (cpBody* b = body(); b && cpBodyGetPosition(b).y < kDeathHeight) die();
}

void StateMachineEnemy::onDeathInWorld(GameRunner* world) {
    PhysConstructBase::onDeathInWorld(world);
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
}

void StateMachineEnemy::onRemoveInWorld(GameRunner* world) {
    PhysConstructBase::onRemoveInWorld(world);
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    // Dropping the records stops touchingEnemies from reporting them after removal.
    currentlyCollidedWith_.clear();
}

// ---- contacts ----

bool StateMachineEnemy::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    // Turns the normal so it points from the contact point towards the body. For example, a body
    // at (0, 10), a contact at (0, 0) and a normal (0, -1) give a dot product of -10, so the
    // normal becomes (0, 1).
    if (cpBody* b = body(); b && cpvdot(normal, cpvsub(cpBodyGetPosition(b), point)) < 0) normal = cpvneg(normal);
    // A null shape is treated as type 0 and returns false.
    switch (other ? cpShapeGetCollisionType(other) : 0) {
        case kMetalType:
            return onCollidedWithGround(other, point, normal, depth);
        case kSpikeType:
            return onCollidedWithSpikes(other, point, normal, depth);
        case kZentBodyType:
            handleCOllisionWithZent(dynamic_cast<Zent2*>(shapeOwner(other)), normal);
            // Creature contacts always return false.
            return false;
        case kShapeCollisionType:
            return handleCollisionWithOther(other, point, normal, depth);
        default:
            return false;
    }
}

bool StateMachineEnemy::onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) {
    // Without a behaviour, a ground contact returns true and a spike contact returns false.
    return currentBehaviour_ ? currentBehaviour_->onCollidedWithGround(metal, at, normal, depth) : true;
}

bool StateMachineEnemy::onCollidedWithSpikes(cpShape* spikes, cpVect at, cpVect normal, float depth) {
    return currentBehaviour_ ? currentBehaviour_->onCollidedWithSpikes(spikes, at, normal, depth) : false;
}

namespace {
bool isScriptLocation(PhysConstruct* c) {
    const auto s = c ? c->subType() : std::nullopt;
    return s && *s == Enemy::kScriptLocationSubType;
}
}  // namespace

bool StateMachineEnemy::handleCollisionWithOther(cpShape* other, cpVect point, cpVect normal, float depth) {
    auto* owner = dynamic_cast<PhysConstruct*>(shapeOwner(other));
    // Script locations go only to the behaviour's script hook; they are neither recorded nor
    // signalled.
    if (isScriptLocation(owner)) {
        if (currentBehaviour_) currentBehaviour_->handleScriptCollisionStarted(owner);
        return false;
    }
    // The record is keyed by ID, so a repeated contact with the same owner overwrites its earlier
    // entry.
    if (auto* base = dynamic_cast<PhysConstructBase*>(owner)) currentlyCollidedWith_[base->ID()] = owner;
    return currentBehaviour_ ? currentBehaviour_->handleCollisionWithOther(other, point, normal, depth) : false;
}

void StateMachineEnemy::handleCOllisionWithZent(Zent2* zent, cpVect normal) {
    if (currentBehaviour_) currentBehaviour_->handleCOllisionWithZent(zent, normal);
}

void StateMachineEnemy::handleCollisionEndWith(cpShape* other) {
    // Only the end of contact with another enemy's shape is handled; metal, spikes and the
    // creature end nothing here.
    if (!other || cpShapeGetCollisionType(other) != kShapeCollisionType) return;
    auto* owner = dynamic_cast<PhysConstruct*>(shapeOwner(other));
    if (isScriptLocation(owner)) {
        if (currentBehaviour_) currentBehaviour_->handleScriptCollisionEndedWith(owner);
        return;
    }
    // The behaviour's ended callback still sees the record.
    if (currentBehaviour_) currentBehaviour_->handleCollisionEndWith(other);
    if (auto* base = dynamic_cast<PhysConstructBase*>(owner)) currentlyCollidedWith_.erase(base->ID());
}

std::vector<RefPtr<PhysConstruct>> StateMachineEnemy::touchingEnemies() const {
    std::vector<RefPtr<PhysConstruct>> out;
    for (const auto& [id, enemy] : currentlyCollidedWith_)
        if (PhysConstruct* e = enemy.get()) out.emplace_back(e);
    return out;
}
