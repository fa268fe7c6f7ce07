/*
 * Runs the shared life of a sub-menu overlay. initFrom stores the host's pieces and builds a
 * full-screen black quad, openOverlay and hideOverlay dim and restore the host's other buttons,
 * and tick moves fadeTimer_ from kFadeTime (closed) to below zero (open) and back. Each fade step
 * passes the timer to updateSprites, which sets the opacity of the dimmed sprites and host items
 * and hands the clamped time to the subclass's updateOverlay. Touches go to the subclass hooks. A
 * tap that onTap accepts turns fadingIn_ off, and the closing fade then ends in hideOverlay.
 */
#include "ui/MenuOverlay.h"

#include <algorithm>

#include "app/Defaults.h"
#include "audio/MenuSoundSource.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "input/TouchData.h"
#include "render/AnimatedSprite.h"
#include "render/GLHelper.h"

// Packs a box into a ref-counted object so it can be stored as the overlay's active area.
RefPtr<BBWrapper> BBWrapper::wrap(const cpBB& bb) {
    auto w = makeRef<BBWrapper>();
    w->setBb(bb);
    return w;
}

bool MenuOverlay::initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide,
                           CCMenu* menuButtons, MenuOverlayHost* parentMenu) {
    CCLayer::init();
    sourceButton_ = from;
    fadingSprites_ = spritesToHide;
    menuItems_ = menuButtons;
    parentMenu_ = parentMenu;
    fadingIn_ = true;
    // Starting at kFadeTime means fully closed; tick then counts the timer down below zero to open
    // and up past kFadeTime to close.
    fadeTimer_ = kFadeTime;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    const float w = static_cast<float>(Defaults::screenWidth());
    const float h = static_cast<float>(Defaults::screenHeight());
    // The black quad covers the whole screen in pixels; draw rewrites its alpha every frame.
    overlay_ = SimpleRenderData::simpleRenderDataWithNPoints(4, ccColor4F{0, 0, 0, 1});
    overlay_->setVerts({{0, 0}, {w, 0}, {0, h}, {w, h}});
    setTouchMode(kCCTouchesOneByOne);
    // At -129 the overlay takes touches ahead of menus at the default menu priority, and
    // ccTouchBegan claims every touch, so the host's menu gets none while the overlay is up.
    setTouchPriority(kOverlayPriority);
    setIsTouchEnabled(true);
    return true;
}

void MenuOverlay::openOverlay() {
    fadingIn_ = true;
    fadeTimer_ = kFadeTime;
    if (!menuItems_) return;
    // Every host item except the opening button is sent to the background; hideOverlay brings back
    // the same set.
    for (auto& child : menuItems_->children())
        if (auto* b = dynamic_cast<ZentMenuButon*>(child.get()); b && b != sourceButton_.get()) b->enterMenuBackground();
}

void MenuOverlay::enableButtons(bool on) {
    // With on, -130 puts the overlay's own menus ahead of its -129 handler so their buttons work;
    // with off, they fall back to the default priority behind it and touches reach the overlay.
    for (CCMenu* menu : buttons())
        if (menu) menu->setHandlerPriority(on ? kOpenButtonsPriority : kCCMenuHandlerPriority);
}

void MenuOverlay::updateSprites(float time) {
    time = std::clamp(time, 0.0f, kFadeTime);
    // r runs from 1 when closed to 0 when open. Example: timer 0.15 gives r 0.5, so dimmed sprites
    // get 135 and host items 152; fully open they sit at 15 and 50.
    const float r = time / kFadeTime;
    const auto hidden = static_cast<uint8_t>(r * 240 + 15);
    for (auto& s : fadingSprites_) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(s.get())) rgba->setOpacity(hidden);
        // A frame animation (a goal's bunny) has no colour of its own but fades its frame sprite.
        else if (auto* anim = dynamic_cast<AnimatedSprite*>(s.get())) anim->setOpacity(hidden);
    }
    if (menuItems_) {
        for (auto& child : menuItems_->children()) {
            // The opening button keeps its own opacity.
            if (child.get() == sourceButton_.get()) continue;
            if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child.get()))
                rgba->setOpacity(static_cast<uint8_t>(r * 205 + 50));
        }
    }
    updateOverlay(time);
}

void MenuOverlay::tick(float dt) {
    RefPtr<MenuOverlay> keep(this);  // hideOverlay may have the host let go of the overlay
    if (fadingIn_) {
        // Once the opening fade has passed zero, the step does nothing more; buttons are enabled
        // only on the frame the timer crosses zero, and opacity_ is then slightly above 1.
        if (fadeTimer_ < 0) return;
        fadeTimer_ -= dt;
        opacity_ = 1 - fadeTimer_ / kFadeTime;
        updateSprites(fadeTimer_);
        if (fadeTimer_ < 0) enableButtons(true);
    } else {
        // The closing fade stops after passing kFadeTime, so hideOverlay runs once; opacity_ is
        // then below 0 and draw skips the quad.
        if (fadeTimer_ > kFadeTime) return;
        fadeTimer_ += dt;
        opacity_ = 1 - fadeTimer_ / kFadeTime;
        updateSprites(fadeTimer_);
        if (fadeTimer_ > kFadeTime) {
            enableButtons(true);
            hideOverlay();
        }
    }
}

void MenuOverlay::draw() {
    // drawBlack_ stays off unless a subclass turns it on.
    if (!drawBlack_ || opacity_ <= 0) return;
    CCGLProgram* program = shaderProgram();
    if (!program || !overlay_ || overlay_->nVerts() < 4) return;
    ++nQuadDraws_;
    // Alpha is 0.8 × opacity_, so 0.8 when fully open, capped at 1 for any overshoot past the open
    // end.
    overlay_->setColor(ccColor4F{0, 0, 0, std::min(opacity_ * 0.8f, 1.0f)});
    // The corners and colours go through the layer's buffer object.
    useShaderProgramWithBuiltins();
    GLHelper::drawColoredQuad(quadBuffer_, overlay_->verts(), overlay_->colors());
}

bool MenuOverlay::ccTouchBegan(CCTouch* touch, CCEvent*) {
    RefPtr<InputWrapper> w = InputWrapper::wrap(touch);
    onTouchDown(w.get());
    // Claiming every touch makes the moves and the end of the touch come here too.
    return true;
}

void MenuOverlay::ccTouchMoved(CCTouch* touch, CCEvent*) {
    RefPtr<InputWrapper> w = InputWrapper::wrap(touch);
    onDrag(w.get());
}

void MenuOverlay::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // While a subclass marks a button as pressed, lifting the finger neither closes the overlay
    // nor reaches onTouchUp.
    if (buttonPressed_) return;
    RefPtr<MenuOverlay> keep(this);
    RefPtr<InputWrapper> w = InputWrapper::wrap(touch);
    // onTouchUp runs only when the tap did not start the closing fade.
    if (!onTap(w.get())) {
        RefPtr<InputWrapper> again = InputWrapper::wrap(touch);
        onTouchUp(again.get());
    }
}

void MenuOverlay::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    RefPtr<MenuOverlay> keep(this);
    RefPtr<InputWrapper> w = InputWrapper::wrap(touch);
    onTouchCancelled(w.get());
}

bool MenuOverlay::onTap(TouchInput* touch) {
    if (activeArea_ && touch) {
        const CCPoint p = touch->touchLocation();
        // Taps inside the active area belong to the controls and never close the overlay.
        if (activeArea_->containsPoint(p.x, p.y)) return false;
    }
    // A subclass can veto closing.
    if (menuCloseCancelled()) return false;
    enableButtons(false);
    fadingIn_ = false;
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup("SUB_MENU_CLOSING");
    return true;
}

void MenuOverlay::hideOverlay() {
    if (!menuItems_) return;
    for (auto& child : menuItems_->children())
        if (auto* b = dynamic_cast<ZentMenuButon*>(child.get()); b && b != sourceButton_.get())
            b->returnFromMenuBackground();
}
