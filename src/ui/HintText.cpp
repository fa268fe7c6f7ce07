/*
 * Builds a tip text from a level's custom data on a rogue anchor body, translating it when
 * possible, and runs its fades from tick. The constructor reads placement and fade settings. Tick
 * counts the two start timers down in world tick time, and each fires one fade when it crosses
 * below zero. Once the world reports playing finished, tick starts one level-end fade to
 * transparent and stops the timers. Each fade goes through fadeTo, which cancels any running fade
 * first.
 */
#include "ui/HintText.h"

#include <algorithm>

#include "app/Localisations.h"
#include "core/GameRunner.h"
#include "framework/CCActionInterval.h"
#include "framework/CCDirector.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"

namespace {

// Gives null both when the name is missing and when the data is not a dictionary.
const PlistValue* key(const PlistValue& data, const char* name) { return data.isDict() ? data.find(name) : nullptr; }

bool flag(const PlistValue& data, const char* name) { return LevelValues::looseFlag(key(data, name)); }

}  // namespace

HintText::HintText(cpVect at, const PlistValue& customData)
    : SimpleConstruct(kCollisionType, anchorAt(at), {}, nullptr) {
    cpBodySetUserData(body(), this);
    setAffectedByGravity(false);
    setTargetLayer(kTargetLayer);
    setCustomData(customData);

    const std::string text = LevelValues::text(key(customData, "text")).value_or("");
    text_ = TextSprite::initWithText(shownText(text), at);
    if (!text_) zlog::error("HintText: the text \"{}\" cannot be shown", text);

    if (text_) {
        if (flag(customData, "centeredX")) {
            text_->setAnchorPoint(CCPoint(0.5f, 0.5f));
            const float centreX = CCDirector::sharedDirector()->winSizeInPixels().width / 2;
            text_->setPositionInPixels(CCPoint(centreX, static_cast<float>(at.y)));
        } else {
            text_->setAnchorPoint(CCPoint(0, 0.5f));
        }
    }
    // A negative fadeLength is clamped to 0, which makes the timed fades instant.
    fadeLength_ = std::max(0.0f, LevelValues::floatValue(key(customData, "fadeLength")));
    if (flag(customData, "fadeIn")) {
        // Tick counts down only a timer that is 0 or more, so a negative start time never fires
        // and the text, already at opacity 0, stays hidden.
        fadeInStartTimer_ = LevelValues::floatValue(key(customData, "startFadingInAt"));
        if (text_) text_->setOpacity(0);
    }
    if (flag(customData, "fadeOut")) fadeOutStartTimer_ = LevelValues::floatValue(key(customData, "startFadingOutAt"));

    setSprite(text_.get());
    addSprite(text_.get());
    postInit();
}

cpBody* HintText::anchorAt(cpVect at) {
    cpBody* b = PhysicsBody::newRogueBody();
    cpBodySetPosition(b, at);
    return b;
}

std::string HintText::shownText(const std::string& english) {
    Localisations* l = Localisations::instance();
    if (!l || l->inEnglish() || english.empty()) return english;
    // The table answers "" for a text it does not hold: the tip is then shown as written.
    std::string translated = l->translate(english);
    return translated.empty() ? english : translated;
}

void HintText::fadeTo(float duration, uint8_t opacity) {
    if (!text_) return;
    // Stopping running actions first keeps an overlapping fade-in and fade-out from fighting over
    // the opacity.
    text_->stopAllActions();
    text_->runAction(CCFadeTo::actionWithDuration(duration, opacity).get());
}

void HintText::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    if (world && world->playingFinished()) {
        // The flag starts the level-end fade only once; after playing has finished, the start
        // timers are no longer counted.
        if (!levelEndFadeStarted_) {
            levelEndFadeStarted_ = true;
            fadeTo(kLevelEndFadeLength, 0);
        }
        return;
    }
    if (fadeInStartTimer_ >= 0) {
        fadeInStartTimer_ -= dt;
        if (fadeInStartTimer_ < 0) {
            fadeTo(fadeLength_, 255);
            fadedOut_ = false;
        }
    }
    if (fadeOutStartTimer_ >= 0) {
        fadeOutStartTimer_ -= dt;
        if (fadeOutStartTimer_ < 0) {
            fadeTo(fadeLength_, 0);
            fadedOut_ = true;
        }
    }
}
