/*
 * Implements the menu button's input handling and animation. Press, release and activation run
 * short scale actions, tracked in currentActions_ so that stopFocusActions can cancel them, and
 * they set the fade timers. tick, called by the game runner because the button is a Tickable,
 * turns those timers into targetOpacity_ and the background's opacity, and a flash overrides both
 * while it lasts. onEnter and onExit register the button with the runner and mark it for removal,
 * and the world callbacks keep listedIn_ in step with the list that holds it, so a button that
 * leaves and returns before the next tick is not added twice.
 */
#include "ui/ZentMenuButon.h"

#include <algorithm>
#include <cmath>

#include "audio/MenuSoundSource.h"
#include "core/GameRunner.h"
#include "framework/CCActionInterval.h"
#include "platform/Log.h"

namespace {

constexpr float kPressFade = 0.1f;     // background in and out while pressed
constexpr float kFullLight = 0.4f;     // background level of a pressed button
constexpr float kPulseTop = 0.4f;      // attention pulse, seconds up and down
constexpr float kBackgroundFade = 0.5f;

// Falls back to an empty sprite, so later code uses sprite_ and background_ without null checks.
RefPtr<CCSprite> spriteOrEmpty(const std::string& file) {
    RefPtr<CCSprite> s = CCSprite::spriteWithFile(file);
    if (s) return s;
    zlog::error("ZentMenuButon: image {} missing", file);
    return CCSprite::node();
}

// Does nothing when the menu sound source or its inner sound source is missing.
void playMenuSound(const char* group) {
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup(group);
}

}  // namespace

RefPtr<ZentMenuButon> ZentMenuButon::buttonWithDelegate(Callback callback, const std::string& imgFile) {
    return buttonWithDelegate(std::move(callback), imgFile, kDefaultBackground);
}

RefPtr<ZentMenuButon> ZentMenuButon::buttonWithDelegate(Callback callback, const std::string& imgFile,
                                                        const std::string& bgFile) {
    auto b = makeRef<ZentMenuButon>();
    b->initWithDelegate(std::move(callback), imgFile, bgFile);
    return b;
}

bool ZentMenuButon::initWithDelegate(Callback callback, const std::string& imgFile, const std::string& bckgrndFile) {
    initWithBlock(std::move(callback));
    // Re-initialising restores the rest scale and forgets any tracked actions.
    targetScale_ = 1.0f;
    currentActions_.clear();
    sprite_ = spriteOrEmpty(imgFile);
    background_ = spriteOrEmpty(bckgrndFile);
    background_->setAnchorPoint(ccp(0, 0));
    background_->setOpacity(0);
    sprite_->setAnchorPoint(ccp(0, 0));
    // The background sets the touch area; without its picture the image does, so that the
    // button can still be pressed.
    const CCSize bgSize = background_->contentSize();
    setContentSize(bgSize.width > 0 && bgSize.height > 0 ? bgSize : sprite_->contentSize());
    addChild(background_.get());
    addChild(sprite_.get());
    return true;
}

void ZentMenuButon::setTargetScale(float s) {
    targetScale_ = s;
    setScale(s);
}

void ZentMenuButon::setExtraTouchArea(float m) {
    const CCRect r = rect();
    setTouchRect(CCRect(r.origin.x - m, r.origin.y - m, r.size.width + 2 * m, r.size.height + 2 * m));
}

void ZentMenuButon::runScaleAction(float to) {
    // Each press or release appends one action; only stopFocusActions empties the list.
    RefPtr<CCScaleTo> action = CCScaleTo::actionWithDuration(0.1, to);
    runAction(action.get());
    currentActions_.emplace_back(action);
}

void ZentMenuButon::selected() {
    if (!isEnabled()) return;
    CCMenuItem::selected();
    // Stops a still-running release swell before the press swell starts from the rest scale.
    stopFocusActions();
    setScale(targetScale_);
    runScaleAction(1.1f * targetScale_);
    currentlyPressed_ = true;
    // The fade-in starts from the present level: targetOpacity_ 0.2 gives (1 - 0.2 / 0.4) * 0.1 =
    // 0.05 s left, which tick turns back into q = 0.5, that is 0.2.
    fadeTimer_ = (1 - targetOpacity_ / kFullLight) * kPressFade;
    // Resets the pulse, so after release the highlight pulse starts again from its low point.
    highlightTimer_ = 0;
}

void ZentMenuButon::unselected() {
    if (!isEnabled()) return;
    CCMenuItem::unselected();
    stopFocusActions();
    runScaleAction(targetScale_);
    currentlyPressed_ = false;
    // The release fade also starts from the present level: targetOpacity_ 0.4 gives 0.1 s, and 0
    // gives 0 s.
    fadeTimer_ = targetOpacity_ / kFullLight * kPressFade;
}

void ZentMenuButon::activate() {
    // A disabled button still answers a tap with the disabled click sound, but runs no callback.
    if (!isEnabled()) {
        playMenuSound("BUTTON_DISABLED_CLICK");
        return;
    }
    RefPtr<ZentMenuButon> keep(this);  // the callback may take the button out of its menu
    playMenuSound("BUTTON_CLICK");
    stopFocusActions();
    setScale(targetScale_);
    CCMenuItem::activate();
    // Runs after the callback, so the release animation plays even when the callback changed the
    // button; it returns at once if the callback disabled it.
    unselected();
}

void ZentMenuButon::stopFocusActions() {
    for (auto& a : currentActions_) stopAction(a.get());
    currentActions_.clear();
}

void ZentMenuButon::setIsEnabled(bool enabled) {
    // Disabled buttons are dimmed to 76 of 255 on each channel of both images.
    setColor(enabled ? ccColor3B{255, 255, 255} : ccColor3B{76, 76, 76});
    CCMenuItem::setIsEnabled(enabled);
}

void ZentMenuButon::setColor(const ccColor3B& c) {
    color_ = c;
    if (sprite_) sprite_->setColor(c);
    if (background_) background_->setColor(c);
}

ccColor3B ZentMenuButon::color() const { return color_; }

void ZentMenuButon::setOpacity(uint8_t o) {
    if (sprite_) sprite_->setOpacity(o);
}

// With no image the button reports full opacity.
uint8_t ZentMenuButon::opacity() const { return sprite_ ? sprite_->opacity() : 255; }

void ZentMenuButon::setToggled(bool on) {
    toggledOn_ = on;
    // The toggled light is added to targetOpacity_ in tick, and the sum is capped at 1.
    toggledOpacity_ = on ? kFullLight : 0;
}

void ZentMenuButon::enterMenuBackground() {
    // The fade-out time scales with the present level: at 0.4 the timer starts at 0.5 s, and
    // tick's 2 * timer * 0.4 begins at 0.4 and reaches 0 with the timer.
    highlightTimer_ = targetOpacity_ / kFullLight * kBackgroundFade;
    currentlyPressed_ = false;
    onBackground_ = true;
}

void ZentMenuButon::returnFromMenuBackground() {
    onBackground_ = false;
    highlightDown_ = false;
    // A negative timer makes the highlighted branch of tick fade up from 0 to 0.1 over
    // kBackgroundFade seconds before the pulse resumes.
    highlightTimer_ = -kBackgroundFade;
}

void ZentMenuButon::onEnter() {
    CCMenuItem::onEnter();
    // ticking_ prevents a second registration while the button is already listed.
    if (ticking_) return;
    GameRunner* world = GameRunner::unsafeInstance();
    // Without a running world ticking_ stays false, so a later onEnter tries again.
    if (!world) return;
    ticking_ = true;
    if (listedIn_.get() == world && leftScene_) {
        // Still in this world's list, waiting to be dropped: stay instead.
        leftScene_ = false;
        return;
    }
    leftScene_ = false;
    world->addTickable(TickableHandle(static_cast<Tickable*>(this)));
}

void ZentMenuButon::onExit() {
    CCMenuItem::onExit();
    if (!ticking_) return;
    ticking_ = false;
    // The world drops tickables that answer isFinished at the start of its next tick; that is the
    // one safe moment, as the button may leave the scene while the world walks its list.
    if (GameRunner::unsafeInstance()) leftScene_ = true;
}

void ZentMenuButon::onBirthInWorld(GameRunner* world) { listedIn_ = world; }

// Leaving the world's list clears leftScene_, so a later onEnter registers the button afresh.
void ZentMenuButon::onDeathInWorld(GameRunner* world) {
    if (listedIn_.get() == world) listedIn_ = nullptr;
    leftScene_ = false;
}

void ZentMenuButon::onRemoveInWorld(GameRunner* world) {
    if (listedIn_.get() == world) listedIn_ = nullptr;
}

void ZentMenuButon::tick(float dt) {
    // A button waiting to be dropped changes nothing, so its background keeps its last opacity.
    if (leftScene_) return;
    // The branches exclude each other in this order: a sub-menu over the button wins over
    // pressing, pressing over the release fade, and the release fade over the highlight pulse.
    if (onBackground_) {
        if (highlightTimer_ >= 0) {
            highlightTimer_ -= dt;
            targetOpacity_ = highlightTimer_ >= 0 ? 2 * highlightTimer_ * kFullLight : 0;
        }
    } else if (currentlyPressed_) {
        if (fadeTimer_ >= 0) {
            fadeTimer_ -= dt;
            if (fadeTimer_ < 0) {
                // Once the fade ends the timer stays negative and the level holds at kFullLight
                // until release.
                targetOpacity_ = kFullLight;
            } else {
                const float q = 1 - fadeTimer_ / kPressFade;
                // A highlighted button fades within its pulse range of 0.1 to 0.4 instead of 0 to
                // kFullLight.
                targetOpacity_ = highlighted_ ? q * 0.3f + 0.1f : q * kFullLight;
            }
        }
    } else if (fadeTimer_ >= 0) {
        fadeTimer_ -= dt;
        if (fadeTimer_ < 0) {
            targetOpacity_ = highlighted_ ? 0.1f : 0;
        } else {
            const float q = fadeTimer_ / kPressFade;
            targetOpacity_ = highlighted_ ? q * 0.3f + 0.1f : q * kFullLight;
        }
    } else if (highlighted_) {
        if (highlightTimer_ < 0) {
            // Back from under a sub-menu: fade in to the pulse's low level.
            highlightTimer_ = std::min(highlightTimer_ + dt, 0.0f);
            targetOpacity_ = (1 - 2 * std::fabs(highlightTimer_)) * 0.1f;
        } else {
            // Triangle pulse: the timer climbs to kPulseTop, then falls back to 0, so one full
            // pulse takes 0.8 s.
            if (!highlightDown_) {
                highlightTimer_ += dt;
                if (highlightTimer_ > kPulseTop) {
                    highlightTimer_ = kPulseTop;
                    highlightDown_ = true;
                }
            } else {
                highlightTimer_ -= dt;
                if (highlightTimer_ < 0) {
                    highlightTimer_ = 0;
                    highlightDown_ = false;
                }
            }
            targetOpacity_ = highlightTimer_ / kPulseTop * 0.3f + 0.1f;
            // The scale peaks at targetScale_ + 0.1 at the top of the pulse.
            setScale(targetScale_ + std::fabs(highlightTimer_) / kPulseTop * 0.1f);
        }
    }

    if (flashTimer_ > 0) {
        flashTimer_ = std::max(flashTimer_ - dt, 0.0f);
        const float e = kFlashTime - flashTimer_;
        // The flash level rises from 0 to kFullLight in the first 0.05 s, then falls linearly: at
        // e = 0.25 it is (1 - 0.2 / 0.4) * 0.4 = 0.2, and at e = 0.45 it is 0.
        float f = e <= 0.05f ? e / 0.05f * kFullLight : (1 - (e - 0.05f) / 0.4f) * kFullLight;
        f = std::min(f, 1.0f);
        // Set directly, so it overrides the pulse scale set earlier in the same tick, reaching at
        // most targetScale_ + 0.12.
        setScale(targetScale_ + f * 0.3f);
        background_->setOpacity(static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255));
    } else {
        // Outside a flash the background shows the state level plus the toggled light, capped at
        // full opacity.
        background_->setOpacity(static_cast<uint8_t>(std::min(targetOpacity_ + toggledOpacity_, 1.0f) * 255));
    }
}
