/*
 * Draws the creature's single large eye from separate sprites on the world's enemies layer:
 * background, pupil, slit pupil, two lids, a stencil and a glow. Each tick takes the creature's
 * state either from the creature itself (tickWithZent, which also writes it into the current saved
 * frame) or from explicit arguments. It then advances follow timers, blinking, nearness to goal
 * bunnies, the feast glow, idleness and fear, and places and scales every part. Creature callbacks
 * and named EventSystem events change the fields that tick reads. Sprites are made once into
 * name-keyed maps and attached to the layer by showParts.
 */
#include "creature/ZentSingleEye.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/TrajectoryPoint.h"
#include "creature/Zent2.h"
#include "creature/ZentTrajectory.h"
#include "effects/ParticleEmitterPool.h"
#include "effects/PopeyeParticleSystem.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "replay/SavedZentState.h"
#include "platform/Files.h"
#include "render/CCSpriteWithStencilSettings.h"

namespace {

bool inSheet(const std::string& file) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file) != nullptr;
}

// A sheet frame of that name when the sheet is loaded, else the bundle's image file of that name.
// Without either the eye goes without that part (as it does in worlds that draw nothing).
RefPtr<CCSprite> spriteNamed(const std::string& file) {
    if (inSheet(file)) return CCSprite::spriteWithSpriteFrameName(file);
    if (!Files::bundlePath(file)) return nullptr;
    return CCSprite::spriteWithFile(file);
}

// Same lookup order as spriteNamed, but builds a stencil-settings sprite. A sheet frame in mode 2
// also gets the alpha-test shader here; a failed frame init gives null.
RefPtr<CCSprite> stencilSpriteNamed(const std::string& file, int mode) {
    if (!inSheet(file)) {
        if (!Files::bundlePath(file)) return nullptr;
        return CCSpriteWithStencilSettings::spriteWithFile(file, mode);
    }
    auto s = makeRef<CCSpriteWithStencilSettings>();
    if (!s->initWithSpriteFrameName(file)) return nullptr;
    s->setStencilMode(mode);
    if (mode == 2)
        s->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
    return s;
}

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The leading number of an event's text (0 when none parses or it is not finite).
float eventNumber(const EventPayload& event) {
    const std::string& text = event.text();
    const float v = std::strtof(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

float uniformIn(float mean, float variance) { return GameRunner::unsafeRandomWithMean(mean, variance); }

void place(CCNode* node, cpVect p) {
    if (node) node->setPositionInPixels(CCPoint(p.x, p.y));
}

}  // namespace

// init subscribes to exactly these names, so an event handled in notifyEvent must also be listed
// here, or it is never delivered.
const std::vector<std::string>& ZentSingleEye::eventNames() {
    static const std::vector<std::string> names = {
        "ZENT_BLINK",          "ZENT_ANGRY",          "ZENT_NOT_ANGRY",          "ZENT_FEAR",
        "ZENT_NO_FEAR",        "ZENT_EYE_TARGET",     "ZENT_EYE_TARGET_FAST",    "STOP_ZENT_DRAW",
        "START_ZENT_DRAW",     "ZENT_SET_BLINK_SPEED", "ZENT_DISABLE_AUTO_BLINK", "ZENT_SET_LID_SPEED",
        "ZENT_SET_LID_TARGET", "ZENT_HIDE_PUPIL",     "ZENT_SET_PUPIL_TARGET_SCALE", "ZENT_SET_PUPIL_SCALE_SPEED"};
    return names;
}

ZentSingleEye::ZentSingleEye() = default;

// Unsubscribes only when init actually subscribed.
ZentSingleEye::~ZentSingleEye() {
    if (registered_) EventSystem::unlisten(this);
}

RefPtr<ZentSingleEye> ZentSingleEye::initWithZent(Zent2* zent) {
    (void)zent;
    return init();
}

RefPtr<ZentSingleEye> ZentSingleEye::init() {
    auto eye = makeRef<ZentSingleEye>();
    eye->maxFollowTime_ = 0.8f;
    eye->eyeState_ = kStateNormal;
    eye->soundSource_ = makeRef<ZetSoundSource>();
    eye->createBackground(kBackground);
    eye->createPupil(kPupil);
    eye->createEffect(kGlow);
    eye->createLids(kLids);
    eye->createStencil(kStencil);
    // The slit pupil goes onto the layer at once at z 2, not through showParts. hide detaches it
    // but keeps the pointer.
    eye->linePupil_ = spriteNamed(kSlitPupil);
    if (CCSprite* slit = eye->linePupil_.get()) {
        slit->setAnchorPoint(CCPoint(0.5, 0.5));
        slit->setColor(ccColor3B{255, 255, 255});
        if (CCNode* l = layer()) l->addChild(slit, 2);
    }
    eye->blinkSpeed_ = 0.1f;
    eye->blinkState_ = kBlinkOpen;
    eye->timeToNextBlink_ = uniformIn(4, 1);
    // Without an EventSystem no script events arrive, and registered_ stays false.
    if (EventSystem::instance()) {
        for (const std::string& name : eventNames()) EventSystem::listen(eye.get(), name);
        eye->registered_ = true;
    }
    return eye;
}

// ---------------------------------------------------------------- sprites

void ZentSingleEye::createBackground(const std::string& name) {
    RefPtr<CCSprite> s = spriteNamed(name + ".png");
    if (s) {
        s->setAnchorPoint(CCPoint(0.5, 0.5));
        s->setColor(ccColor3B{253, 234, 184});
    }
    // A null entry is stored as well, so showParts always finds the key.
    backgrounds_[name] = s;
}

void ZentSingleEye::createPupil(const std::string& name) {
    RefPtr<CCSprite> s = spriteNamed(name + ".png");
    if (s) {
        s->setAnchorPoint(CCPoint(0.5, 0.5));
        s->setColor(ccColor3B{0, 0, 0});
    }
    pupils_[name] = s;
}

void ZentSingleEye::createEffect(const std::string& name) {
    RefPtr<CCSprite> s = spriteNamed(name + ".png");
    if (s) s->setAnchorPoint(CCPoint(0.5, 0.5));
    effects_[name] = s;
}

void ZentSingleEye::createStencil(const std::string& name) {
    RefPtr<CCSprite> s = stencilSpriteNamed(name + ".png", 2);
    if (s) {
        s->setOpacity(0);
        s->setColor(ccColor3B{0, 0, 0});
        s->setAnchorPoint(CCPoint(0.5, 0.5));
    }
    stencils_[name] = s;
}

void ZentSingleEye::createLids(const std::string& name) {
    RefPtr<CCSprite> lower = stencilSpriteNamed(name + ".png", 0);
    // Two separate sprites of the same image, both anchored on their top edge. Rotating the upper
    // one by 180° makes it extend upward from its anchor while the lower one hangs below its
    // anchor.
    RefPtr<CCSprite> upper = stencilSpriteNamed(name + ".png", 0);
    for (CCSprite* s : {lower.get(), upper.get()}) {
        if (!s) continue;
        s->setColor(ccColor3B{0, 0, 0});
        s->setAnchorPoint(CCPoint(0.5, 1.0));
    }
    if (upper) upper->setRotation(180);
    lowerLids_[name] = lower;
    upperLids_[name] = upper;
}

CCNode* ZentSingleEye::layer() {
    GameRunner* world = GameRunner::instance();
    return world ? world->enemiesLayer() : nullptr;
}

void ZentSingleEye::removeFromLayer(CCNode* sprite) {
    if (sprite && sprite->parent()) sprite->removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- ticks

void ZentSingleEye::copyState(Zent2* zent) {
    cpBody* body = zent->body();
    pos_ = body ? cpBodyGetPosition(body) : cpvzero;
    v_ = body ? cpBodyGetVelocity(body) : cpvzero;
    relV_ = zent->relativeV();
    // "On ground" means at least one connected leg. The trajectory counts as deadly when its last
    // point has type 1.
    onGround_ = !zent->connectedTentacles().empty();
    ropeConnected_ = !zent->ropeTentacles().empty();
    ragdollMode_ = zent->isRagdoll();
    ZentTrajectory* traj = zent->trajectory();
    trajTime_ = traj ? traj->trajectoryTime() : 0;
    deadlyTrajectory_ = traj && !traj->trajectoryPoints().empty() && traj->trajectoryPoints().back() &&
                        traj->trajectoryPoints().back()->type() == 1;
    zentStandingStill_ = zent->standing();
}

// shouldBlink_ is cleared after the tick, so a jump or landing blink is recorded in exactly one
// saved frame.
void ZentSingleEye::tickWithZent(Zent2* zent, float dt) {
    if (zent) {
        copyState(zent);
        if (SavedZentState* frame = SavedZentState::currentFrame())
            frame->saveEyeDataAt(pos_, v_, relV_, onGround_, ropeConnected_, deadlyTrajectory_, zentStandingStill_,
                                 shortening_, shouldBlink_, trajTime_);
    }
    tick(dt);
    shouldBlink_ = false;
}

void ZentSingleEye::tick(float dt, cpVect pos, cpVect v, cpVect relV, bool onGround, bool ropeConnected,
                         bool ragdollMode, bool stillZent, bool deadlyTraj, bool shortening, float trajTime,
                         bool blinkNow) {
    pos_ = pos;
    v_ = v;
    relV_ = relV;
    onGround_ = onGround;
    ropeConnected_ = ropeConnected;
    ragdollMode_ = ragdollMode;
    zentStandingStill_ = stillZent;
    deadlyTrajectory_ = deadlyTraj;
    shortening_ = shortening;
    trajTime_ = trajTime;
    // blinkNow plays the role of the recorded shouldBlink_ flag.
    if (blinkNow) blink();
    tick(dt);
}

void ZentSingleEye::tick(float dt) {
    if (soundSource_) soundSource_->tick(dt);
    // While fading, the timers, blinking, glow, idleness and fear stay frozen; only visibility,
    // placement and fade opacity update.
    if (fadeOut_) {
        setVisibility();
        placeParts(dt);
        applyFadeOpacity();
        return;
    }

    // Following a target: look towards it over followTimer, away over unfollowTimer.
    if (unfollowTimer_ > 0) {
        unfollowTimer_ -= dt;
        // The target is dropped only when the unfollow countdown runs out. followTimer_ counts
        // down only while no unfollow is running.
        if (unfollowTimer_ < 0) followedTarget_.reset();
    } else if (followTimer_ > 0) {
        followTimer_ -= dt;
    }

    // Phases step by a fixed amount per tick, regardless of dt.
    feastScalePhase_ += 0.3f;
    feastXScalePhase_ += 0.48f;
    feastYScalePhase_ += 0.33f;

    // Closing adds blinkSpeed_ per tick up to 1.2, and opening takes it back to 0. At 0.1 each
    // half takes 12 ticks. Opening rewinds the next-blink countdown every tick, and the countdown
    // runs only while idling with auto-blink enabled.
    switch (blinkState_) {
        case kBlinkClosing:
            blinkClosedness_ += blinkSpeed_;
            if (blinkClosedness_ > 1.2) {
                blinkClosedness_ = 1.2f;
                blinkState_ = kBlinkOpening;
            }
            break;
        case kBlinkOpening:
            blinkClosedness_ -= blinkSpeed_;
            if (blinkClosedness_ < 0) {
                blinkClosedness_ = 0;
                blinkState_ = kBlinkOpen;
            }
            timeToNextBlink_ = uniformIn(4, 1);
            break;
        default:
            if (iddling_ && !blinkDisabled_) {
                timeToNextBlink_ -= dt;
                if (timeToNextBlink_ < 0) blinkState_ = kBlinkClosing;
            }
            break;
    }

    if (eyeState_ == kStateEating) {
        bunnyCloseness_ = 1;
    } else {
        bunnyCloseness_ = 0;
        GameRunner* world = GameRunner::instance();
        if (world) {
            double nearest = -1;
            for (const auto& bunny : world->constructsOfType(kGoalBunnyType)) {
                cpBody* b = bunny ? bunny->body() : nullptr;
                if (!b) continue;
                const double d = cpvdist(pos_, cpBodyGetPosition(b));
                if (nearest < 0 || d < nearest) nearest = d;
            }
            // Distance to the nearest goal bunny maps linearly: 0 at 200 or more, 1 at contact,
            // 0.75 at 50.
            if (nearest >= 0) bunnyCloseness_ = clampf(float(1 - nearest / 200), 0, 1);
        }
    }

    CCSprite* glow = currentEffect_.get();
    if (eyeState_ == kStateFeast) {
        feastTimer_ += dt;
        // After 1.8 s of feasting the glow starts rising.
        if (feastTimer_ > 1.8f) eyeState_ = kStateGlowRising;
    } else if (eyeState_ == kStateGlowRising) {
        if (glow) {
            // Truncation makes each rising step +7 (0, 7, 14…), so the glow reaches 255 in 37
            // ticks; each falling step is −8 (255 becomes 247). Other parts take the complementary
            // opacity.
            const int o = std::min(255, int(glow->opacity() + 7.65));
            glow->setOpacity(uint8_t(o));
            setPartsOpacity(uint8_t(255 - o));
        }
    } else if (eyeState_ == kStateGlowFalling) {
        // With no glow, o is −1 and the eye returns to normal at once.
        const int o = glow ? int(glow->opacity() - 7.65) : -1;
        if (o < 0) {
            eyeState_ = kStateNormal;
            removeFromLayer(glow);
            currentEffect_.reset();
            setPartsOpacity(255);
        } else {
            glow->setOpacity(uint8_t(o));
            setPartsOpacity(uint8_t(255 - o));
        }
    }

    // Idle means normal state, and either standing on the ground or hanging from a rope at under
    // 50 units of speed.
    const bool idle = eyeState_ == kStateNormal &&
                      ((onGround_ && zentStandingStill_) || (!onGround_ && ropeConnected_ && cpvlength(v_) < 50));
    if (idle) {
        iddleTimer_ += dt;
        iddling_ = true;
    } else {
        if (iddling_) onIddleStopped();
        iddling_ = false;
        iddleTimer_ = 0;
    }

    // With fear_ on and no deadly trajectory, the net change is +0.1 − 0.08 = +0.02 per tick.
    // Early in a deadly flight it rises by up to 0.2 per tick, and in ragdoll mode it falls.
    if (fear_) fearFactor_ = clampf(fearFactor_ + 0.1f, 0, 1);
    if (ragdollMode_) {
        fearFactor_ = std::max(fearFactor_ - 0.08f, 0.0f);
    } else {
        const float s = trajTime_ < 0.2f && deadlyTrajectory_ && !onGround_ ? 0.1f : -0.08f;
        fearFactor_ = clampf(fearFactor_ + s, 0, 1);
    }

    showParts();
    setVisibility();
    placeParts(dt);
}

// Holds the eye open and only repositions parts.
void ZentSingleEye::painTick(float dt) {
    blinkClosedness_ = 0;
    blinkState_ = kBlinkOpen;
    placeParts(dt);
}

void ZentSingleEye::setPartsOpacity(uint8_t opacity) {
    for (CCSprite* s : {currentPupil_.get(), currentLowerLid_.get(), currentUpperLid_.get(), linePupil_.get()})
        if (s) s->setOpacity(opacity);
}

void ZentSingleEye::showParts() {
    struct Part {
        std::map<std::string, RefPtr<CCSprite>>* dict;
        const char* name;
        RefPtr<CCSprite>* current;
        int z;
    } parts[] = {
        {&stencils_, kStencil, &currentStencil_, -4},  {&backgrounds_, kBackground, &currentEyeBackground_, -3},
        {&pupils_, kPupil, &currentPupil_, -2},        {&lowerLids_, kLids, &currentLowerLid_, -1},
        {&upperLids_, kLids, &currentUpperLid_, -1},
    };
    for (Part& p : parts) {
        CCSprite* wanted = (*p.dict)[p.name].get();
        // Only slots whose map sprite differs from the current one are swapped. A slot cleared by
        // hide gets its map sprite attached again on the next call.
        if (wanted == p.current->get()) continue;
        removeFromLayer(p.current->get());
        if (CCNode* l = layer(); l && wanted) l->addChild(wanted, p.z);
        *p.current = wanted;
    }
}

// Visits each detached part once without adding it to the layer.
void ZentSingleEye::drawPartsForWarmUp() {
    for (CCSprite* s : {stencils_[kStencil].get(), backgrounds_[kBackground].get(), pupils_[kPupil].get(),
                        lowerLids_[kLids].get(), upperLids_[kLids].get()})
        if (s && !s->parent()) s->visit();
}

void ZentSingleEye::setVisibility() {
    const bool shown = !isHidden_;
    for (CCSprite* s : {currentEyeBackground_.get(), currentLowerLid_.get(), currentUpperLid_.get(),
                        currentStencil_.get(), linePupil_.get()})
        if (s) s->setVisible(shown);
    // The glow effect's visibility is not touched here.
    if (currentPupil_) currentPupil_->setVisible(shown && !pupilHidden_);
}

void ZentSingleEye::placeParts(float dt) {
    const float k = pupilScale(dt);
    const float kx = pupilXScale(), ky = pupilYScale();
    const cpVect o = pupilOffset(dt);

    // Fear cancels blinking: at fearFactor 1 the blink adds nothing.
    const float c = std::max(eyeLidClosedness(), blinkClosedness_ * (1 - fearFactor_));
    const float cu = std::max(minLidClosedness(true), c);
    const float cl = std::max(minLidClosedness(false), c);
    upperLidClosedness_ = cu;
    lowerLidClosedness_ = cl;

    place(currentEyeBackground_.get(), pos_);
    place(currentStencil_.get(), pos_);
    const cpVect pupilAt = cpvadd(pos_, o);
    pupilScaleNow_ = k;
    if (CCSprite* p = currentPupil_.get()) {
        place(p, pupilAt);
        p->setScaleX(k * kx);
        p->setScaleY(k * ky);
    }
    if (CCSprite* slit = linePupil_.get()) {
        place(slit, pupilAt);
        slit->setScaleX(k * kx);
        // Example: bunnyCloseness 0.5 gives opacity 127.
        slit->setOpacity(uint8_t(std::clamp(int(bunnyCloseness_ * 255), 0, 255)));
    }
    place(currentEffect_.get(), pos_);

    const double h = currentEyeBackground_ ? currentEyeBackground_->contentSize().height / 2 : 0;
    const double oy = o.y;
    // With half-height h = 20 and oy = 0, closedness 0 puts the upper lid anchor at +20 and the
    // lower at −20, the background's edges. Closedness 1 puts both at oy/2.
    place(currentUpperLid_.get(), cpvadd(pos_, cpv(0, oy / 2 + (1 - cu) * (h - oy))));
    place(currentLowerLid_.get(), cpvadd(pos_, cpv(0, oy / 2 - (1 - cl) * (oy + h))));
}

void ZentSingleEye::applyFadeOpacity() {
    // The stencil is not faded.
    const uint8_t o = uint8_t(std::clamp(int(opacity_), 0, 255));
    for (CCSprite* s : {currentUpperLid_.get(), currentLowerLid_.get(), currentPupil_.get(), currentEffect_.get(),
                        linePupil_.get(), currentEyeBackground_.get()})
        if (s) s->setOpacity(o);
}

// ---------------------------------------------------------------- pupil

float ZentSingleEye::speedScale() {
    const double speed = onGround_ ? cpvlength(relV_) : cpvlength(v_);
    // Returns −1 below a speed of about 0.316 (square under 0.1); otherwise speed/600, so 300
    // gives 0.5. On the ground the relative velocity is used.
    if (speed * speed < 0.1) return -1;
    return float(speed / 600);
}

float ZentSingleEye::pupilScale(float dt) {
    if (painMode_) {
        blinkClosedness_ = 0;
        blinkState_ = kBlinkOpen;
        const float current = currentPupil_ ? float(currentPupil_->scaleX()) : pupilScaleNow_;
        // In pain mode the scale moves from the pupil's current scale toward the target at
        // painScaleSpeed_ per second and stops there. A speed of 0 holds it.
        float s = current + painScaleSpeed_ * dt;
        if (painScaleSpeed_ > 0)
            s = std::min(s, painTargetScale_);
        else if (painScaleSpeed_ < 0)
            s = std::max(s, painTargetScale_);
        return s;
    }
    // Feast makes the scale pulse between 0.4 and 1.3.
    if (eyeState_ == kStateFeast) return (std::sin(feastScalePhase_) + 1) * 0.5f * 0.9f + 0.4f;
    const float s = speedScale();
    if (s < 0) return 0.9f;
    // Speed 0 gives 0.9, 300 gives 0.85 and 600 gives 0.8; above 600 it keeps falling, so 1200
    // gives 0.7. Fear adds up to 0.4.
    float k = 0.8f + (0.9f - 0.8f) * (1 - s);
    if (fearFactor_ > 0) k += 0.4f * fearFactor_;
    return k;
}

float ZentSingleEye::pupilXScale() {
    if (eyeState_ == kStateFeast && !painMode_) return (std::sin(feastXScalePhase_) + 1) * 0.5f * 0.5f + 0.5f;
    return 1;
}

float ZentSingleEye::pupilYScale() {
    if (painMode_) return 1;
    if (eyeState_ == kStateFeast) return (std::sin(feastYScalePhase_) + 1) * 0.5f * 0.6f + 0.3f;
    // A nearby bunny flattens the pupil vertically; at closeness 1 its y-scale is 0.
    return 1 - bunnyCloseness_;
}

float ZentSingleEye::maxDisplacement() {
    const double bgW = currentEyeBackground_ ? currentEyeBackground_->contentSize().width : 0;
    const double pupilW = currentPupil_ ? currentPupil_->contentSize().width : 0;
    // Example: a background 60 wide and a pupil 20 wide with no bunny near give 30 − 4 − 10 = 16.
    return float(bgW / 2 - 4 - 2 * bunnyCloseness_ - pupilW / 2);
}

cpVect ZentSingleEye::pupilSpeedOffset(float) {
    const float s = speedScale();
    // The zero test reads v_ even on the ground, where the direction comes from relV_.
    if (cpvlengthsq(v_) < 0.1 || s < 0) return cpvzero;
    const cpVect dir = cpvnormalize(onGround_ ? relV_ : v_);
    // Full displacement is reached at speed 300 (s = 0.5); speed 150 gives half.
    return cpvmult(dir, std::min(2 * s, 1.0f) * maxDisplacement());
}

cpVect ZentSingleEye::pupilFollowOffset() {
    PhysConstruct* target = followedTarget_.get();
    cpBody* body = target ? target->body() : nullptr;
    if (!body) return cpvzero;
    const cpVect d = cpvsub(cpBodyGetPosition(body), pos_);
    if (cpvlengthsq(d) == 0) return cpvzero;
    return cpvmult(cpvnormalize(d), maxDisplacement());
}

cpVect ZentSingleEye::pupilOffset(float dt) {
    if (painMode_) {
        const float a = uniformIn(0, float(M_PI));
        const float r = uniformIn(0.25f, 0.25f);
        return cpv(r * std::cos(a), r * std::sin(a));
    }
    const cpVect s = pupilSpeedOffset(dt);
    if (!followedTarget_) return s;
    const cpVect f = pupilFollowOffset();
    float w = 1;
    // Example: maxFollowTime_ 0.8 with 0.2 left on followTimer_ gives w = 0.75. While unfollowing,
    // the weight falls from 1 to 0.
    if (unfollowTimer_ > 0)
        w = unfollowTimer_ / maxFollowTime_;
    else if (followTimer_ > 0)
        w = 1 - followTimer_ / maxFollowTime_;
    return cpvadd(cpvmult(f, w), cpvmult(s, 1 - w));
}

// ---------------------------------------------------------------- lids

float ZentSingleEye::eyeLidCustomClosedness() {
    // A positive or zero speed caps the value at the target, so a target below the current value
    // is reached at once.
    currentCloseness_ += customLidSpeed_;
    if (customLidSpeed_ < 0)
        currentCloseness_ = std::max(currentCloseness_, targetCloseness_);
    else
        currentCloseness_ = std::min(currentCloseness_, targetCloseness_);
    return currentCloseness_;
}

float ZentSingleEye::eyeLidClosedness() {
    if (customLidMode_) return eyeLidCustomClosedness();
    if (painMode_ || eyeState_ == kStateFeast) return 0;
    float change;
    // Anger skips the speed checks and keeps closing at 0.015 per tick.
    if (angryFromEvents_) {
        change = 0.015f;
    } else {
        if (shortening_) {
            change = 0.015f;
            // The shortening flag is consumed by this one tick.
            shortening_ = false;
        } else {
            change = onGround_ ? -0.01f : -0.0045f;
        }
        const double speed = onGround_ ? cpvlength(relV_) : cpvlength(v_);
        // Fast movement closes the lids: above 400 on the ground or 550 in the air. Moderate speed
        // holds them: above 280 or 480.
        if (speed > (onGround_ ? 400 : 550))
            change = 0.015f;
        else if (speed > (onGround_ ? 280 : 480))
            change = 0;
    }
    // The result is kept between 0.1 and 0.8 before fear scales it down.
    currentCloseness_ = clampf(currentCloseness_ + change, 0.1f, 0.8f);
    return (1 - fearFactor_) * currentCloseness_;
}

float ZentSingleEye::minLidClosedness(bool upper) {
    // The floor is 0.4 for the upper lid and 0.3 for the lower, fading to 0 over the first second
    // of idling. Example: 0.5 s idle with no fear gives an upper floor of 0.2.
    return std::max((1 - fearFactor_) * (upper ? 0.4f : 0.3f) * (1 - std::min(iddleTimer_, 1.0f)), 0.0f);
}

// ---------------------------------------------------------------- what the creature tells

void ZentSingleEye::blink() { blinkState_ = kBlinkClosing; }

void ZentSingleEye::onJump() {
    blink();
    shouldBlink_ = true;
}

void ZentSingleEye::onLanded() {
    blink();
    shouldBlink_ = true;
}

void ZentSingleEye::onShorten() {
    // The glow starts fading only once it has risen past 234.
    if (eyeState_ == kStateGlowRising && currentEffect_ && currentEffect_->opacity() > 234)
        eyeState_ = kStateGlowFalling;
    shortening_ = true;
}

void ZentSingleEye::onEatingStarted() { eyeState_ = kStateEating; }

void ZentSingleEye::onFeastStarted() {
    eyeState_ = kStateFeast;
    removeFromLayer(currentEffect_.get());
    currentEffect_ = effects_[kGlow];
    if (CCSprite* glow = currentEffect_.get()) {
        glow->setOpacity(0);
        // The glow is attached at z 3 with opacity 0, and the feast tick raises it later.
        if (CCNode* l = layer()) l->addChild(glow, 3);
    }
    blink();
}

void ZentSingleEye::onIddleStopped() {
    // Acts only while an effect is shown.
    if (!currentEffect_) return;
    blink();
    removeFromLayer(currentEffect_.get());
    currentEffect_.reset();
}

void ZentSingleEye::onZentDied() {
    eyeState_ = kStateDead;
    hide();
    // The level's pooled burst; a system of its own when the pool has none (no level set up).
    RefPtr<PopeyeParticleSystem> burst;
    ParticleEmitterPool* pool = ParticleEmitterPool::instance();
    if (RefPtr<BetterParticleSystem> pooled = pool->emitterFromPool(PopeyeParticleSystem::kGroup))
        burst = dynamic_cast<PopeyeParticleSystem*>(pooled.get());
    if (!burst) burst = PopeyeParticleSystem::burstWithBufferedFile(PopeyeParticleSystem::kFile);
    burst->setEyeCenter(pos_);
    burst->setEyeVelocity(v_);
    burst->setPopStartDir(cpv(1, 0));
    burst->setEmittingEnabled(true);
    burst->setSourcePosition(CCPoint(pos_.x, pos_.y));
    if (CCNode* l = layer()) l->addChild(burst.get());
    // The burst is kept referenced by the eye after being attached.
    popEmitter_ = burst;
}

// linePupil_ is detached but not reset, so setVisibility and setPartsOpacity still reach it.
void ZentSingleEye::hide() {
    for (CCSprite* s : {currentEffect_.get(), currentEyeBackground_.get(), currentLowerLid_.get(), currentPupil_.get(),
                        linePupil_.get(), currentStencil_.get(), currentUpperLid_.get()})
        removeFromLayer(s);
    currentEffect_.reset();
    currentEyeBackground_.reset();
    currentLowerLid_.reset();
    currentPupil_.reset();
    currentStencil_.reset();
    currentUpperLid_.reset();
}

// Enters fade mode; no code here leaves it. Opacity 0.5 becomes 127. The background leaves the
// layer at once.
void ZentSingleEye::setOpacity(float opacity) {
    fadeOut_ = true;
    opacity_ = opacity * 255;
    removeFromLayer(currentEyeBackground_.get());
}

// ---------------------------------------------------------------- events

void ZentSingleEye::followEvent(const std::string& name, float time, bool alwaysFollowTimer) {
    PhysConstruct* found = nullptr;
    if (!name.empty())
        if (GameRunner* world = GameRunner::instance()) found = world->findConstructWithID(name);
    maxFollowTime_ = time;
    if (found) {
        const bool switching = followedTarget_ != nullptr;
        followTimer_ = switching && !alwaysFollowTimer ? 0 : time;
        if (switching) unfollowTimer_ = 0;
        followedTarget_ = found;
    } else {
        followTimer_ = 0;
        unfollowTimer_ = time;
    }
}

// Unknown names are ignored. Resetting closeness to 0 is lifted to 0.1 by the next automatic lid
// update, and ZENT_SET_LID_TARGET turns on custom lid mode, which no event here turns off.
void ZentSingleEye::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName == "ZENT_BLINK") {
        blink();
    } else if (eventName == "ZENT_ANGRY") {
        angryFromEvents_ = true;
    } else if (eventName == "ZENT_NOT_ANGRY") {
        angryFromEvents_ = false;
        currentCloseness_ = 0;
    } else if (eventName == "ZENT_FEAR") {
        fear_ = true;
    } else if (eventName == "ZENT_NO_FEAR") {
        fear_ = false;
        fearFactor_ = 0;
        currentCloseness_ = 0;
    } else if (eventName == "ZENT_EYE_TARGET") {
        followEvent(event.text(), 0.8f, false);
    } else if (eventName == "ZENT_EYE_TARGET_FAST") {
        followEvent(event.text(), 0.3f, true);
    } else if (eventName == "STOP_ZENT_DRAW") {
        isHidden_ = true;
    } else if (eventName == "START_ZENT_DRAW") {
        isHidden_ = false;
    } else if (eventName == "ZENT_SET_BLINK_SPEED") {
        blinkSpeed_ = eventNumber(event);
    } else if (eventName == "ZENT_DISABLE_AUTO_BLINK") {
        blinkDisabled_ = true;
    } else if (eventName == "ZENT_SET_LID_SPEED") {
        customLidSpeed_ = eventNumber(event);
    } else if (eventName == "ZENT_SET_LID_TARGET") {
        customLidMode_ = true;
        targetCloseness_ = eventNumber(event);
    } else if (eventName == "ZENT_HIDE_PUPIL") {
        pupilHidden_ = true;
    } else if (eventName == "ZENT_SET_PUPIL_TARGET_SCALE") {
        painTargetScale_ = eventNumber(event);
    } else if (eventName == "ZENT_SET_PUPIL_SCALE_SPEED") {
        painScaleSpeed_ = eventNumber(event);
    }
}
