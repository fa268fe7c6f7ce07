/*
 * Builds and animates the label cluster shown at a touch point. It has a lit and a dim label for
 * the tap command, the same pair for the press command, a ring, and a three-finger icon for a
 * give-up. The nodes are made on the first updatePos and are attached only in feedback levels.
 * updateState and the two command updates choose the texts and which label of each pair shows.
 * startFading arms a timer that tick runs down, scaling every opacity, and restart returns
 * everything to the empty, unfaded state. After a give-up, the position, state, command and text
 * updates do nothing until restart.
 */
#include "input/ControlVisualization.h"

#include <algorithm>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCSpriteFrameCache.h"
#include "input/ControlFeedback.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// A sheet frame of that name when its sheet is loaded, else the bundle's image; null without either.
RefPtr<CCSprite> spriteNamed(const std::string& file) {
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file))
        return CCSprite::spriteWithSpriteFrameName(file);
    if (!Files::bundlePath(file)) {
        zlog::warn("control labels: no picture {}", file);
        return nullptr;
    }
    return CCSprite::spriteWithFile(file);
}

// Lit labels are made at opacity 0, while dim ones keep the label's default opacity.
RefPtr<CCLabelBMFont> emptyLabel(const char* font, CCPoint at, float rotation, std::optional<uint8_t> opacity) {
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString("", font);
    if (!label) {
        zlog::warn("control labels: no font {}", font);
        return nullptr;
    }
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    label->setPositionInPixels(at);
    label->setRotation(rotation);
    if (opacity) label->setOpacity(*opacity);
    return label;
}

void setOpacityOf(CCNode* node, int opacity) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) rgba->setOpacity(uint8_t(opacity));
}

void setTextOf(CCLabelBMFont* label, const std::string& text) {
    if (label) label->setString(text);
}

void stopActionsOf(CCNode* node) {
    if (node) node->stopAllActions();
}

bool creatureDying() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    return zent && zent->isDying();
}

}  // namespace

RefPtr<ControlVisualization> ControlVisualization::node() {
    RefPtr<ControlVisualization> v = makeRef<ControlVisualization>();
    v->init();
    return v;
}

bool ControlVisualization::init() {
    if (!CCNode::init()) return false;
    GameRunner* world = GameRunner::instance();
    // Without a world or a HUD layer, the node is made but attached nowhere.
    if (CCNode* hud = world ? world->hudLayer() : nullptr) hud->addChild(this);
    return true;
}

void ControlVisualization::postInitIfNecessary() {
    // Runs once, on the first updatePos. The tap labels sit 60 px left and 40 px up, tilted -30
    // degrees; the press labels sit 60 px right, tilted 30 degrees.
    if (isInited_) return;
    isInited_ = true;
    disabledTapSprite_ = emptyLabel(kDimFont, CCPoint(-60, 40), -30, std::nullopt);
    enabledTapSprite_ = emptyLabel(kLitFont, CCPoint(-60, 40), -30, uint8_t(0));
    enabledPressSprite_ = emptyLabel(kLitFont, CCPoint(60, 40), 30, uint8_t(0));
    disabledPressSprite_ = emptyLabel(kDimFont, CCPoint(60, 40), 30, std::nullopt);
    threeFingers_ = spriteNamed(kThreeFingersFile);
    if (threeFingers_) threeFingers_->setAnchorPoint(CCPoint(0.5f, 0));
    ball_ = spriteNamed(kRingFile);
    if (ball_) ball_->setOpacity(255);

    // Outside the three feedback levels, the nodes exist and are updated but never added, so
    // nothing shows. The three-finger icon is added only by onThreeFingersAt.
    if (!ControlFeedback::showsFeedbackIn(ControlFeedback::currentLevelName())) return;
    for (CCNode* child : {static_cast<CCNode*>(enabledTapSprite_.get()), static_cast<CCNode*>(disabledTapSprite_.get()),
                          static_cast<CCNode*>(enabledPressSprite_.get()),
                          static_cast<CCNode*>(disabledPressSprite_.get()), static_cast<CCNode*>(ball_.get())})
        if (child) addChild(child);
}

void ControlVisualization::updatePos(CCPoint p) {
    if (hasSuicided_) return;
    postInitIfNecessary();
    setPositionInPixels(p);
}

void ControlVisualization::updateState(int32_t state) {
    if (creatureDying() || hasSuicided_) return;
    hasFaded_ = false;
    // When a command already holds the tap label and the state changes to one below 4, or to 5,
    // the text drops back to a dim JUMP. The command stays remembered, so updateTapCommand still
    // ignores new commands. For example, GRAB shown in state 4 followed by state 2 gives a dim
    // JUMP.
    if (currentTapCommand_ && state != currentState_ && (state < 4 || state == 5)) setTapText("JUMP", false);
    if (!currentTapCommand_) setTapText(tapCommandForState(state), false);
    if (!currentPressCommand_) setPressText(pressCommandForState(state), false);
    currentState_ = state;
}

void ControlVisualization::updateTapCommand(const std::optional<std::string>& command) {
    // Only the first tap command after a restart is shown; a null command changes nothing.
    if (!command || hasSuicided_ || currentTapCommand_) return;
    currentTapCommand_ = command;
    setTapText(*command, true);
}

void ControlVisualization::updatePressCommand(const std::optional<std::string>& command) {
    if (hasSuicided_) return;
    if (!command) {
        currentPressCommand_.reset();
        return;
    }
    // Repeating the same command leaves the lit label untouched; a different command replaces it.
    if (currentPressCommand_ == command) return;
    currentPressCommand_ = command;
    setPressText(*command, true);
}

void ControlVisualization::setPairText(CCLabelBMFont* lit, CCLabelBMFont* dim, const std::string& text, bool enabled) {
    const std::string shown = ControlFeedback::localisedLabelText(text);
    setTextOf(lit, shown);
    setTextOf(dim, shown);
    setOpacityOf(lit, enabled ? 255 : 0);
    // Exactly one label of the pair shows: the lit one at 255 or the dim one at kDimOpacity.
    setOpacityOf(dim, enabled ? 0 : kDimOpacity);
}

void ControlVisualization::setTapText(const std::string& text, bool enabled) {
    if (hasSuicided_) return;
    setPairText(enabledTapSprite_.get(), disabledTapSprite_.get(), text, enabled);
    tapEnabled_ = enabled;
}

void ControlVisualization::setPressText(const std::string& text, bool enabled) {
    if (hasSuicided_) return;
    setPairText(enabledPressSprite_.get(), disabledPressSprite_.get(), text, enabled);
    pressEnabled_ = enabled;
}

void ControlVisualization::onThreeFingersAt(CCPoint p) {
    (void)p;
    if (hasSuicided_) return;
    if (threeFingers_ && !threeFingers_->parent()) addChild(threeFingers_.get());
    for (CCNode* n : {static_cast<CCNode*>(enabledTapSprite_.get()), static_cast<CCNode*>(disabledTapSprite_.get()),
                      static_cast<CCNode*>(enabledPressSprite_.get()), static_cast<CCNode*>(disabledPressSprite_.get()),
                      static_cast<CCNode*>(ball_.get())})
        if (n) n->setVisible(false);
    hasSuicided_ = true;
}

void ControlVisualization::startFading() {
    if (!hasFaded_) {
        isFading_ = true;
        // The timer is armed only while the last fade has not finished, and a give-up uses its own
        // fade time. Label actions are stopped in every case.
        fadeTimer_ = hasSuicided_ ? kSuicideFadeTime : kFadeTime;
    }
    stopActionsOf(enabledTapSprite_.get());
    stopActionsOf(disabledTapSprite_.get());
    stopActionsOf(enabledPressSprite_.get());
    stopActionsOf(disabledPressSprite_.get());
}

bool ControlVisualization::tick(float dt) {
    if (!isFading_ || !(fadeTimer_ > 0)) return false;
    fadeTimer_ -= dt;
    const float t = fadeTimer_;
    // A normal fade falls linearly from 1 to 0 over kFadeTime; a give-up fades at half the
    // remaining seconds. For example, half of kFadeTime left gives level 0.5, lit 127 and dim 42.
    const float level = hasSuicided_ ? std::max(t * 0.5f, 0.0f) : std::max(t / kFadeTime, 0.0f);
    // The lit look fades from full opacity, the dim look from its own dim opacity.
    const int lit = int(level * 255) & 0xFF;
    const int dim = int(level * 84.15f);
    setOpacityOf(enabledTapSprite_.get(), tapEnabled_ ? lit : 0);
    setOpacityOf(disabledTapSprite_.get(), tapEnabled_ ? 0 : dim);
    setOpacityOf(enabledPressSprite_.get(), pressEnabled_ ? lit : 0);
    setOpacityOf(disabledPressSprite_.get(), pressEnabled_ ? 0 : dim);
    setOpacityOf(ball_.get(), int(level * 255));
    setOpacityOf(threeFingers_.get(), int(level * 255));
    // Returns true once, on the tick where the timer drops below zero. hasFaded_ then stops
    // startFading from rearming the timer until updateState or restart clears it.
    if (fadeTimer_ < 0) {
        hasFaded_ = true;
        return true;
    }
    return false;
}

void ControlVisualization::restart() {
    // Clears the commands and the give-up so the next touch starts fresh. The texts are emptied,
    // lit labels hidden, dim ones set to full opacity, the ring shown and the three-finger icon
    // removed.
    isFading_ = false;
    hasFaded_ = false;
    hasSuicided_ = false;
    currentTapCommand_.reset();
    currentPressCommand_.reset();
    for (CCLabelBMFont* l : {enabledTapSprite_.get(), disabledTapSprite_.get(), enabledPressSprite_.get(),
                             disabledPressSprite_.get()})
        setTextOf(l, "");
    setOpacityOf(enabledTapSprite_.get(), 0);
    setOpacityOf(enabledPressSprite_.get(), 0);
    setOpacityOf(disabledTapSprite_.get(), 255);
    setOpacityOf(disabledPressSprite_.get(), 255);
    setOpacityOf(ball_.get(), 255);
    if (threeFingers_ && threeFingers_->parent()) threeFingers_->removeFromParentAndCleanup(true);
    for (CCNode* n : {static_cast<CCNode*>(enabledTapSprite_.get()), static_cast<CCNode*>(disabledTapSprite_.get()),
                      static_cast<CCNode*>(enabledPressSprite_.get()), static_cast<CCNode*>(disabledPressSprite_.get()),
                      static_cast<CCNode*>(ball_.get())})
        if (n) n->setVisible(true);
}

void ControlVisualization::instakill() {
    for (CCLabelBMFont* l : {enabledTapSprite_.get(), disabledTapSprite_.get(), enabledPressSprite_.get(),
                             disabledPressSprite_.get()}) {
        if (!l) continue;
        l->stopAllActions();
        if (l->parent() == this) removeChild(l, false);
    }
    // Holding a reference keeps this node alive through its removal from the parent. The labels
    // are first detached without cleanup, but only those still attached here.
    RefPtr<ControlVisualization> keep(this);
    removeFromParentAndCleanup(true);
}

// States 4, 5 and 6 have their own tap and press words. Every other state falls back to JUMP and
// WALK, including 0, which creatureBehaviour returns when there is no creature.
std::string ControlVisualization::tapCommandForState(int32_t state) {
    switch (state) {
        case 6: return "DROP";
        case 5: return "JUMP";
        case 4: return "GRAB";
        default: return "JUMP";
    }
}

std::string ControlVisualization::pressCommandForState(int32_t state) {
    switch (state) {
        case 6: return "PULL";
        case 5: return "BRAKE";
        case 4: return "PULL";
        default: return "WALK";
    }
}
