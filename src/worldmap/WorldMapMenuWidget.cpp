/*
 * Builds and animates the world map's bottom bar: per-world star and crown counts, the world name,
 * a dark-world button and a settings button over a window-wide strip, plus vignettes. The light-
 * and dark-world items sit in two lists. Their visibility follows LevelOrder2's dark-world flag,
 * and their opacity follows the parent layer's dwAlpha each tick. Every sliding node is in
 * bottomSprites_. hideMenu and showMenu only set timers and flags; tick moves the nodes by the
 * change in offset, tracked in currentBottomOffset_, and fades the vignettes.
 */
#include "worldmap/WorldMapMenuWidget.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "audio/MenuSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "framework/CCDirector.h"
#include "level/LevelOrder2.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "ui/SettingsMenu.h"
#include "ui/Vignettes.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapSoundSource.h"

namespace {

// A picture of the bundle by name ("name" or "name.png"); an empty sprite when it is missing.
RefPtr<CCSprite> picture(const std::string& name) {
    std::string base = name;
    // Only names longer than ".png" lose that suffix, so "a.png" becomes "a" while ".png" itself
    // is kept.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(base, "png", "");
    RefPtr<CCSprite> s = path ? CCSprite::spriteWithFile(*path) : nullptr;
    if (s) return s;
    zlog::error("world-map menu bar: picture {} missing", name);
    // An empty node is returned instead of null, so callers can still scale and place it.
    return CCSprite::node();
}

std::string pictureFile(const std::string& name) {
    // A name that isn't found still yields a file name, by appending ".png".
    return CrossPlatformPaths::crossplatformPathFor(name, "png", "").value_or(name + ".png");
}

RefPtr<CCLabelBMFont> label(const std::string& text, const std::string& font) {
    if (RefPtr<CCLabelBMFont> l = CCLabelBMFont::labelWithString(text, font)) return l;
    // Without the font the place stays, empty: the bar still works.
    RefPtr<CCLabelBMFont> empty = makeRef<CCLabelBMFont>();
    return empty;
}

void playMenuSound(const char* group) {
    // The sound plays only when both the menu source and its sound source exist.
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup(group);
}

void setOpacityOf(CCNode* n, uint8_t opacity) {
    // Only nodes with colour get an opacity, but every node is hidden at opacity 0, so a fully
    // faded item stops drawing.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(n)) rgba->setOpacity(opacity);
    n->setVisible(opacity != 0);
}

}  // namespace

RefPtr<WorldMapMenuWidget> WorldMapMenuWidget::initWithDWOpening(bool dwOpening, MapDrawingLayer* parent) {
    RefPtr<WorldMapMenuWidget> w = makeRef<WorldMapMenuWidget>();
    w->CCLayer::init();
    w->parentMDL_ = parent;
    // Captured raw by the button callbacks, so they add no reference to the widget.
    WorldMapMenuWidget* self = w.get();
    // 1.
    LevelOrder2* order = LevelOrder2::instance();
    SavedStats* stats = SavedStats::instance();
    // Both flags are false when their singleton is absent.
    const bool inDW = order && order->inDarkWorld;
    const bool dwPressed = stats && stats->dwButtonPressed();
    // 2. The world names and the counts (written once).
    w->lwLabel_ = label("LIGHT WORLD", "existence_20_b1.fnt");
    w->dwLabel_ = label("DARK WORLD", "existence_20_b1.fnt");
    w->lwLabel_->setAnchorPoint(ccp(0.5, 0.5));
    w->dwLabel_->setAnchorPoint(ccp(0.5, 0.5));
    auto count = [](int got, int max) { return fmt::format("{}/{}", got, max); };
    // For example, 12 of 90 stars shows "12/90"; without the order every count reads "0/0".
    w->nStarsLabel_ = label(order ? count(order->nstarsGot(), order->nMaxStars()) : "0/0", "existence_24_b1.fnt");
    w->nStarsLabelDW_ = label(order ? count(order->nstarsGotDW(), order->nMaxStarsDW()) : "0/0", "existence_24_b1.fnt");
    w->nCrownsLabel_ = label(order ? count(order->nCrownsGot(), order->nMaxCrowns()) : "0/0", "existence_24_b1.fnt");
    // 3., 4. The icons.
    w->starSprite_ = picture("FIX_linssi_tahti_umpi_02");
    w->starSpriteDW_ = picture("FIX_dw_kallo_taysi_3.png");
    w->crownSprite_ = picture("kruunu_alapalkki.png");
    w->starSprite_->setScale(0.65);
    w->starSpriteDW_->setScale(0.65);
    // The counts and the crown are right-anchored at their x; the star icons are left-anchored.
    for (CCNode* n : {static_cast<CCNode*>(w->nStarsLabel_.get()), static_cast<CCNode*>(w->nStarsLabelDW_.get()),
                      static_cast<CCNode*>(w->nCrownsLabel_.get()), static_cast<CCNode*>(w->crownSprite_.get())})
        n->setAnchorPoint(ccp(1, 0.5));
    w->starSprite_->setAnchorPoint(ccp(0, 0.5));
    w->starSpriteDW_->setAnchorPoint(ccp(0, 0.5));
    // 5. Places, in pixels, from the right end of the bar.
    const double X = Defaults::screenPositionFromIPhoneCoords(ccp(452, 300)).x;
    const double halfWidth = CCDirector::sharedDirector()->winSizeInPixels().width / 2;
    w->nCrownsLabel_->setPositionInPixels(ccp(X, 23));
    w->starSprite_->setPositionInPixels(ccp(X - 100, 26));
    w->starSpriteDW_->setPositionInPixels(ccp(X - 100, 26));
    w->nStarsLabel_->setPositionInPixels(ccp(X - 110, 23));
    w->nStarsLabelDW_->setPositionInPixels(ccp(X - 110, 23));
    w->crownSprite_->setPositionInPixels(ccp(X + 32, 26));
    // The names end centred on the window. Until the dark-world button has ever been pressed, they
    // start at kWorldNameStartX, and the one-time slide in tick moves them to the centre.
    w->worldLabelFinalPos_ = float(halfWidth);
    w->worldLabelStartPos_ = float(halfWidth);
    double nameX = halfWidth;
    if (!dwPressed) {
        nameX = kWorldNameStartX;
        w->worldLabelStartPos_ = kWorldNameStartX;
    }
    w->lwLabel_->setPositionInPixels(ccp(nameX, 23));
    w->dwLabel_->setPositionInPixels(ccp(nameX, 23));
    // 6. The strip and its upper line.
    RefPtr<CCSprite> strip = picture("shade_white.png");
    strip->setScaleY(0.8125);
    strip->setOpacity(237);
    strip->setColor(ccColor3B{10, 10, 10});
    strip->setAnchorPoint(ccp(0, 0));
    strip->setPositionInPixels(ccp(0, 0));
    RefPtr<CCSprite> line = picture("shade_white.png");
    line->setScaleY(0.015625);
    line->setOpacity(127);
    line->setAnchorPoint(ccp(0, 0));
    line->setPositionInPixels(ccp(0, 52));
    w->strip_ = strip;
    w->stripLine_ = line;
    // Stretches the strip and its line to the window's width; tick repeats this so a resize is
    // followed.
    w->fitBarToWindow();
    // 7.
    w->vignettes_ = Vignettes::init(false);
    w->addChild(w->vignettes_.get());
    // 8.
    w->bottomSprites_ = {strip,
                         line,
                         w->nStarsLabel_,
                         w->starSprite_,
                         w->nStarsLabelDW_,
                         w->starSpriteDW_,
                         w->lwLabel_,
                         w->dwLabel_,
                         w->nCrownsLabel_,
                         w->crownSprite_};
    w->isVisible_ = true;
    for (const RefPtr<CCNode>& n : w->bottomSprites_) w->addChild(n.get());
    w->lwSprites_ = {w->nStarsLabel_, w->starSprite_, w->lwLabel_};
    w->dwSprites_ = {w->nStarsLabelDW_, w->starSpriteDW_, w->dwLabel_};
    // 9. The dark-world button: a skull from 30 stars on, a lock below.
    const int stars = stats ? stats->nStarsCollected() : 0;
    // Decided once, here, from the saved star count.
    w->dwButtonUnlocked_ = stars >= kStarsForDarkWorld;
    if (w->dwButtonUnlocked_) {
        w->darkWorldButton_ = ZentMenuButon::buttonWithDelegate([self](CCMenuItem*) { self->darkWorldPushed(); },
                                                                pictureFile("dw_kallo_kartta"),
                                                                pictureFile("alapalkki_tausta"));
        // The highlight stays until the first press, which clears it.
        if (!dwPressed) w->darkWorldButton_->highlight();
    } else {
        w->darkWorldButton_ = ZentMenuButon::buttonWithDelegate([self](CCMenuItem*) { self->lockedDWPushed(); },
                                                                pictureFile("dw_lukko_pieni_20"),
                                                                pictureFile("alapalkki_tausta"));
    }
    // The toggle starts at the current world, so the first press flips to the other one.
    if (inDW) w->darkWorldButton_->setToggled();
    w->darkWorldButton_->setTargetScale(0.7f);
    w->darkWorldButton_->setIsEnabled(true);
    // 10.
    w->settingsButton_ = ZentMenuButon::buttonWithDelegate([self](CCMenuItem*) { self->settingsPushed(); },
                                                           pictureFile("map_alapalkki_sound"),
                                                           pictureFile("alapalkki_tausta"));
    w->settingsButton_->setTargetScale(0.7f);
    // 11.
    w->buttons_ = CCMenu::menuWithItems({w->settingsButton_.get()});
    // Each button has its own menu so the two can be placed apart.
    w->dwButtons_ = CCMenu::menuWithItems({w->darkWorldButton_.get()});
    w->settingsButton_->setExtraTouchArea(17);
    w->darkWorldButton_->setExtraTouchArea(17);
    for (CCMenu* m : {w->buttons_.get(), w->dwButtons_.get()}) {
        m->setAnchorPoint(ccp(0, 0.5));
        m->alignItemsHorizontallyWithPadding(30);
    }
    w->buttons_->setPositionInPixels(ccp(120, 25));
    w->dwButtons_->setPositionInPixels(ccp(54, 25));
    w->addChild(w->buttons_.get());
    w->addChild(w->dwButtons_.get());
    // 12. While the opening waits, a lock stands in the button's place.
    if (dwOpening) {
        w->darkWorldButton_->setVisible(false);
        // The lock icon goes into bottomSprites_ so it slides with the bar, and starts where the
        // dark-world menu stands.
        w->tmpDWLockIcon_ = picture("dw_lukko_pieni_20.png");
        w->tmpDWLockIcon_->setAnchorPoint(ccp(0.5, 0.5));
        w->tmpDWLockIcon_->setScale(0.7);
        w->tmpDWLockIcon_->setPositionInPixels(w->dwButtons_->positionInPixels());
        w->bottomSprites_.push_back(w->tmpDWLockIcon_);
        w->addChild(w->tmpDWLockIcon_.get());
    }
    // 13.
    if (Defaults::isIphoneX()) {
        // On iPhone X, the counts and icons move 50 px left and the button menus 50 px right.
        for (CCNode* n : {static_cast<CCNode*>(w->nStarsLabel_.get()), static_cast<CCNode*>(w->nStarsLabelDW_.get()),
                          static_cast<CCNode*>(w->nCrownsLabel_.get()), static_cast<CCNode*>(w->starSprite_.get()),
                          static_cast<CCNode*>(w->starSpriteDW_.get()), static_cast<CCNode*>(w->crownSprite_.get())}) {
            const CCPoint p = n->positionInPixels();
            n->setPositionInPixels(ccp(p.x - 50, p.y));
        }
        for (CCMenu* m : {w->buttons_.get(), w->dwButtons_.get()}) {
            const CCPoint p = m->positionInPixels();
            m->setPositionInPixels(ccp(p.x + 50, p.y));
        }
    }
    // 14.
    w->bottomSprites_.push_back(w->buttons_);
    w->bottomSprites_.push_back(w->dwButtons_);
    // 15. The sound settings, opened over the map without dimming anything.
    w->settingsMenu_ = makeRef<SettingsMenu>();
    w->settingsMenu_->initFrom(w->settingsButton_.get(), {}, nullptr, self);
    w->settingsMenu_->setDrawBlack(true);
    // 16.
    w->showMenuInstantly();
    // Only the current world's counts, icon and name are left visible.
    w->updateVisibilities();
    return w;
}

WorldMapMenuWidget::~WorldMapMenuWidget() = default;

void WorldMapMenuWidget::fitBarToWindow() {
    const double width = CCDirector::sharedDirector()->winSizeInPixels().width;
    for (CCSprite* s : {strip_.get(), stripLine_.get()}) {
        const double own = s ? s->contentSizeInPixels().width : 0;
        // The x scale is window width over the sprite's own width: a 32-pixel sprite in a
        // 2048-pixel window gets 64. A zero-width sprite, such as the empty node for a missing
        // picture, is skipped instead of divided by.
        if (own > 0) s->setScaleX(float(width / own));
    }
}

void WorldMapMenuWidget::updateVisibilities() {
    LevelOrder2* order = LevelOrder2::instance();
    const bool inDW = order && order->inDarkWorld;
    for (const RefPtr<CCNode>& n : lwSprites_) n->setVisible(!inDW);
    for (const RefPtr<CCNode>& n : dwSprites_) n->setVisible(inDW);
}

void WorldMapMenuWidget::moveBottomSprites(float dy) {
    for (const RefPtr<CCNode>& n : bottomSprites_) {
        const CCPoint p = n->positionInPixels();
        // Moves by a difference, so offsets already applied, such as the iPhone X shift, are kept.
        n->setPositionInPixels(ccp(p.x, p.y + dy));
    }
}

void WorldMapMenuWidget::hideBottomSprites() {
    isVisible_ = false;
    animating_ = false;
    // Moves down only the distance left: at an offset of 20 of 60 it moves 40, and a second call
    // moves nothing. Any running slide stops and the vignettes go fully opaque.
    const float down = kSlideDistance - currentBottomOffset_;
    currentBottomOffset_ = kSlideDistance;
    moveBottomSprites(-down);
    if (vignettes_) vignettes_->setVignetteOpacity(1);
}

void WorldMapMenuWidget::hideMenu() {
    isVisible_ = false;
    animating_ = fading_ = animOut_ = true;
    // The bar slides from where it stands now.
    offsetTimer_ = kSlideTime * (1 - currentBottomOffset_ / kSlideDistance);
    // The fade always restarts at full length, whatever the slide offset.
    fadeTimer_ = kSlideTime;
}

void WorldMapMenuWidget::showMenu() {
    // A call made during a slide or fade is ignored.
    if (animating_ || fading_) return;
    showMenu(true);
}

void WorldMapMenuWidget::showMenu(bool fade) {
    // isVisible_ is set only in tick's fade branch, when fadeTimer_ runs out with animOut_ false.
    if (isVisible_) return;
    offsetTimer_ = kSlideTime;
    animating_ = true;
    animOut_ = false;
    fading_ = fade;
    fadeTimer_ = kSlideTime;
}

void WorldMapMenuWidget::hideVignettes() {
    // The direction comes from animOut_ as the last slide left it: after a show it fades the
    // vignettes toward 0.
    fading_ = true;
    fadeTimer_ = kSlideTime;
}

void WorldMapMenuWidget::hideVignettesInstantly() {
    if (vignettes_) vignettes_->setVignetteOpacity(0);
}

void WorldMapMenuWidget::settingsPushed() {
    // A second press while open does nothing; the menu is added as a child only while open.
    if (settingsOpen_ || !settingsMenu_) return;
    settingsOpen_ = true;
    addChild(settingsMenu_.get());
    settingsMenu_->openOverlay();
    playMenuSound("SUB_MENU_OPENING");
}

void WorldMapMenuWidget::onSettingsClosed() {
    if (!settingsOpen_) return;
    settingsOpen_ = false;
    // It is removed without cleanup, so the same menu can be added again on the next press.
    if (settingsMenu_ && settingsMenu_->parent()) settingsMenu_->removeFromParentAndCleanup(false);
}

void WorldMapMenuWidget::darkWorldPushed() {
    // Presses are ignored while the bar slides.
    if (animating_) return;
    SavedStats* stats = SavedStats::instance();
    // Only the first press ever, when the saved flag is unset, starts the names' slide, and with
    // no wait. The flag is saved even if the button is missing.
    if (stats && !stats->dwButtonPressed()) {
        dwOpeningAnimationRunning_ = true;
        dwOpeningWaitTimer_ = 0;
        dwOpeningTimer_ = kSlideTime;
    }
    if (stats) stats->markDWButtonPressed();
    if (!darkWorldButton_) return;
    darkWorldButton_->setHighlighted(false);
    const bool dark = !darkWorldButton_->toggledOn();
    darkWorldButton_->setToggled(dark);
    // The parent hears the new state: true means the dark world is now shown.
    if (parentMDL_) parentMDL_->onDarkWorldEnabled(dark);
}

void WorldMapMenuWidget::lockedDWPushed() {
    if (parentMDL_)
        if (MapSoundSource* sounds = parentMDL_->mapSounds()) sounds->onLockedTap();
    // The pulse starts only when none is running (timer below 0), so taps during a pulse don't
    // restart it.
    if (lockedPulseTimer_ < 0) lockedPulseTimer_ = LockButton::kPulseTime;
    // One answer is made on the first tap and reused.
    if (!lockAnswer_) lockAnswer_ = makeRef<LockAnswer>();
    SavedStats* stats = SavedStats::instance();
    lockAnswer_->show(this, starsNeededText(kStarsForDarkWorld, stats ? stats->nStarsCollected() : 0), CCPointZero);
    // Its left end past the settings button's right end (at the button's resting size), its middle
    // on the line of the bar's texts, wherever the bar stands in its slide.
    double x = 0;
    if (buttons_ && settingsButton_)
        x = buttons_->positionInPixels().x + settingsButton_->position().x +
            settingsButton_->contentSize().width * settingsButton_->targetScale() / 2;
    const double half = lockAnswer_->backing() ? lockAnswer_->backing()->contentSize().width / 2 : 0;
    // For example, a menu at x 120 and a button 60 wide at scale 0.7 give a right end of 141. A
    // 200-wide backing is then centred at 141 + gap + 100.
    lockAnswer_->moveTo(ccp(x + kLockAnswerGap + half, kTextLineY - currentBottomOffset_));
}

void WorldMapMenuWidget::tick(float dt) {
    // Holds a reference to the widget for the whole tick.
    RefPtr<WorldMapMenuWidget> keep(this);
    fitBarToWindow();
    // The locked dark-world button's pulse (its own press scaling stops meanwhile).
    if (lockedPulseTimer_ >= 0 && darkWorldButton_) {
        lockedPulseTimer_ -= dt;
        darkWorldButton_->stopFocusActions();
        // While the timer runs, the scale is the target times the pulse curve. Once it drops below
        // 0 the button returns to its target scale and the branch stops.
        const float s = lockedPulseTimer_ >= 0 ? lockPulseScale(lockedPulseTimer_) : 1.0f;
        darkWorldButton_->setScale(darkWorldButton_->targetScale() * s);
    }
    // 1. The world names' one-time slide.
    if (dwOpeningAnimationRunning_) {
        // The wait counts down first; darkWorldPushed sets it to 0, so the slide starts at once.
        if (dwOpeningWaitTimer_ > 0) {
            dwOpeningWaitTimer_ -= dt;
        } else if (dwOpeningTimer_ >= 0) {
            dwOpeningTimer_ -= dt;
            if (dwOpeningTimer_ < 0) dwOpeningAnimationRunning_ = false;
            const float t = std::max(dwOpeningTimer_, 0.0f);
            // k stays 1 until the timer falls to 0.5, so the names move only in the last half
            // second. At t = 0.25, k is 0.5 and they are halfway.
            const float k = std::clamp(2 * t, 0.0f, 1.0f);
            const float x = worldLabelStartPos_ + (worldLabelFinalPos_ - worldLabelStartPos_) * (1 - k);
            for (CCLabelBMFont* l : {lwLabel_.get(), dwLabel_.get()}) {
                const CCPoint p = l->positionInPixels();
                l->setPositionInPixels(ccp(x, p.y));
            }
        }
    }
    if (lockAnswer_) lockAnswer_->tick(dt);
    // 2., 3.
    if (settingsMenu_) settingsMenu_->tick(dt);
    for (ZentMenuButon* b : {settingsButton_.get(), darkWorldButton_.get()})
        if (b) b->tick(dt);
    // 4. The two worlds' items cross-fade with the map.
    const float a = parentMDL_ ? parentMDL_->dwAlpha() : 1.0f;
    for (const RefPtr<CCNode>& n : lwSprites_) setOpacityOf(n.get(), uint8_t(std::clamp(a, 0.0f, 1.0f) * 255));
    for (const RefPtr<CCNode>& n : dwSprites_) setOpacityOf(n.get(), uint8_t(std::clamp(1 - a, 0.0f, 1.0f) * 255));
    // 5. The slide.
    if (animating_) {
        offsetTimer_ = std::max(offsetTimer_ - dt, 0.0f);
        // Sliding out, the offset grows toward kSlideDistance as the timer falls to 0; sliding in,
        // it is 2·timer·distance, so a timer of 0.25 with a distance of 60 gives 30.
        const float offset = animOut_ ? (1 - 2 * offsetTimer_) * kSlideDistance : 2 * offsetTimer_ * kSlideDistance;
        moveBottomSprites(currentBottomOffset_ - offset);
        currentBottomOffset_ = offset;
    }
    // 6. The vignettes fade the other way.
    if (fading_) {
        fadeTimer_ -= dt;
        // The end of the fade also ends the slide, and only a slide in marks the bar visible.
        if (fadeTimer_ < 0) {
            fadeTimer_ = 0;
            offsetTimer_ = 0;
            animating_ = fading_ = false;
            if (!animOut_) isVisible_ = true;
        }
        // Sliding out, the vignettes rise as 1 − 2t; sliding in, they fall as 2t. A t of 0.1 gives
        // 0.8 out and 0.2 in.
        if (vignettes_) vignettes_->setVignetteOpacity(animOut_ ? 1 - 2 * fadeTimer_ : 2 * fadeTimer_);
    }
}
