/*
 * Builds the death overlay's hint labels and finger pictures, and tracks one current overlay in a
 * function-local static pointer. init sets that pointer, hideOverlay slides the nodes away and
 * clears it, and the destructor clears it only if it still points at the overlay being destroyed.
 * The end-of-run tip picks its encouragement from the saved goal flags, falls back on whether the
 * creature is dying, and fades its two lines in. The highlight action turns its target by a sine
 * of a steadily growing phase.
 */
#include "ui/LevelFailedOverlay.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCActionInterval.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "ui/LevelEndOverlays.h"
#include "progress/SavedStats.h"

namespace {

// A function-local static, so the pointer is null on first use without depending on the order of
// global initialisation.
LevelFailedOverlay*& currentOverlay() {
    static LevelFailedOverlay* overlay = nullptr;
    return overlay;
}

CCPoint phone(float x, float y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }

// The bundle's bitmap font in English, else the translated text in the system font.
RefPtr<CCNode> hintLabel(const std::string& english) {
    Localisations* texts = Localisations::instance();
    // With no localisation object the English bitmap label is still made, so the overlay builds
    // either way.
    if (!texts || texts->inEnglish()) return CCLabelBMFont::labelWithString(english, "existence_20_b1.fnt");
    const LocalisedLabel shown = texts->translate(english, 20);
    return CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
}

RefPtr<CCNode> tipLabel(const std::string& text, float scale, CCPoint at) {
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(text, "existence_font.fnt");
    // Null when the font cannot be loaded; init then adds nothing for that line.
    if (!label) return nullptr;
    label->setScale(scale);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    label->setPositionInPixels(phone(at.x, at.y));
    // Starts invisible and reaches full opacity over one second.
    label->setOpacity(0);
    label->runAction(CCFadeIn::actionWithDuration(1.0).get());
    return label;
}

}  // namespace

RefPtr<LevelFailedOverlay> LevelFailedOverlay::node() {
    RefPtr<LevelFailedOverlay> overlay = makeRef<LevelFailedOverlay>();
    overlay->init();
    return overlay;
}

LevelFailedOverlay::~LevelFailedOverlay() {
    // Cleared only while this is still the current one, so destroying an older overlay after a
    // newer one's init does not forget the newer.
    if (currentOverlay() == this) currentOverlay() = nullptr;
}

LevelFailedOverlay* LevelFailedOverlay::current() { return currentOverlay(); }

bool LevelFailedOverlay::init() {
    if (!CCLayer::init()) return false;
    // A new overlay replaces any earlier one as current without hiding it.
    currentOverlay() = this;
    threeFingers_ = CCSprite::spriteWithFile("finger_three.png");
    oneFinger_ = CCSprite::spriteWithFile("finger_one.png");
    retryLabel_ = hintLabel("RETRY");
    menuLabel_ = FinishHimOverlay::threeFingerHintLabel("MENU");
    // In the 480 x 320 reference frame the labels sit 10 units up with the fingers above them at
    // 45, retry on the left at x 60 and menu on the right at x 420.
    const std::pair<CCNode*, CCPoint> places[] = {{retryLabel_.get(), phone(60, 10)},
                                                  {menuLabel_.get(), phone(420, 10)},
                                                  {oneFinger_.get(), phone(60, 45)},
                                                  {threeFingers_.get(), phone(420, 45)}};
    for (const auto& [node, at] : places) {
        if (!node) continue;  // a missing picture or font leaves the rest of the overlay standing
        node->setPositionInPixels(at);
        addChild(node);
        FinishHimOverlay::fadeIn(node);
    }
    return true;
}

void LevelFailedOverlay::hideOverlay() {
    LevelFailedOverlay* overlay = currentOverlay();
    if (!overlay) return;
    // An overlay never added to a scene has nothing to slide, but it is still forgotten below.
    if (overlay->parent()) {
        for (CCNode* node : {overlay->retryLabel(), overlay->menuLabel(), static_cast<CCNode*>(overlay->oneFinger()),
                             static_cast<CCNode*>(overlay->threeFingers())})
            if (node) FinishHimOverlay::animate(node);
    }
    currentOverlay() = nullptr;
}

RefPtr<LevelEndTipOverlay> LevelEndTipOverlay::node() {
    RefPtr<LevelEndTipOverlay> tip = makeRef<LevelEndTipOverlay>();
    tip->init();
    return tip;
}

std::string LevelEndTipOverlay::tipText() {
    SavedStats* stats = SavedStats::instance();
    // Each flag reads as false when there is no progress store.
    const bool bronze = stats && stats->brozeGoalGotFirstTime();
    const bool silver = stats && stats->silverGoalGotFirstTime();
    const bool gold = stats && stats->goldGoalGotFirstTime();
    if (bronze && silver && gold) return "Awesome!";
    // Bronze and gold without silver; silver with only one other goal, or alone, falls through to
    // Good.
    if (bronze && gold) return "Great!";
    if (bronze || silver || gold) return "Good!";
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (zent && zent->isDying()) {
        static const char* const kOuch[] = {"Ouch! Try again.", "Again!", "Nope. Again."};
        // The clamp keeps the index inside the three phrases whatever the random call returns.
        return kOuch[std::clamp(GameRunner::unsafeRandomNdx(2), 0, 2)];
    }
    return "Try again!";
}

bool LevelEndTipOverlay::init() {
    if (!CCLayer::init()) return false;
    if (RefPtr<CCNode> text = tipLabel(tipText(), 1.0f, CCPoint(240, 280))) addChild(text.get());
    if (RefPtr<CCNode> hint = tipLabel("Tap to restart. Triple tap for menu.", 0.7f, CCPoint(240, 20)))
        addChild(hint.get());
    return true;
}

void HighLightButtonAction::step(ccTime dt) {
    // The phase grows by 4 radians a second, so one full swing back and forth takes 2π/4, about
    // 1.57 s, and the sine times 10 keeps the angle within ±10 degrees.
    phase_ += static_cast<float>(dt * 4);
    if (target_) target_->setRotation(std::sin(phase_) * 10.0);
}
