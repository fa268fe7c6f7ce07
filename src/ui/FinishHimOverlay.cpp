/*
 * Builds and runs the end-of-level overlay. init creates the hint labels, the CONTINUE button and
 * every possible award node, all hidden and shrunk to nothing, and registers the overlay as the
 * current one. finalizeOverlay fades the hints in, reads the run's results from SavedStats, picks
 * one award through chooseAward and adds only that award's highlight, title and three stars as
 * children. Each draw call while the overlay is current advances the award by one fixed 1/60 s
 * step, which plays the sound once and drives opacity, scale and position. hideOverlay and the
 * destructor clear the current pointer, and that stops those steps.
 */
#include "ui/FinishHimOverlay.h"

#include <algorithm>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/GameRunner.h"
#include "framework/CCActionInterval.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCTexture2D.h"
#include "level/LevelOrder2.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "ui/CCLabelBMFonWithAnimData.h"
#include "ui/CCLabelTTFWithAnimData.h"
#include "ui/FadeController.h"
#include "ui/LevelEndMenu2.h"
#include "progress/SavedStats.h"

namespace {

// A plain pointer that owns nothing. The destructor and hideOverlay reset it to null, and draw
// compares against it, so only the overlay stored here animates.
FinishHimOverlay*& currentOverlay() {
    static FinishHimOverlay* overlay = nullptr;
    return overlay;
}

// Maps a point given in phone layout coordinates to the screen position that every
// setPositionInPixels call in this file uses.
CCPoint phone(float x, float y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }

bool inEnglish() {
    // With no Localisations instance the text counts as English, so the bitmap fonts are used.
    Localisations* texts = Localisations::instance();
    return !texts || texts->inEnglish();
}

// A hint text: the bundle's bitmap font in English, else the translated text in the system font.
RefPtr<CCNode> hintLabel(const std::string& english) {
    if (inEnglish()) return CCLabelBMFont::labelWithString(english, "existence_20_b1.fnt");
    // Asks for size 20 and uses whatever font name and size the translation returns.
    const LocalisedLabel shown = Localisations::instance()->translate(english, 20);
    return CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
}

}  // namespace

RefPtr<CCNode> FinishHimOverlay::threeFingerHintLabel(const std::string& english) {
    // The key suffix is appended after translation, so it is never translated: "RETRY" gives
    // "RETRY (ESC)" in English, and the translated word plus " (ESC)" otherwise.
    const std::string key = std::string(" (") + kThreeFingerKey + ")";
    if (inEnglish()) return CCLabelBMFont::labelWithString(english + key, "existence_20_b1.fnt");
    const LocalisedLabel shown = Localisations::instance()->translate(english, 20);
    return CCLabelTTF::labelWithString(shown.text + key, shown.fontName, float(shown.fontSize));
}

namespace {

// The award's own pictures are loaded at full colour depth. Only they: the fonts and the button and
// hint pictures are shared with other screens, and the texture cache keeps a picture in the format
// of whoever loaded it first, so they keep the game's format whichever screen comes first.
RefPtr<CCSpriteWithAnimData> awardPicture(const char* file) {
    // The format is saved and restored around this one load. Without the restore, every texture
    // loaded after the overlay would also get full depth.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    RefPtr<CCSpriteWithAnimData> sprite = CCSpriteWithAnimData::spriteWithFile(file);
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    return sprite;
}

// An award title: in English the bitmap label or the title picture, else the translated text.
RefPtr<CCNode> awardLabel(const char* english, const char* picture) {
    // Outside English the title is always translated text, even where an English picture exists.
    // With no picture, the English title is a bitmap label.
    if (!inEnglish()) return CCLabelTTFWithAnimData::translated(english, 32);
    if (picture) return awardPicture(picture);
    return CCLabelBMFonWithAnimData::labelWithString(english, "existence_32_b1.fnt");
}

void setOpacityOf(CCNode* node, int opacity) {
    // Nodes without the RGBA protocol are left alone. The mask keeps only the low byte, so values
    // in 0..255, which every caller here passes, are unchanged.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) rgba->setOpacity(static_cast<uint8_t>(opacity & 0xFF));
}

std::string worldLevelName() {
    GameRunner* world = GameRunner::unsafeInstance();
    // Gives an empty name when no GameRunner exists.
    return world ? world->currentLevelName() : std::string();
}

bool isBossLevel(const std::string& level) {
    LevelOrder2* order = LevelOrder2::instance();
    // A level counts as a boss level when the level order marks it a boss fight or when it is the
    // final boss. The final-boss check needs no LevelOrder2 instance.
    return (order && order->isBossFight(level)) || LevelOrder2::isFinalBoss(level);
}

}  // namespace

RefPtr<FinishHimOverlay> FinishHimOverlay::node() {
    RefPtr<FinishHimOverlay> overlay = makeRef<FinishHimOverlay>();
    overlay->init();
    return overlay;
}

FinishHimOverlay::~FinishHimOverlay() {
    // Clears the shared pointer only when it still names this overlay. Destroying an older overlay
    // after a newer one's init therefore leaves the newer one current.
    if (currentOverlay() == this) currentOverlay() = nullptr;
}

FinishHimOverlay* FinishHimOverlay::current() { return currentOverlay(); }

// Cross-casts to the AnimData side. Gives null for nodes that do not carry it, such as a plain
// sprite or a menu.
AnimData* FinishHimOverlay::animDataOf(CCNode* node) { return dynamic_cast<AnimData*>(node); }

bool FinishHimOverlay::init() {
    if (!CCLayer::init()) return false;
    // Each of the four award sound groups is registered here, before finalizeOverlay can pick one
    // of their names.
    soundSource_ = makeRef<ZetSoundSource>();
    for (const char* group : {"FHM_PASSED", "FHM_NEW_RECORD", "FHM_WORLD_RECORD", "FHM_SECRET_FOUND"})
        soundSource_->initGroupOfDataName(group);
    recordLabelOptions_.clear();
    bronzeStarOptions_.clear();
    silverStarOptions_.clear();
    goldStarOptions_.clear();

    // From here on, draw on this overlay runs the award step, and any earlier overlay stops
    // animating.
    currentOverlay() = this;

    threeFingers_ = CCSprite::spriteWithFile("finger_three.png");
    retryLabel_ = threeFingerHintLabel("RETRY");
    continueLabel_ = hintLabel("CONTINUE");
    FinishHimOverlay* self = this;
    // The lambda holds a raw pointer, so the button keeps no reference to the overlay that owns
    // it.
    continueButton_ = ZentMenuButon::buttonWithDelegate([self](CCMenuItem*) { self->continuePressed(); }, "nappi_next.png");
    if (CCSprite* background = continueButton_->background()) background->setColor(ccColor3B{153, 153, 153});
    continueButton_->highlight();
    menu_ = CCMenu::menuWithItems({continueButton_.get()});

    // The menu sits above CONTINUE's label (phone y 45 against 10). The three-finger picture
    // mirrors this above RETRY at the left.
    menu_->setPositionInPixels(phone(420, 45));
    addChild(menu_.get(), 0);
    const std::pair<CCNode*, CCPoint> hints[] = {
        {continueLabel_.get(), phone(420, 10)}, {retryLabel_.get(), phone(60, 10)}, {threeFingers_.get(), phone(60, 45)}};
    for (const auto& [node, at] : hints) {
        if (!node) continue;  // a missing picture or font leaves the rest standing
        node->setPositionInPixels(at);
        addChild(node, 2);
    }
    // Every hint starts invisible. finalizeOverlay fades the button, the two labels and the finger
    // picture back in, but not the menu.
    for (CCNode* node : {static_cast<CCNode*>(threeFingers_.get()), retryLabel_.get(), continueLabel_.get(),
                         static_cast<CCNode*>(menu_.get()), static_cast<CCNode*>(continueButton_.get())})
        if (node) setOpacityOf(node, 0);
    buttonsEnabled_ = true;

    // The award's nodes: four titles, a filled and an empty star of each colour, the highlight.
    const bool dark = LevelOrder2::instance() && LevelOrder2::instance()->inDarkWorld;
    // The order must match the RecordLabel values, because finalizeOverlay indexes this vector
    // with the chosen label: index 1 is NEW WORLD RECORD and index 3 is NEW RECORD.
    recordLabelOptions_ = {awardLabel("SECRET FOUND", nullptr), awardLabel("NEW WORLD RECORD", "new_wr_iso.png"),
                           awardLabel("LEVEL FINISHED", nullptr), awardLabel("NEW RECORD", "new_r_iso.png")};
    const char* filled = dark ? "new_record_kallo_t.png" : "new_record_tahti_t.png";
    const char* outline = dark ? "new_record_kallo_reuna.png" : "new_record_tahti_reuna.png";
    // Index 0 of each star list is the filled picture and index 1 is the outline; finalizeOverlay
    // picks 0 when the goal is met.
    for (auto* options : {&bronzeStarOptions_, &silverStarOptions_, &goldStarOptions_})
        *options = {awardPicture(filled), awardPicture(outline)};
    newRecordBG_ = awardPicture("new_record_korostus.png");

    // All award nodes fly out from this centre point. Outside the dark world (a 61, b 65, s 20):
    // bronze ends 61 left and 65 up, silver 85 up, gold 61 right and 65 up, and the highlight 84
    // up.
    const CCPoint c = phone(240, 212.5f);
    const double a = dark ? 60 : 61, b = dark ? 72 : 65, s = dark ? 36 : 20;
    std::vector<std::pair<CCNode*, CCPoint>> places;
    places.emplace_back(newRecordBG_.get(), CCPoint(c.x, c.y + 84));
    for (const auto& label : recordLabelOptions_) places.emplace_back(label.get(), c);
    for (const auto& star : bronzeStarOptions_) places.emplace_back(star.get(), CCPoint(c.x - a, c.y + b));
    for (const auto& star : silverStarOptions_) places.emplace_back(star.get(), CCPoint(c.x, c.y + b + s));
    for (const auto& star : goldStarOptions_) places.emplace_back(star.get(), CCPoint(c.x + a, c.y + b));
    // Every candidate starts at its place with scale 0 and opacity 0. The animated classes also
    // record the centre as their start and this place as their end, and the award step
    // interpolates between the two. A title's start and end are both the centre, so titles only
    // grow.
    for (const auto& [node, at] : places) {
        if (!node) continue;
        node->setPositionInPixels(at);
        node->setScale(0);
        setOpacityOf(node, 0);
        if (AnimData* data = animDataOf(node)) {
            data->setFinalPos(at);
            data->setOriginalPos(c);
        }
    }
    recordSprites_.clear();
    return true;
}

FinishHimOverlay::Award FinishHimOverlay::chooseAward(bool worldRecord, bool newRecord, bool firstBronze,
                                                      bool secretFirstTime) {
    Award award;
    // The wait is set for a first bronze or a first secret, unless a world record was also set.
    // For example, first bronze plus a world record gives NEW WORLD RECORD with no wait.
    if ((firstBronze || secretFirstTime) && !worldRecord) award.initialWait = kInitialWait;
    // The checks run in order: a first secret outranks a world record, which outranks a first
    // bronze, which outranks a plain new record. With none of the four, label stays -1.
    if (secretFirstTime) {
        award.label = kSecretFound;
        award.sound = "FHM_SECRET_FOUND";
    } else if (worldRecord) {
        award.label = kNewWorldRecord;
        award.sound = "FHM_WORLD_RECORD";
    } else if (firstBronze) {
        award.label = kLevelFinished;
        award.sound = "FHM_PASSED";
    } else if (newRecord) {
        award.label = kNewRecord;
        award.sound = "FHM_NEW_RECORD";
    }
    return award;
}

void FinishHimOverlay::finalizeOverlay() {
    for (CCNode* node : {static_cast<CCNode*>(threeFingers_.get()), retryLabel_.get(), continueLabel_.get(),
                         static_cast<CCNode*>(continueButton_.get())})
        if (node) fadeIn(node);

    SavedStats* stats = SavedStats::instance();
    // Without saved stats the hints still appear, but no award is chosen.
    if (!stats) return;
    const bool w = stats->newWorldRecordThisRun(), r = stats->newRecordThirRun();
    const bool bronzeFirst = stats->brozeGoalGotFirstTime(), goldFirst = stats->goldGoalGotFirstTime();
    const bool silverFirst = stats->silverGoalGotFirstTime();
    // A secret counts only together with the silver goal's first completion in this run.
    const bool secret = silverFirst && stats->secretFound();
    const std::string level = worldLevelName();
    const bool bronzeMet = stats->bronzeGoalMet(level), silverMet = stats->silverGoalMet(level);
    const bool goldMet = stats->goldGoalMet(level);

    const Award award = chooseAward(w, r, bronzeFirst, secret);
    // Only a positive wait replaces the timer, so a wait set earlier is kept when this award has
    // none.
    if (award.initialWait > 0) initialWaitTimer_ = award.initialWait;
    // When nothing was won, recordSprites_ stays empty and the award step returns after the wait.
    if (award.label < 0) return;
    soundName_ = award.sound;
    // Boss levels show no award and play no sound, though the initial wait above still applies.
    if (isBossLevel(level)) {
        soundName_.clear();
        return;
    }
    RefPtr<CCNode> label = recordLabelOptions_[static_cast<size_t>(award.label)];
    auto pick = [](const std::vector<RefPtr<CCSpriteWithAnimData>>& options, bool met, bool firstTime) {
        // A met goal gets the filled picture, any other goal the outline. A star first met in this
        // run ends fully opaque; any other star ends at kDimStarOpacity (102 of 255), which the
        // award step reaches as the node's final opacity.
        RefPtr<CCSpriteWithAnimData> star = options[met ? 0 : 1];
        if (star) star->setFinalOpacity(firstTime ? 255 : kDimStarOpacity);
        return star;
    };
    // The order is highlight, title, bronze, silver, gold, the order recordSprites documents.
    const RefPtr<CCNode> nodes[] = {newRecordBG_, label, pick(bronzeStarOptions_, bronzeMet, bronzeFirst),
                                    pick(silverStarOptions_, silverMet, silverFirst),
                                    pick(goldStarOptions_, goldMet, goldFirst)};
    recordSprites_.clear();
    for (const RefPtr<CCNode>& node : nodes) {
        if (!node) continue;  // a missing picture leaves the rest of the award
        node->setAnchorPoint(CCPoint(0.5f, 0.5f));
        recordSprites_.push_back(node);
        // The award nodes become children only now; until this point they live only in the option
        // lists.
        addChild(node.get());
    }
}

void FinishHimOverlay::draw() {
    // Steps run only while this overlay is current. After hideOverlay the award keeps its last
    // opacity and scale, and nothing resets the positions that the slide actions move.
    if (currentOverlay() == this) animateNewRecordSprites();
    CCLayer::draw();
}

void FinishHimOverlay::animateNewRecordSprites() {
    // Each call counts one fixed 1/60 s step, whatever time really passed, so the timings below
    // are in drawn frames at 60 per second.
    if (soundSource_) soundSource_->tick(kFrame);
    // For example, a 1.2 s wait lasts 72 draws before the sound or any award node appears.
    if (initialWaitTimer_ > 0) {
        initialWaitTimer_ -= kFrame;
        return;
    }
    if (recordSprites_.empty()) return;
    // The sound plays on the first step after the wait, and the name is then cleared so it plays
    // only once.
    if (!soundName_.empty()) {
        if (soundSource_) soundSource_->playOnceFromGroup(soundName_);
        soundName_.clear();
    }
    // The stars fly out from the centre, overshoot by a fifth and settle; then the award fades.
    const float t = fadeTimer_;
    float f = 0, k = 0;
    // The phases run as follows. From 0 to 0.35 s the nodes grow and fade in, k reaching 1.2 while
    // f reaches 1 (at 0.175 s, f is 0.5 and k is 0.6). Until 0.55 s k falls at one unit per
    // second, 1.1 at 0.45 s, clamped at 1. The nodes then hold until 1.05 s and fade out over 3.5
    // s until 4.55 s. After that f and k stay 0.
    if (t <= 0.35f) {
        f = std::min(t / 0.35f, 1.0f);
        k = std::min(1.2f * t / 0.35f, 1.2f);
    } else if (t <= 0.55f) {
        f = 1;
        k = std::max(1.2f - (t - 0.35f), 1.0f);
    } else if (t <= 1.05f) {
        f = 1;
        k = 1;
    } else if (t <= 4.55f) {
        f = 1 - (t - 1.05f) / 3.5f;
        k = 1;
    }
    for (const RefPtr<CCNode>& node : recordSprites_) {
        AnimData* data = animDataOf(node.get());
        const int finalOpacity = data ? data->finalOpacity() : 255;
        // Opacity is the phase's fraction of each node's own final opacity, so a dim star at f 0.5
        // gets 51. Nodes without AnimData use 255.
        setOpacityOf(node.get(), static_cast<int>(f * static_cast<float>(finalOpacity)));
        node->setScale(k);
        if (data) {
            const CCPoint from = data->originalPos(), to = data->finalPos();
            // k also moves the node along its path, so k 1.2 puts a star a fifth past its place.
            // Titles start and end at the centre, so they stay there.
            node->setPositionInPixels(CCPoint(from.x + k * (to.x - from.x), from.y + k * (to.y - from.y)));
        }
    }
    // The timer is advanced after the nodes are set, so the first step uses t 0.
    fadeTimer_ += kFrame;
}

void FinishHimOverlay::continuePressed() {
    // Presses are ignored while buttons are disabled and after the first press, so a second tap
    // opens no second menu.
    if (!buttonsEnabled_ || continuePressed_) return;
    // Holds a reference for the length of this call. The fade callback below captures it too, so
    // the overlay outlives the fade.
    RefPtr<FinishHimOverlay> keep(this);
    GameSimulationLayer* layer = GameSimulationLayer::unsafeInstance();
    // The simulation layer's level name is preferred; without a layer, the running world's name is
    // used.
    const std::string level = layer ? layer->currentLevel() : worldLevelName();
    if (!isBossLevel(level)) {
        continuePressed_ = true;
        // The level-end menu is added to this overlay at z 1, between the menu at 0 and the hints
        // at 2.
        RefPtr<LevelEndMenu2> menu = layer ? layer->createLevelEndMenu(true) : nullptr;
        if (layer) layer->setGameState(GameSimulationLayer::kStateEndMenu);
        if (menu) addChild(menu.get(), 1);
        // hideOverlay slides away the current overlay's nodes, which need not be this overlay's.
        hideOverlay();
        return;
    }
    hideOverlay();
    continuePressed_ = true;
    // A boss level leaves for the map the level's own way (the final one through its ending).
    if (layer) layer->showMenu();
    else FadeController::fadeOut([keep] { keep->doShowMap(nullptr); });
}

// The argument is ignored; the fade callback passes null.
void FinishHimOverlay::doShowMap(Ref*) { GameSimulationLayer::showWorldMap(); }

void FinishHimOverlay::fadeIn(CCNode* node) {
    if (!node) return;
    // Opacity is forced to 0 first, so the fade always starts from invisible, even on a node that
    // was already showing.
    setOpacityOf(node, 0);
    node->runAction(CCFadeIn::actionWithDuration(kFadeTime).get());
}

void FinishHimOverlay::fadeOut(CCNode* node) {
    if (node) node->runAction(CCFadeOut::actionWithDuration(kFadeTime).get());
}

void FinishHimOverlay::animate(CCNode* node) {
    if (!node) return;
    // A screen width in the layout's units (the places of the hints are in them, zoomed or not).
    const float width = static_cast<float>(phone(480, 0).x);
    node->runAction(CCMoveBy::actionWithDuration(kFadeTime, CCPoint(-width, 0)).get());
}

void FinishHimOverlay::hideOverlay() {
    FinishHimOverlay* overlay = currentOverlay();
    if (!overlay) return;
    // The nodes of an overlay that is not in the scene are not slid, but the overlay still stops
    // being current.
    if (overlay->parent()) {
        for (CCNode* node : {overlay->retryLabel(), overlay->continueLabel(), static_cast<CCNode*>(overlay->menu()),
                             static_cast<CCNode*>(overlay->threeFingers())})
            animate(node);
        // The award nodes slide too. Once the pointer is cleared below, draw no longer steps them,
        // so nothing resets their positions during the slide.
        for (const RefPtr<CCNode>& node : overlay->recordSprites()) animate(node.get());
    }
    // Cleared here, so a second hideOverlay call finds no overlay and does nothing.
    currentOverlay() = nullptr;
}
