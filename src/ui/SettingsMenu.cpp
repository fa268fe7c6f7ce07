/*
 * Builds the sound-settings overlay and its controls. build makes a title row, a music/ambience
 * toggle and three volume sliders, and registers them with an OverlaySpriteOrganizer so they fan
 * out of the opening button with the fade; their grab boxes merge into the overlay's active area.
 * A touch picks the control whose handle is nearest and, if close enough, makes it active, and
 * drags then move its value, which SliderControl writes to SettingsData at once. Each tick
 * advances the fade, the click sound source and every control's animation; when the closing fade
 * ends, the settings are saved and the host is told.
 */
#include "ui/SettingsMenu.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "audio/MenuSoundSource.h"
#include "audio/ZentDJ.h"
#include "framework/CCLabelTTF.h"
#include "input/TouchData.h"
#include "physics/ChipmunkHelper.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "progress/SettingsData.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool inEnglish() {
    Localisations* texts = Localisations::instance();
    // When there is no localisation object, the text counts as English.
    return !texts || texts->inEnglish();
}

// The bundle's bitmap font in English, else the translated text in the system font.
RefPtr<CCNode> textLabel(const std::string& english, int size) {
    if (inEnglish()) {
        RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(english, SliderControl::kFont);
        if (label) return label;
        zlog::error("SettingsMenu: font {} missing, \"{}\" shows nothing", SliderControl::kFont, english);
    } else {
        const LocalisedLabel shown = Localisations::instance()->translate(english, size);
        RefPtr<CCLabelTTF> label = CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
        if (label) return label;
        zlog::error("SettingsMenu: no system font for \"{}\"", english);
    }
    // Both failures give an empty node, so callers can set an anchor and add the result without
    // checking for null.
    return CCNode::node();
}

// A missing image is logged and leaves an empty sprite, so the menu still works.
RefPtr<CCSprite> image(const char* file) {
    RefPtr<CCSprite> s = CCSprite::spriteWithFile(file);
    if (s) return s;
    zlog::error("SettingsMenu: image {} missing", file);
    // The blank sprite has zero size, so layout that reads its width gets 0.
    s = makeRef<CCSprite>();
    s->init();
    return s;
}

void setGrey(CCNode* node, float level) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) {
        // Example: level 0.4 gives grey 102, level 1 gives 255; out-of-range levels are clamped.
        const auto g = static_cast<uint8_t>(std::clamp(level, 0.0f, 1.0f) * 255);
        rgba->setColor(ccColor3B{g, g, g});
    }
}

void copyColor(CCNode* from, CCNode* to) {
    auto* a = dynamic_cast<CCRGBAProtocol*>(from);
    auto* b = dynamic_cast<CCRGBAProtocol*>(to);
    // Only the colour is copied, not the opacity, and nothing happens if either node has no
    // colour.
    if (a && b) b->setColor(a->color());
}

// The opening button's pixel position: its parent's (the host's menu) plus its own.
CCPoint originOf(ZentMenuButon* from) {
    if (!from) return CCPoint(Defaults::screenWidth() * 0.5, Defaults::screenHeight() * 0.5);
    CCPoint p = from->positionInPixels();
    // The button's position is relative to the host's menu, so adding the menu's position gives
    // the point in the menu's parent space.
    if (CCNode* parent = from->parent()) p = p + parent->positionInPixels();
    return p;
}

}  // namespace

// ---- SliderControl ----

RefPtr<SliderControl> SliderControl::sliderFrom(const CCPoint& origin, const CCPoint& rowLLC, int target,
                                                const std::string& name, SettingsMenu* parent) {
    auto s = makeRef<SliderControl>();
    s->initFrom(origin, rowLLC, target, name, parent);
    return s;
}

void SliderControl::initFrom(const CCPoint& origin, const CCPoint& rowLLC, int target, const std::string& name,
                             SettingsMenu* parent) {
    OverlayRow::initFrom(origin, rowLLC);
    parent_ = parent;
    // This matches the bar's offset (10, 3), so activeArea and handlePos describe the bar at rest,
    // not mid-animation.
    sliderStartPos_ = CCPoint(rowLLC.x + 10, rowLLC.y + 3);
    soundTarget_ = target;
    currentVal_ = std::clamp(SettingsData::currentVol(target), 0, 100);
    RefPtr<CCNode> label = textLabel(name, 20);
    label->setAnchorPoint(ccp(1, 0.5));
    nameLabel_ = label.get();
    // Anchored at its right middle and 8 px left of the row's corner, the name ends just left of
    // the bar; translated system-font labels sit 3 px higher.
    addNode(label.get(), CCPoint(-8, inEnglish() ? 0 : 3));
    addBarHandleAndValue();
}

void SliderControl::addBarHandleAndValue() {
    RefPtr<CCSprite> bar = image(kBarImage);
    bar->setAnchorPoint(ccp(0, 0.5));
    horizontalBar_ = bar.get();
    addNode(bar.get(), CCPoint(10, 3));

    RefPtr<CCSprite> knob = image(kHandleImage);
    knob->setAnchorPoint(ccp(0.5, 0.5));
    handle_ = knob.get();
    // The wrapper is kept so updateValue can move the handle's resting offset.
    handleWrapper_ = addNode(knob.get(), CCPoint(sliderHandleXFor(currentVal_) + 10, 3));

    RefPtr<CCLabelBMFont> value = CCLabelBMFont::labelWithString(currentValueText(), kFont);
    if (!value) {
        zlog::error("SettingsMenu: font {} missing, the slider shows no value", kFont);
        return;
    }
    value->setAnchorPoint(ccp(0, 0.5));
    currentValueLabel_ = value.get();
    // Clear of the handle when it stands at the bar's end (100 %).
    addNode(value.get(), CCPoint(10 + kBarLength + knob->contentSizeInPixels().width / 2 + kValueGap, 0));
}

cpBB SliderControl::activeArea() const {
    const CCPoint& s = sliderStartPos_;
    // The box spans the bar from its start to its end, with kGrabMargin added on every side around
    // the bar's line.
    return cpBBNew(s.x - kGrabMargin, s.y - kGrabMargin, s.x + kBarLength + kGrabMargin, s.y + kGrabMargin);
}

std::string SliderControl::currentValueText() const { return std::to_string(currentVal_) + "%"; }

CCPoint SliderControl::handlePos() const {
    return CCPoint(sliderStartPos_.x + sliderHandleXFor(currentVal_), sliderStartPos_.y);
}

float SliderControl::distToHandle(const CCPoint& p) const { return float(ccpDistance(p, handlePos())); }

void SliderControl::updateValueToCursorPos(const CCPoint& p) {
    // Example: a cursor three quarters along the bar gives 75; left of the bar gives 0; the cast
    // truncates, so 0.999 gives 99.
    const double r = std::clamp((p.x - sliderStartPos_.x) / kBarLength, 0.0, 1.0);
    updateValue(static_cast<int>(r * 100));
}

void SliderControl::updateValue(int v) {
    const int old = currentVal_;
    // Values below zeroLimit_ drop to 0. With snapping to 75, values 72 to 78 become 75.
    int value = v < zeroLimit_ ? 0 : std::clamp(v, 0, 100);
    if (snap_ && std::abs(value - snapTarget_) <= 3) value = snapTarget_;
    currentVal_ = value;

    // A click sounds only when the value changed and tickDelay_ is negative; setting the delay to
    // 3 keeps further changes silent until it falls below zero again.
    if (value != old && tickDelay_ < 0) {
        tickDelay_ = 3;
        // The index is the sound target: 0 music, 1 effects, 2 ambient, the same targets build
        // passes.
        static const char* const kClicks[] = {"MENU_SLIDER_TICK_MUSIC", "MENU_SLIDER_TICK", "MENU_SLIDER_TICK_AMBIENT"};
        if (soundTarget_ >= 0 && soundTarget_ <= 2)
            if (SettingsMenu* menu = parent_.get())
                if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup(kClicks[soundTarget_]);
    }

    if (handle_ && horizontalBar_) {
        // The handle is placed from the bar's current position, so it stays on the bar even while
        // the row is moving.
        const CCPoint bar = horizontalBar_->positionInPixels();
        handle_->setPositionInPixels(CCPoint(bar.x + sliderHandleXFor(value), bar.y));
    }
    if (currentValueLabel_) currentValueLabel_->setString(currentValueText());
    // The new offset makes later row ticks keep the handle at the new value.
    if (handleWrapper_) handleWrapper_->offset = CCPoint(sliderHandleXFor(value) + 10, 3);
    // The volume is stored on every change; it is saved to disk only when the menu closes.
    SettingsData::setNewVolume(value, soundTarget_);
}

// ---- ToggleButton ----

RefPtr<ToggleButton> ToggleButton::toggleFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    auto t = makeRef<ToggleButton>();
    t->initFrom(origin, rowLLC);
    return t;
}

void ToggleButton::initFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    OverlayRow::initFrom(origin, rowLLC);
    animUp_ = SettingsData::instance()->ambientMode();
    // The timer starts at the end that matches the mode, so the switch does not animate when the
    // menu opens.
    animTimer_ = animUp_ ? kAnimTime : 0;
    // This matches the outline's offset (30, 0).
    toggleStart_ = CCPoint(rowLLC.x + 30, rowLLC.y);
    const double dy = inEnglish() ? 0 : 3;
    // The two glow images behind the words are never lit, so they are not made.
    RefPtr<CCNode> left = textLabel("MUSIC", 20);
    left->setAnchorPoint(ccp(1, 0.5));
    leftText_ = left.get();
    addNode(left.get(), CCPoint(-8, dy));
    RefPtr<CCSprite> frame = image(kOutlineImage);
    frame->setAnchorPoint(ccp(0, 0.5));
    outline_ = frame.get();
    addNode(frame.get(), CCPoint(30, 0));
    RefPtr<CCSprite> knob = image(kHandleImage);
    knob->setAnchorPoint(ccp(0, 0.5));
    handle_ = knob.get();
    addNode(knob.get(), CCPoint(30, 0));
    RefPtr<CCNode> right = textLabel("AMBIENCE", 20);
    right->setAnchorPoint(ccp(0, 0.5));
    rightText_ = right.get();
    addNode(right.get(), CCPoint(128, dy));
    updateLabelColors(animUp_ ? 1 : 0);
}

CCSize ToggleButton::outlineSize() const { return outline_ ? outline_->contentSizeInPixels() : CCSize(0, 0); }

cpBB ToggleButton::activeArea() const {
    const CCSize s = outlineSize();
    const CCPoint& p = toggleStart_;
    // The outline's box, enlarged by 17.5 px on every side.
    return cpBBNew(p.x - 17.5, p.y - s.height / 2 - 17.5, p.x + s.width + 17.5, p.y + s.height / 2 + 17.5);
}

float ToggleButton::distToHandle(const CCPoint& p) const {
    const CCSize s = outlineSize();
    // The distance is measured to the outline's nearer long edge: the top edge for points above
    // its centre line, the bottom edge otherwise.
    const double y = p.y > toggleStart_.y ? toggleStart_.y + s.height / 2 : toggleStart_.y - s.height / 2;
    const cpVect d =
        ChipmunkHelper::shortestDisplacementTo(cpv(p.x, p.y), cpv(toggleStart_.x, y), cpv(toggleStart_.x + s.width, y));
    return float(cpvlength(d));
}

void ToggleButton::resetTickDelay() {
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup("BUTTON_CLICK");
    // onTouchDown calls this on the nearest control, so for the toggle it flips the mode, stores
    // it and restarts the music in the new mode.
    animUp_ = !animUp_;
    SettingsData::instance()->setAmbientMode(animUp_);
    ZentDJ::instance()->restartMusic();
}

void ToggleButton::tickControl(float dt) {
    animTimer_ = std::clamp(animTimer_ + (animUp_ ? dt : -dt), 0.0f, kAnimTime);
    // An ease-out: halfway through the timer, e = sin(π/4) ≈ 0.707.
    const float e = float(std::sin(animTimer_ / kAnimTime * kPi / 2));
    updateAnim(e);
}

void ToggleButton::updateAnim(float e) {
    if (handle_ && outline_) {
        const CCPoint o = outline_->positionInPixels();
        // The handle slides from the outline's left end by kHandleTravel × e.
        handle_->setPositionInPixels(CCPoint(o.x + kHandleTravel * e, o.y));
    }
    updateLabelColors(e);
}

void ToggleButton::updateLabelColors(float e) {
    // Grey runs from 0.4 to 1: at e = 0, MUSIC is 255 and AMBIENCE is 102, so the selected mode is
    // the bright word.
    setGrey(leftText_, (1 - e) * 0.6f + 0.4f);
    setGrey(rightText_, e * 0.6f + 0.4f);
}

// ---- DualModeSliderControl ----

RefPtr<DualModeSliderControl> DualModeSliderControl::sliderFrom(const CCPoint& origin, const CCPoint& rowLLC,
                                                                int target, ToggleButton* toggle,
                                                                SettingsMenu* parent) {
    auto s = makeRef<DualModeSliderControl>();
    s->initFrom(origin, rowLLC, target, toggle, parent);
    return s;
}

void DualModeSliderControl::initFrom(const CCPoint& origin, const CCPoint& rowLLC, int target, ToggleButton* toggle,
                                     SettingsMenu* parent) {
    OverlayRow::initFrom(origin, rowLLC);
    toggle_ = toggle;
    parent_ = parent;
    soundTarget_ = target;
    sliderStartPos_ = CCPoint(rowLLC.x + 10, rowLLC.y + 3);
    // These are the same start position and clamp as in SliderControl, so the bar, the handle and
    // the grab box line up.
    currentVal_ = std::clamp(SettingsData::currentVol(target), 0, 100);

    RefPtr<CCNode> music = textLabel("MUSIC", 20);
    RefPtr<CCNode> ambience = textLabel("AMBIENCE", 20);
    RefPtr<CCNode> slash = CCLabelBMFont::labelWithString("/", kFont);
    if (!slash) slash = CCNode::node();
    leftText_ = music.get();
    rightText_ = ambience.get();
    nameLabel_ = slash.get();
    // Right-aligned from the bar: "AMBIENCE", then "/", then "MUSIC", whatever the words' widths
    // (the bundle's font is wider than fixed places would allow).
    slash->setAnchorPoint(ccp(1, 0.5));
    music->setAnchorPoint(ccp(1, 0.5));
    ambience->setAnchorPoint(ccp(1, 0.5));
    const double dy = inEnglish() ? 0 : 3;
    const double wA = ambience->contentSizeInPixels().width;
    const double wS = slash->contentSizeInPixels().width;
    addNode(ambience.get(), CCPoint(-8, dy));
    addNode(slash.get(), CCPoint(-19 - wA, 0));
    // Example: with wA = 100 and wS = 10, AMBIENCE ends at -8, the slash ends at -119 and MUSIC
    // ends at -140, each 11 px left of the word before it.
    addNode(music.get(), CCPoint(-19 - wA - 11 - wS, dy));
    addBarHandleAndValue();
    // The toggle must exist first; build creates it before this slider.
    updateLabelColors();
}

void DualModeSliderControl::updateLabelColors() {
    if (!toggle_) return;
    copyColor(toggle_->leftText(), leftText_);
    copyColor(toggle_->rightText(), rightText_);
}

void DualModeSliderControl::tickControl(float dt) {
    // Run after the base step on every frame, the words follow the toggle's colour animation.
    SliderControl::tickControl(dt);
    updateLabelColors();
}

// ---- SettingsMenu ----

bool SettingsMenu::initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide,
                            CCMenu* menuButtons, MenuOverlayHost* parentMenu) {
    if (!MenuOverlay::initFrom(from, spritesToHide, menuButtons, parentMenu)) return false;
    build();
    // This overlay darkens the screen with the black quad.
    setDrawBlack(true);
    return true;
}

void SettingsMenu::build() {
    sliders_.clear();
    activeSlider_ = nullptr;
    // A fresh source holds the three click groups that the sliders play.
    soundSource_ = makeRef<ZetSoundSource>();
    for (const char* g : {"MENU_SLIDER_TICK", "MENU_SLIDER_TICK_AMBIENT", "MENU_SLIDER_TICK_MUSIC"})
        soundSource_->initGroupOfDataName(g);
    // The clicks sound over the level-end menu, which silences the level's other sources.
    soundSource_->setPlayInMennu(true);
    ovSprites_ = OverlaySpriteOrganizer::init();
    // With this layer set, each added row attaches its nodes as children of the menu.
    ovSprites_->setSpriteLayer(this);

    const CCPoint origin = originOf(sourceButton());
    auto heightOf = [](double refY) { return Defaults::screenPosFromIpadCoords(CCPoint(0, refY)).y; };
    // Half the scaled screen width minus 100 is the controls' left corner; the title row sits at
    // the centre itself.
    const double x = Defaults::screenWidth() * GLHelper::deviceZoom() * 0.5 - 100;

    // Heights are given in iPad reference coordinates and converted to this screen, from 600 for
    // the title down to 340 in steps of 70.
    titleRow_ = OverlayRow::rowFrom(origin, CCPoint(x + 100, heightOf(600)));
    RefPtr<CCNode> title = textLabel("SOUND SETTINGS", 20);
    titleRow_->addNode(title.get(), CCPoint(0, 0));
    ovSprites_->addOverlaySprite(titleRow_.get());

    RefPtr<ToggleButton> toggle = ToggleButton::toggleFrom(origin, CCPoint(x, heightOf(550)));
    toggle_ = toggle.get();
    RefPtr<DualModeSliderControl> music =
        DualModeSliderControl::sliderFrom(origin, CCPoint(x, heightOf(480)), 0, toggle.get(), this);
    // The music volume snaps to 75 when dragged near it.
    music->snapTo(75);
    RefPtr<SliderControl> effects = SliderControl::sliderFrom(origin, CCPoint(x, heightOf(410)), 1, "EFFECTS", this);
    RefPtr<SliderControl> ambient =
        SliderControl::sliderFrom(origin, CCPoint(x, heightOf(340)), 2, "ENVIRONMENT FX", this);
    // The order is toggle, music, effects, ambient; onTouchDown keeps the earlier control on a
    // tie.
    for (SettingsControl* c : std::initializer_list<SettingsControl*>{toggle.get(), music.get(), effects.get(),
                                                                      ambient.get()}) {
        ovSprites_->addOverlaySprite(c);
        sliders_.emplace_back(c);
    }

    // The union of the four grab boxes becomes the area where taps never close the menu; sliders_
    // is never empty here.
    cpBB area = sliders_.front()->activeArea();
    for (auto& c : sliders_) area = cpBBMerge(area, c->activeArea());
    setActiveArea(BBWrapper::wrap(area).get());
    // fadeTimer() is kFadeTime right after init, so the rows start folded into the button at
    // progress 0.
    updateOverlay(fadeTimer());
}

void SettingsMenu::tick(float dt) {
    RefPtr<SettingsMenu> keep(this);  // the host may let go of the menu when it has closed
    MenuOverlay::tick(dt);
    if (soundSource_) soundSource_->tick(dt);
    for (auto& c : sliders_) c->tickControl(dt);
}

void SettingsMenu::updateOverlay(float time) {
    // The time arrives clamped to 0..kFadeTime, so the progress runs from 0 when closed to 1 when
    // open.
    if (ovSprites_) ovSprites_->tick(1 - time / kFadeTime);
}

void SettingsMenu::onTouchDown(TouchInput* touch) {
    if (!touch) return;
    const CCPoint p = touch->touchLocation();
    SettingsControl* best = nullptr;
    float bestDist = 0;
    for (auto& c : sliders_) {
        const float d = c->distToHandle(p);
        // The strict comparison keeps the earlier control when two are equally near.
        if (!best || d < bestDist) best = c.get(), bestDist = d;
    }
    if (!best) {
        activeSlider_ = nullptr;
        return;
    }
    // A touch farther than kGrabDistance from every handle grabs nothing and leaves activeSlider_
    // as it was.
    if (bestDist > kGrabDistance) return;
    activeSlider_ = best;
    // The control's own reset runs before its value jumps to the touch point.
    best->resetTickDelay();
    best->updateValueToCursorPos(p);
}

void SettingsMenu::onDrag(TouchInput* touch) {
    // Only the grabbed control follows the finger.
    if (activeSlider_ && touch) activeSlider_->updateValueToCursorPos(touch->touchLocation());
}

void SettingsMenu::hideOverlay() {
    RefPtr<SettingsMenu> keep(this);
    MenuOverlay::hideOverlay();
    // A failed save is only logged; the host is still told.
    if (!SettingsData::instance()->save()) zlog::warn("SettingsMenu: the sound settings were not saved");
    if (MenuOverlayHost* host = parentMenu()) host->onSettingsClosed();
}
