/*
 * Runs the boss machine: level events set its speed, direction, speed rules, path end and which
 * follower shredders and rotators run, and each tick turns that state into motion. tick calls
 * updateSpeed, which picks and applies a movement type from the creature's lead along the
 * direction. It then calls updateBTPosition, which places the body from placedPos_ and fires a
 * one-off event past the path end, then runs the base tick and the sound objects. Every change of
 * movement type goes through setMovementType, which plays the dash sounds on entering a rush. A
 * function-local static pointer remembers the latest machine made by initWithData, for instance().
 */
#include "boss/DizerIzaruzaza.h"

#include <algorithm>
#include <cmath>

#include "audio/BTTSounds.h"
#include "audio/ZetSoundSource.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// A function-local static, so the pointer exists before any machine is made and starts null; it
// only points at the machine and does not own it.
DizerIzaruzaza*& currentMachine() {
    static DizerIzaruzaza* machine = nullptr;
    return machine;
}

// The groups initWithData loads into the dash source; setMovementType plays from them by these
// names.
constexpr const char* kDashGroups[] = {"BTT_DASH", "BTT_DASH_FIRST", "BTT_DASH_YELL"};

// The event's text parsed as a float by the level value reader; the constant-speed, slowdown,
// set-speed and multiplier events use it.
float numberOf(const EventPayload& event) { return LevelValues::floatFromText(event.text()); }

}  // namespace

DizerIzaruzaza::DizerIzaruzaza(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr) {
    setFreeMovement(true);
    postInit();
    // The starting point of the first move; onBirthInWorld reads it again once the machine is in a
    // world.
    placedPos_ = pos();
}

DizerIzaruzaza::~DizerIzaruzaza() {
    // Cleared only if it still points here, so an older machine going away never clears a newer
    // machine's pointer.
    if (currentMachine() == this) currentMachine() = nullptr;
}

RefPtr<DizerIzaruzaza> DizerIzaruzaza::initWithData(const SpriteData&, cpBody* body) {
    RefPtr<DizerIzaruzaza> m = makeRef<DizerIzaruzaza>(body);
    m->dashSounds_ = makeRef<ZetSoundSource>();
    for (const char* group : kDashGroups) m->dashSounds_->initGroupOfDataName(group);
    m->setSoundSource(m->dashSounds_);
    m->moveSounds_ = BTTMovementSounds::initWithBtt(m.get());
    m->shredderSounds_ = BTTShredderSounds::initWithBtt(m.get());
    m->shredderSoundsHigh_ = BTTShredderSoundsHigh::initWithBtt(m.get());
    m->shredderSoundsHigh2_ = BTTShredderSoundsHigh2::initWithBtt(m.get());
    // The latest machine made wins instance(), replacing any earlier one.
    currentMachine() = m.get();
    // Registers for every name in eventNames; notifyEvent then dispatches on the name.
    for (const std::string& name : eventNames()) EventSystem::listen(m.get(), name);
    return m;
}

DizerIzaruzaza* DizerIzaruzaza::instance() { return currentMachine(); }

const std::vector<std::string>& DizerIzaruzaza::eventNames() {
    static const std::vector<std::string> names = {
        "BTT_CONSTANT_SPEED", "BTT_SLOWDOWN",          "BTT_STOP",          "BTT_RIGHT",
        "BTT_UP",             "BTT_DOWN",              "BTT_SET_SPEED",     "BTT_START_SHREDDERS",
        "BTT_START_SHREDDER", "BTT_SHREDDER_UP",       "BTT_STOP_SHREDDER", "BTT_START_ROTATOR",
        "BTT_PATH_END",       "BTT_SET_MAX_SPEED_MULT", "BTT_STOP_SOUNDS",  "BTT_STOP_CONSTANT_SOUNDS",
        "BTT_START_CONSTANT_SOUNDS"};
    return names;
}

void DizerIzaruzaza::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    placedPos_ = pos();
}

void DizerIzaruzaza::onRemoveInWorld(GameRunner* world) {
    SimpleConstruct::onRemoveInWorld(world);
    if (currentMachine() == this) currentMachine() = nullptr;
}

void DizerIzaruzaza::onDeathInWorld(GameRunner* world) {
    SimpleConstruct::onDeathInWorld(world);
    if (currentMachine() == this) currentMachine() = nullptr;
}

// ---------------------------------------------------------------- events

BTTShredder* DizerIzaruzaza::shredderNamed(const std::string& name) const {
    // Linear search by unique name: the first match wins, and an unknown name gives null, which
    // each caller treats as doing nothing.
    for (const RefPtr<BTTShredder>& s : followerShredders_)
        if (s->uniqueName() == name) return s.get();
    return nullptr;
}

BTTRotator* DizerIzaruzaza::rotatorNamed(const std::string& name) const {
    for (const RefPtr<BTTRotator>& r : followerRotators_)
        if (r->uniqueName() == name) return r.get();
    return nullptr;
}

std::vector<BTTShredderSounds*> DizerIzaruzaza::shredderSoundObjects() const {
    std::vector<BTTShredderSounds*> out;
    // The two higher variants are cast to their base so all three fit one list; null slots are
    // skipped, so callers can loop without checks.
    for (BTTShredderSounds* s : {shredderSounds_.get(), static_cast<BTTShredderSounds*>(shredderSoundsHigh_.get()),
                                 static_cast<BTTShredderSounds*>(shredderSoundsHigh2_.get())})
        if (s) out.push_back(s);
    return out;
}

void DizerIzaruzaza::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    // The text carries the argument: a number for the speed events, a follower's unique name for
    // the single shredder and rotator events, a vector string for the path end.
    const std::string& name = event.text();
    if (eventName == "BTT_CONSTANT_SPEED") {
        currentSpeed_ = numberOf(event);
        setMovementType(kConstant);
    } else if (eventName == "BTT_SLOWDOWN") {
        // Speed lost per second; updateSpeed stops the machine once the speed drops below zero.
        slowdonwAcc_ = numberOf(event);
        setMovementType(kSlowdown);
    } else if (eventName == "BTT_STOP") {
        currentSpeed_ = 0;
        setMovementType(kStopped);
    } else if (eventName == "BTT_RIGHT") {
        currentDir_ = cpv(1, 0);
        setMovementType(kStandard);
    } else if (eventName == "BTT_UP" || eventName == "BTT_DOWN") {
        // Turning a moving machine keeps its speed rule; a stopped one starts cruising.
        currentDir_ = eventName == "BTT_UP" ? cpv(0, 1) : cpv(0, -1);
        // Example: a machine rushing right that gets BTT_UP keeps rushing, now upward.
        if (currentMovementType_ == kStopped) setMovementType(kStandard);
    } else if (eventName == "BTT_SET_SPEED") {
        // Only the target changes; the standard and rush rules read it on the next tick.
        currentStandardSpeed_ = numberOf(event);
    } else if (eventName == "BTT_START_SHREDDERS") {
        for (const RefPtr<BTTShredder>& s : followerShredders_) s->onShreddingStarted();
        for (const RefPtr<BTTRotator>& r : followerRotators_) r->onShreddingStarted();
    } else if (eventName == "BTT_START_SHREDDER") {
        if (BTTShredder* s = shredderNamed(name)) s->onShreddingStarted();
    } else if (eventName == "BTT_SHREDDER_UP") {
        if (BTTShredder* s = shredderNamed(name)) s->swapDir();
    } else if (eventName == "BTT_STOP_SHREDDER") {
        if (BTTShredder* s = shredderNamed(name)) s->onShreddingStopped();
    } else if (eventName == "BTT_START_ROTATOR") {
        if (BTTRotator* r = rotatorNamed(name)) r->onShreddingStarted();
    } else if (eventName == "BTT_PATH_END") {
        pathEnd_ = LevelDataReader::vectForString(name);
    } else if (eventName == "BTT_SET_MAX_SPEED_MULT") {
        currentSpeedMultiplier_ = numberOf(event);
    } else if (eventName == "BTT_STOP_SOUNDS") {
        // Latched for good: no event clears it, and while it is set setMovementType plays no dash
        // sound.
        soundStopped_ = true;
        if (dashSounds_) dashSounds_->stopAll();
        for (BTTShredderSounds* s : shredderSoundObjects())
            if (ZetSoundSource* source = s->soundSource()) source->stopAll();
    } else if (eventName == "BTT_STOP_CONSTANT_SOUNDS") {
        for (BTTShredderSounds* s : shredderSoundObjects()) s->stopConstantSounds();
    } else if (eventName == "BTT_START_CONSTANT_SOUNDS") {
        for (BTTShredderSounds* s : shredderSoundObjects()) s->startConstantSounds();
    } else {
        // Any other name goes to the base class.
        SimpleConstruct::notifyEvent(eventName, triggerer, event);
    }
}

void DizerIzaruzaza::registerFollowerShredder(PhysConstruct* c) {
    // Anything that is not a shredder is dropped silently; a construct registered twice is listed
    // twice and gets each event twice.
    auto* s = dynamic_cast<BTTShredder*>(c);
    if (!s) return;
    followerShredders_.emplace_back(s);
    s->onRegisteredWithBTT(this);
}

void DizerIzaruzaza::registerFollowerRotator(PhysConstruct* c) {
    auto* r = dynamic_cast<BTTRotator*>(c);
    if (!r) return;
    followerRotators_.emplace_back(r);
    r->onRegisteredWithBTT(this);
}

// ---------------------------------------------------------------- motion

void DizerIzaruzaza::tick(float dt, GameRunner* world, bool) {
    // Speed first, then position, so this tick's move uses the new speed; a world without a
    // creature counts as no lead.
    updateSpeed(world ? world->theZent() : nullptr, dt);
    updateBTPosition(dt);
    // The base tick also ticks the dash sounds' source.
    SimpleConstruct::tick(dt, world, false);
    updateCameraLimits();
    // Sounds come last so they read this tick's position and speed.
    updateSounds(dt);
}

// The result is in units per second squared; updateSpeed multiplies it by dt.
float DizerIzaruzaza::accelerationForDist(float) const {
    switch (currentMovementType_) {
        case kRush: return 300;
        case kBrake: return -900;
        // Towards the standard speed; at it the cap holds it there.
        case kStandard: return currentSpeed_ <= currentStandardSpeed_ ? 10.0f : -10.0f;
        default: return 0;
    }
}

void DizerIzaruzaza::updateSpeed(Zent2* zent, float dt) {
    switch (currentMovementType_) {
        case kStopped:
        // Stopped and constant speeds are kept as they are, and the creature is ignored.
        case kConstant: return;
        case kSlowdown:
            currentSpeed_ -= slowdonwAcc_ * dt;
            // Example: speed 30, slowdown 100 and dt 0.5 give −20, which is clamped to 0 and the
            // machine stops.
            if (currentSpeed_ < 0) {
                currentSpeed_ = 0;
                setMovementType(kStopped);
            }
            return;
        default: break;
    }
    float zentSpeed = 0, lead = 0;
    if (zent && zent->body()) {
        // Along the chase line: the creature's speed keeps its sign, its lead counts on either side.
        zentSpeed = static_cast<float>(cpvdot(cpBodyGetVelocity(zent->body()), currentDir_));
        lead = static_cast<float>(std::fabs(cpvdot(cpvsub(zent->pos(), pos()), currentDir_)));
    }
    // Rush starts beyond 750 but ends only at 650 (right) or 720 (up or down). Example, moving
    // right at standard 200 with multiplier 1.5: a creature 800 ahead at 400 per second starts a
    // rush, gaining 300 per second up to 1.5 × 400 = 600; once the lead is 650 or less the machine
    // brakes at 900 per second down to 200 and is back on the standard rule.
    if (lead > rushDistance()) setMovementType(kRush);
    else if (currentMovementType_ == kRush && lead <= brakeDistance()) setMovementType(kBrake);
    currentSpeed_ += accelerationForDist(lead) * dt;
    switch (currentMovementType_) {
        case kRush:
            // The cap follows the faster of the creature and the standard speed, so a creature
            // standing still or moving back still allows 1.5 × standard at the default multiplier.
            currentSpeed_ = std::min(currentSpeed_, currentSpeedMultiplier_ * std::max(zentSpeed, currentStandardSpeed_));
            break;
        case kBrake:
            // Braking ends exactly at the standard speed, never below it.
            if (currentSpeed_ <= currentStandardSpeed_) {
                setMovementType(kStandard);
                currentSpeed_ = currentStandardSpeed_;
            }
            break;
        // A speed above standard, for example after BTT_CONSTANT_SPEED then BTT_RIGHT, is cut to
        // the standard at once.
        case kStandard: currentSpeed_ = std::min(currentSpeed_, currentStandardSpeed_); break;
        case kStopped: currentSpeed_ = 0; break;
        default: break;
    }
}

void DizerIzaruzaza::updateBTPosition(float dt) {
    cpBody* b = body();
    if (!b) return;
    // Example: placed at (100, 0), moving right at 200 with dt 0.5 gives (200, 0).
    const cpVect p = cpvadd(placedPos_, cpvmult(currentDir_, static_cast<double>(currentSpeed_) * dt));
    // placedPos_ advances only when the body accepted the position; otherwise the next tick starts
    // from the same place.
    if (PhysicsBody::setPosition(b, p)) placedPos_ = p;
    // Only motion right past pathEnd_.x or up past pathEnd_.y is checked; onBTTPathEndReached
    // decides whether the event still fires.
    if ((currentDir_.x > 0 && p.x > pathEnd_.x) || (currentDir_.y > 0 && p.y > pathEnd_.y)) onBTTPathEndReached();
    // What hangs on the machine (its hull, its followers) reads this as the motion it is carried with.
    setVelocity(cpvmult(currentDir_, currentSpeed_));
    PhysicsBody::setVelocity(b, velocity());
}

void DizerIzaruzaza::onBTTPathEndReached() {
    const cpVect p = pos();
    const char* reached = nullptr;
    // The flags latch, so each end event fires at most once per machine even though this is
    // reached every tick past the end.
    if (currentDir_.x > 0 && p.x > pathEnd_.x && !horizontalEndShot_) {
        horizontalEndShot_ = true;
        reached = "BTT_HORIZONTAL_END_REACHED";
    } else if (currentDir_.y > 0 && p.y > pathEnd_.y && !verticalEndShot_) {
        verticalEndShot_ = true;
        reached = "BTT_VERTICAL_END_REACHED";
    }
    if (!reached) return;
    // Stopped before firing, so listeners of the event see a machine at rest.
    setMovementType(kStopped);
    currentSpeed_ = 0;
    EventSystem::fire(reached, this);
}

void DizerIzaruzaza::setMovementType(int32_t type) {
    if (type == kRush && type != currentMovementType_) {
        if (!soundStopped_ && dashSounds_) {
            // BTT_DASH_FIRST replaces BTT_DASH only for the first rush, and only when RUN_2 is in
            // event memory.
            const bool firstDashOfRun2 = dashCount_ == 0 && EventMemory::instance()->hasEvent("RUN_2");
            dashSounds_->playOnceFromGroup(firstDashOfRun2 ? "BTT_DASH_FIRST" : "BTT_DASH");
        }
        // Counts every entry into a rush, even while sounds are stopped.
        ++dashCount_;
        GameRunner* world = GameRunner::instance();
        // The yell plays on top of the dash only once the world's time stamp has reached 2.
        if (!soundStopped_ && dashSounds_ && world && world->timeStamp() >= 2) dashSounds_->playOnceFromGroup("BTT_DASH_YELL");
    }
    // Set in every case; the same type again plays nothing.
    currentMovementType_ = type;
}

// ---------------------------------------------------------------- sounds

float DizerIzaruzaza::distanceFromSource(cpVect point) {
    const cpVect at = pos();
    // Vertical mode covers both up and down.
    return static_cast<float>(horizontalMode() ? std::fabs(point.x - at.x) : std::fabs(point.y - at.y));
}

void DizerIzaruzaza::updateSounds(float dt) {
    if (moveSounds_) moveSounds_->tickWithParent(dt, this);
    for (BTTShredderSounds* s : shredderSoundObjects()) s->tickWithParent(dt, this);
}
