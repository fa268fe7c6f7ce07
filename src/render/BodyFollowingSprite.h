#pragma once
// Sprites that picture a physics construct: each world tick the owning construct hands itself
// to its sprite, which stands at the body's position plus an offset turned with the body and
// turns with the body plus a fixed initial angle.
//   BodyFollowingSprite              also shifts with the camera by its depth's parallax factor and
//                                    fades in or out over 0.5 s when named events fire
//   BodyFollowingPatchSprite         follows and fades, without parallax (sheet-layer sprites)
//   BodyFollowingBatchSpriteMultiTC  follows only (sprites of two-texture-coordinate layers)
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/EventListener.h"
#include "framework/CCSprite.h"
#include "render/CCSpriteMultiTC.h"

class PhysConstruct;

// What a construct calls on its sprite each tick: place yourself on me.
class BodyFollowingSpriteProtocol {
public:
    virtual ~BodyFollowingSpriteProtocol() = default;
    virtual void tick(float dt, PhysConstruct* parent) = 0;
};

// Where a body-following sprite stands and how it is turned, for a construct at `pos` with
// rotation vector `rot`: position = pos + offset turned by rot; angle (radians, counter-clockwise)
// of rot turned by initialRot.
struct BodyFollowingPlacement {
    cpVect position;
    double angle;
};
BodyFollowingPlacement bodyFollowingPlacement(cpVect pos, cpVect rot, cpVect offset, cpVect initialRot);

class BodyFollowingSprite : public CCSprite, public EventListener, public BodyFollowingSpriteProtocol {
public:
    BodyFollowingSprite() = default;

    // A sprite of the named frame from the shared sprite-frame cache.
    static RefPtr<BodyFollowingSprite> spriteWithFile(const std::string& frameName);
    static RefPtr<BodyFollowingSprite> spriteWithSpriteFrameName(const std::string& frameName);
    static RefPtr<BodyFollowingSprite> spriteWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID = {});
    bool initWithFile(const std::string& frameName);
    // The polygon identifier is not used.
    bool initWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID);
    using CCSprite::initWithSpriteFrame;

    void tick(float dt, PhysConstruct* parent) override;
    // Advances a running fade by dt (world time).
    void updateFade(float dt);
    // Invisible until the event fires, then fades up to the present opacity.
    void fadeInAt(const std::string& eventName);
    // Fades out when the event fires.
    void fadeOutAt(const std::string& eventName);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // Parallax factor of a depth: k / 10000 on both axes, k = trunc(z / 10) above 0, else z.
    static CCPoint calcSpeedForZ(int32_t z);
    // Whether the depth `z` scrolls with the world (no parallax shift).
    bool zeroSpeed() const;
    // Whether the sprite's box in pixels overlaps the camera's view (false without a camera).
    bool inScreen();

    cpVect offset() const { return offset_; }
    void setOffset(cpVect o) { offset_ = o; }
    cpVect initialRot() const { return initialRot_; }
    void setInitialRot(cpVect r) { initialRot_ = r; }
    int32_t z() const { return z_; }
    void setZ(int32_t z) { z_ = z; }
    const std::string& fadeInEventName() const { return fadeInEventName_; }
    void setFadeInEventName(const std::string& n) { fadeInEventName_ = n; }
    const std::string& fadeOutEventName() const { return fadeOutEventName_; }
    void setFadeOutEventName(const std::string& n) { fadeOutEventName_ = n; }
    float fadeInTimer() const { return fadeInTimer_; }
    float fadeTimer() const { return fadeTimer_; }
    int32_t targetOpacity() const { return targetOpacity_; }

protected:
    // Places the sprite; with parallax for this class, without for the patch sprite.
    void follow(PhysConstruct* parent, bool parallax);

    cpVect offset_ = cpvzero;
    cpVect initialRot_ = cpv(1, 0);
    int32_t z_ = 0;
    std::string fadeInEventName_;
    std::string fadeOutEventName_;
    float fadeInTimer_ = 0;
    float fadeTimer_ = 0;
    int32_t targetOpacity_ = 255;
};

class BodyFollowingPatchSprite : public BodyFollowingSprite {
public:
    static RefPtr<BodyFollowingPatchSprite> spriteWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID = {});

    // Fades, then follows without parallax.
    void tick(float dt, PhysConstruct* parent) override;

    bool neverBlack() const { return neverBlack_; }
    void setNeverBlack(bool v) { neverBlack_ = v; }

private:
    bool neverBlack_ = false;
};

class BodyFollowingBatchSpriteMultiTC : public CCSpriteMultiTC, public BodyFollowingSpriteProtocol {
public:
    static RefPtr<BodyFollowingBatchSpriteMultiTC> spriteWithSpriteFrame(CCSpriteFrame* frame);

    // Follows without parallax and without fading.
    void tick(float dt, PhysConstruct* parent) override;

    static CCPoint calcSpeedForZ(int32_t z) { return BodyFollowingSprite::calcSpeedForZ(z); }
    bool zeroSpeed() const;
    bool inScreen();

    cpVect offset() const { return offset_; }
    void setOffset(cpVect o) { offset_ = o; }
    cpVect initialRot() const { return initialRot_; }
    void setInitialRot(cpVect r) { initialRot_ = r; }
    int32_t z() const { return z_; }
    void setZ(int32_t z) { z_ = z; }
    // Kept for the loader; this sprite never fades.
    const std::string& fadeOutEventName() const { return fadeOutEventName_; }
    void setFadeOutEventName(const std::string& n) { fadeOutEventName_ = n; }

private:
    cpVect offset_ = cpvzero;
    cpVect initialRot_ = cpv(1, 0);
    int32_t z_ = 0;
    std::string fadeOutEventName_;
};
