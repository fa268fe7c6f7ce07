/*
 * Places sprites on physics bodies each tick. bodyFollowingPlacement rotates the sprite's offset
 * by the body's rotation vector and combines the body and initial rotations into one angle.
 * place() applies that placement, optionally shifted by a parallax amount. BodyFollowingSprite
 * adds half-second fades started by events and the parallax shift; the patch variant fades without
 * the shift, and the multi-texture variant only follows.
 */
#include "render/BodyFollowingSprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/EventSystem.h"
#include "scene/PanCamera.h"
#include "framework/CCSpriteFrameCache.h"
#include "physics/PhysConstruct.h"
#include "platform/Log.h"
#include "render/ParallaxBatchNode.h"

BodyFollowingPlacement bodyFollowingPlacement(cpVect pos, cpVect rot, cpVect offset, cpVect initialRot) {
    BodyFollowingPlacement p;
    // The offset is rotated by rot as a cosine/sine pair, then added to the body position: pos
    // (100,100), rot (0,1) and offset (10,0) give (100,110).
    p.position = cpv(pos.x + rot.x * offset.x - rot.y * offset.y, pos.y + rot.y * offset.x + rot.x * offset.y);
    // The two rotations multiply as complex numbers, so their angles add: rot (0,1) with
    // initialRot (1,0) gives pi/2.
    p.angle = std::atan2(rot.y * initialRot.x + rot.x * initialRot.y, rot.x * initialRot.x - rot.y * initialRot.y);
    return p;
}

namespace {

bool boxInScreen(CCNode* sprite) {
    PanCamera* camera = PanCamera::instance();
    return camera && camera->bbInScreen(sprite->boundingBoxInPixels()) != 0.0f;
}

void place(CCSprite* sprite, const BodyFollowingPlacement& p, CCPoint shift) {
    sprite->setPositionInPixels(CCPoint(p.position.x + shift.x, p.position.y + shift.y));
    // Radians to degrees with the sign flipped: pi/2 becomes -90.
    sprite->setRotation(float(-p.angle * 180.0 / std::numbers::pi));
}

}  // namespace

// ---- BodyFollowingSprite ----

RefPtr<BodyFollowingSprite> BodyFollowingSprite::spriteWithFile(const std::string& frameName) {
    auto s = makeRef<BodyFollowingSprite>();
    return s->initWithFile(frameName) ? s : nullptr;
}

RefPtr<BodyFollowingSprite> BodyFollowingSprite::spriteWithSpriteFrameName(const std::string& frameName) {
    auto s = makeRef<BodyFollowingSprite>();
    return s->initWithSpriteFrameName(frameName) ? s : nullptr;
}

RefPtr<BodyFollowingSprite> BodyFollowingSprite::spriteWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID) {
    auto s = makeRef<BodyFollowingSprite>();
    return s->initWithSpriteFrame(frame, polyID) ? s : nullptr;
}

// The file name is looked up as a sprite frame name.
bool BodyFollowingSprite::initWithFile(const std::string& frameName) { return initWithSpriteFrameName(frameName); }

bool BodyFollowingSprite::initWithSpriteFrame(CCSpriteFrame* frame, const std::string&) {
    return CCSprite::initWithSpriteFrame(frame);
}

CCPoint BodyFollowingSprite::calcSpeedForZ(int32_t z) {
    // Positive z is scaled by 0.1 and truncated before the division: z 500 gives 0.005, z 5 gives
    // 0, and z -300 gives -0.03.
    const int32_t k = z > 0 ? int32_t(double(z) * 0.1) : z;
    const double s = k / 10000.0;
    return CCPoint(s, s);
}

bool BodyFollowingSprite::zeroSpeed() const { return ParallaxBatchNode::zeroSpeed(float(z_)); }

bool BodyFollowingSprite::inScreen() { return boxInScreen(this); }

void BodyFollowingSprite::follow(PhysConstruct* parent, bool parallax) {
    if (!parent) return;
    const BodyFollowingPlacement p = bodyFollowingPlacement(parent->pos(), parent->rot(), offset_, initialRot_);
    CCPoint shift = CCPointZero;
    if (parallax && !zeroSpeed())
        if (PanCamera* camera = PanCamera::instance()) {
            // The shift is the camera's travel since its start times the speed: a travel of
            // (200,0) at z 500 gives (1,0).
            const CCPoint d = camera->cameraOffset() - camera->cameraStartPos();
            const CCPoint s = calcSpeedForZ(zOrder());
            shift = CCPoint(d.x * s.x, d.y * s.y);
        }
    place(this, p, shift);
}

void BodyFollowingSprite::tick(float dt, PhysConstruct* parent) {
    updateFade(dt);
    follow(parent, true);
}

void BodyFollowingSprite::updateFade(float dt) {
    if (fadeInTimer_ > 0) {
        fadeInTimer_ -= dt;
        // Fade-in takes priority and only raises opacity: a target of 200 with 0.25 s left reaches
        // 100. The end of the fade sets the target exactly.
        const int reached = int((1.0f - 2.0f * fadeInTimer_) * float(targetOpacity_));
        setOpacity(uint8_t(std::clamp(std::max(int(opacity()), reached), 0, 255)));
        if (fadeInTimer_ <= 0) {
            setOpacity(uint8_t(std::clamp(targetOpacity_, 0, 255)));
            fadeInTimer_ = 0;
        }
    } else if (fadeTimer_ > 0) {
        fadeTimer_ -= dt;
        // Fade-out works from 255, not from the target, and only lowers opacity: with 0.25 s left
        // it caps opacity at 127.
        const int left = int(2.0f * fadeTimer_ * 255.0f);
        setOpacity(uint8_t(std::clamp(std::min(int(opacity()), left), 0, 255)));
        if (fadeTimer_ <= 0) {
            setOpacity(0);
            fadeTimer_ = 0;
        }
    }
}

void BodyFollowingSprite::fadeInAt(const std::string& eventName) {
    fadeInEventName_ = eventName;
    // The current opacity becomes the fade-in target, and the sprite stays hidden until the event
    // arrives.
    targetOpacity_ = opacity();
    setOpacity(0);
    if (EventSystem* bus = EventSystem::instance())
        bus->registerListener(this, eventName);
    else
        zlog::warn("BodyFollowingSprite: no event system; fade-in event \"{}\" will never arrive", eventName);
}

void BodyFollowingSprite::fadeOutAt(const std::string& eventName) {
    fadeOutEventName_ = eventName;
    if (EventSystem* bus = EventSystem::instance())
        bus->registerListener(this, eventName);
    else
        zlog::warn("BodyFollowingSprite: no event system; fade-out event \"{}\" will never arrive", eventName);
}

void BodyFollowingSprite::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (!fadeInEventName_.empty() && eventName == fadeInEventName_) {
        // An event that arrives while its fade runs is ignored. A finished fade resets its timer
        // to 0 and can run again, and starting one fade cancels the other.
        if (fadeInTimer_ != 0) return;
        fadeInTimer_ = 0.5f;
        fadeTimer_ = 0;
    } else if (!fadeOutEventName_.empty() && eventName == fadeOutEventName_) {
        if (fadeTimer_ != 0) return;
        fadeTimer_ = 0.5f;
        fadeInTimer_ = 0;
    }
}

// ---- BodyFollowingPatchSprite ----

RefPtr<BodyFollowingPatchSprite> BodyFollowingPatchSprite::spriteWithSpriteFrame(CCSpriteFrame* frame,
                                                                                 const std::string& polyID) {
    auto s = makeRef<BodyFollowingPatchSprite>();
    return s->initWithSpriteFrame(frame, polyID) ? s : nullptr;
}

void BodyFollowingPatchSprite::tick(float dt, PhysConstruct* parent) {
    updateFade(dt);
    // Patch sprites get no parallax shift.
    follow(parent, false);
}

// ---- BodyFollowingBatchSpriteMultiTC ----

RefPtr<BodyFollowingBatchSpriteMultiTC> BodyFollowingBatchSpriteMultiTC::spriteWithSpriteFrame(CCSpriteFrame* frame) {
    auto s = makeRef<BodyFollowingBatchSpriteMultiTC>();
    return s->initWithSpriteFrame(frame) ? s : nullptr;
}

bool BodyFollowingBatchSpriteMultiTC::zeroSpeed() const { return ParallaxBatchNode::zeroSpeed(float(z_)); }

bool BodyFollowingBatchSpriteMultiTC::inScreen() { return boxInScreen(this); }

void BodyFollowingBatchSpriteMultiTC::tick(float, PhysConstruct* parent) {
    // No fades and no parallax, only the body placement; a null parent leaves the sprite where it
    // is.
    if (!parent) return;
    place(this, bodyFollowingPlacement(parent->pos(), parent->rot(), offset_, initialRot_), CCPointZero);
}
