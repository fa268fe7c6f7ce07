/*
 * A circle on the screen that refuses touches outside it, and inside it refuses either non-taps or
 * finished taps. Its dark overlay flashes red on each refusal. While active it is the current
 * controller's touch limiter, so the controller asks limitedTouch about each touch. tick drives
 * the flash colour, and onRemoveInWorld detaches the circle and frees the limiter slot.
 */
#include "input/TouchFilterArea.h"

#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "input/GestureControllerBase.h"

RefPtr<TouchFilterArea> TouchFilterArea::initAt(cpVect at, float radius) {
    RefPtr<TouchFilterArea> a = makeRef<TouchFilterArea>();
    a->CCLayer::init();
    a->pos_ = at;
    a->radius_ = radius;
    a->setIsActivated(true);
    a->overlayColor_ = {0, 0, 0, 0.5f};
    a->overlayRenderColor_ = a->overlayColor_;
    a->outline_.push_back(CCPoint(at.x, at.y));
    // The outline is the centre followed by 33 rim points, at i times a fixed angle step for i
    // from 0 to 32.
    for (int i = 0; i <= 32; ++i) {
        const float angle = float(i) * 0.19634955f;
        a->outline_.push_back(CCPoint(at.x + radius * std::cos(angle), at.y + radius * std::sin(angle)));
    }
    const double w = Defaults::screenWidth(), h = Defaults::screenHeight();
    a->overlay_ = {CCPoint(0, 0), CCPoint(w, 0), CCPoint(0, h), CCPoint(w, h)};
    GameRunner* world = GameRunner::instance();
    if (CCNode* front = world ? world->frontMostLayer() : nullptr) front->addChild(a.get());
    a->isTapArea_ = true;
    return a;
}

void TouchFilterArea::setIsActivated(bool on) {
    if (on == isActivated_) return;
    GestureControllerBase* controller = GestureControllerBase::instance();
    if (on) {
        if (controller) controller->setTouchLimiter(this);
    } else if (controller && controller->touchLimiter() == this) {
        controller->setTouchLimiter(nullptr);
    }
    isActivated_ = on;
}

bool TouchFilterArea::limitedTouch(TouchData* d) {
    if (!d) return false;
    const CCPoint w = Defaults::offsettedPosition(d->latestPosition());
    const float dx = float(w.x) - float(pos_.x), dy = float(w.y) - float(pos_.y);
    const float dist = std::sqrt(dx * dx + dy * dy);
    const bool tap = GestureControllerBase::isTap(d);
    bool limited;
    // Example with radius 50: a finger 60 points away is always refused; at 30 points a tap area
    // refuses it unless it is a tap.
    if (dist > radius_) limited = true;
    else if (isTapArea_) limited = !tap;
    else limited = tap && d->touchUpRecorded();
    if (!limited) return false;
    // A second refusal while the flash fades in only restarts the fade-out.
    if (!isFlashing_) flashFadeInTimer_ = kFlashSeconds;
    flashFadeOutTimer_ = kFlashSeconds;
    isFlashing_ = true;
    return true;
}

void TouchFilterArea::tick(float dt) {
    const auto [r, g, b, alpha] = overlayColor_;
    float red = r;
    // Fade-in raises red toward kFlashRed as its timer runs down, then fade-out lowers it back.
    // Halfway through either, red sits midway between the base and kFlashRed, and once both timers
    // are spent the flash ends.
    if (isFlashing_ && flashFadeInTimer_ > 0) {
        flashFadeInTimer_ -= dt;
        red = r + (1 - flashFadeInTimer_ / kFlashSeconds) * (kFlashRed - r);
    } else if (isFlashing_ && flashFadeOutTimer_ > 0) {
        flashFadeOutTimer_ -= dt;
        red = r + (flashFadeOutTimer_ / kFlashSeconds) * (kFlashRed - r);
    } else if (isFlashing_) {
        isFlashing_ = false;
    }
    overlayRenderColor_ = {red, g, b, alpha};
}

void TouchFilterArea::onRemoveInWorld(GameRunner*) {
    // Holds a reference, since removal from the parent may release the last one before the lines
    // after it run.
    RefPtr<TouchFilterArea> keep(this);
    removeFromParentAndCleanup(true);
    GestureControllerBase* controller = GestureControllerBase::instance();
    if (controller && controller->touchLimiter() == this) controller->setTouchLimiter(nullptr);
    isActivated_ = false;
}
