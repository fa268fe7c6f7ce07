/*
 * Builds the screen shown when a level run ends. build() stops game time and screenshot capture,
 * registers the menu for ticks from the running world, silences the level's sounds and records the
 * menu as the current one. It then runs buildTexts, buildButtons, buildSubMenus and runEntryMotion
 * in order, and each step uses nodes made by the step before. Button handlers share two flags.
 * disabled_ is set while a sub-menu (settings, high scores, replay) is open and is cleared by that
 * sub-menu's close callback. buttonPressed_ is set once the menu is on its way out. Further
 * handlers serve save slots, replay slots, the dark-world switch and restarts.
 */
#include "ui/LevelEndMenu2.h"

#include <algorithm>
#include <cctype>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "audio/MenuSoundSource.h"
#include "audio/SoundDeathFader.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "goals/GoalSettingsBase.h"
#include "framework/CCActionInstant.h"
#include "framework/CCActionInterval.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCMenuItem.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/ScreenShotLayer.h"
#include "level/LevelOrder2.h"
#include "level/PredefinedControls.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "render/AnimatedSprite.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "ui/FadeController.h"
#include "progress/GameCenterWrapper.h"
#include "ui/LevelFailedOverlay.h"
#include "ui/LevelTimer.h"
#include "progress/SavedStats.h"

namespace {

// A function-local static holds the one showing menu. build() sets it, and the destructor or
// hideShowingMenus clears it.
LevelEndMenu2*& currentMenu() {
    static LevelEndMenu2* menu = nullptr;
    return menu;
}

// Converts a point in the 480 x 320 reference layout into screen coordinates.
CCPoint phone(double x, double y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }

bool inEnglish() {
    Localisations* texts = Localisations::instance();
    // When there is no Localisations instance, the text counts as English.
    return !texts || texts->inEnglish();
}

RefPtr<CCNode> bitmapLabel(const std::string& text, const char* font) {
    return CCLabelBMFont::labelWithString(text, font);
}

RefPtr<CCNode> translatedLabel(const std::string& english, int size) {
    // In English this returns null. addChild ignores null nodes, so the label is simply left out.
    if (inEnglish()) return nullptr;
    const LocalisedLabel shown = Localisations::instance()->translate(english, size);
    return CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
}

// A title: the bitmap font in English, else the translation at `size`.
RefPtr<CCNode> titleLabel(const std::string& english, const char* font, int size) {
    if (inEnglish()) return bitmapLabel(english, font);
    return translatedLabel(english, size);
}

// A time: the bitmap font when valid or in English ("Not Available" then), else the translated
// "Not Available" at `size`.
RefPtr<CCNode> timeLabel(const ZentTimeScore& time, const char* font, int size) {
    if (inEnglish() || time.isValid()) return bitmapLabel(time.formatTime(), font);
    return translatedLabel("Not Available", size);
}

std::string upper(std::string s) {
    // Each char is widened through unsigned char because std::toupper is undefined for negative
    // values other than EOF.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string blanksForUnderscores(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

void playMenuSound(const char* group) {
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* source = menu->soundSource()) source->playOnceFromGroup(group);
}

// Counts as false when there is no LevelOrder2 instance.
bool darkWorld() { return LevelOrder2::instance() && LevelOrder2::instance()->inDarkWorld; }

// The height in pixels of a goal shown as a picture (a sprite or a running frame sequence); 0 for
// texts, which keep their size.
double pictureHeight(CCNode* node) {
    // An AnimatedSprite is measured by its inner sprite, which gives 0 when it has none. This case
    // is tested before the plain CCSprite case.
    if (auto* anim = dynamic_cast<AnimatedSprite*>(node)) return anim->sprite() ? anim->sprite()->contentSize().height : 0;
    if (auto* sprite = dynamic_cast<CCSprite*>(node)) return sprite->contentSize().height;
    return 0;
}

// A goal picture stands on its anchor below its star: a tall one (the bunny of the bronze goal) is
// made small enough to leave the star clear.
void fitGoalPicture(CCNode* node, double maxHeightPixels) {
    const double height = pictureHeight(node);
    // Only pictures that are too tall shrink. For example, a height of 120 with a maximum of 60
    // gives a scale of 0.5. A maximum of 0 or less leaves the node as it is.
    if (height > maxHeightPixels && maxHeightPixels > 0) node->setScale(static_cast<float>(maxHeightPixels / height));
}

}  // namespace

// ---- making --------------------------------------------------------------------------------------------

RefPtr<LevelEndMenu2> LevelEndMenu2::initWithLevel(const std::string& level, std::vector<RefPtr<GestureCommand>> gestures) {
    RefPtr<LevelEndMenu2> menu = makeRef<LevelEndMenu2>();
    menu->build(level, std::move(gestures));
    return menu;
}

LevelEndMenu2::~LevelEndMenu2() {
    // The pointer is cleared only if it still names this menu, so destroying an older menu cannot
    // unregister a newer one.
    if (currentMenu() == this) currentMenu() = nullptr;
}

bool LevelEndMenu2::isShowing() { return currentMenu() != nullptr; }
LevelEndMenu2* LevelEndMenu2::current() { return currentMenu(); }

void LevelEndMenu2::hideShowingMenus() {
    LevelEndMenu2* menu = currentMenu();
    if (!menu) return;
    // This holds a reference so the menu survives its own removal until the end of this call. The
    // pointer is cleared here without waiting for the destructor.
    RefPtr<LevelEndMenu2> keep(menu);
    menu->removeFromParentAndCleanup(true);
    currentMenu() = nullptr;
}

void LevelEndMenu2::addChild(CCNode* node, bool fade) {
    if (!node) return;
    CCLayer::addChild(node);
    // Only nodes added with fade set go into fadingItems_, which is the list handed to every
    // sub-menu in buildSubMenus.
    if (fade) fadingItems_.emplace_back(node);
}

bool LevelEndMenu2::build(const std::string& level, std::vector<RefPtr<GestureCommand>> gestures) {
    CCLayer::init();
    // The run is over: game time stops, screenshots stop, the menu ticks with the world.
    if (SimulationTimer* timer = SimulationTimer::instance()) timer->onMenuShown();
    ScreenShotLayer::setCapturing(false);
    // The world drives tick() from here on, and tick() passes time on to any open sub-menu.
    if (GameRunner* world = GameRunner::unsafeInstance()) world->addTickable(TickableHandle(this));

    // Of the level's sounds only those that play in menus go on.
    for (ZetSoundSource* source : ZetSoundSource::currentSoundSources()) {
        // Sources that do not play in menus are killed. The fader is stopped once for each source
        // in the loop.
        if (source && !source->playInMennu()) source->killSoundSource();
        if (SoundDeathFader* fader = SoundDeathFader::instance()) fader->stopFading();
    }
    playMenuSound("MENU_OPENED");

    // The list is emptied before buildButtons fills it again.
    fadingItems_.clear();
    EveryplayIntegration::stopRecording();
    if (LevelTimer* timer = LevelTimer::instance()) timer->setVisible(false);
    LevelEndTipOverlay::hide();
    // The pointer is set before building, so isShowing() is already true during the build and when
    // END_MENU fires.
    currentMenu() = this;
    currentLevel_ = level;
    previousGestures_ = std::move(gestures);
    tutorialGestures_ = PredefinedControls::loadPredefinedControlsForLevel(level);

    // The order matters. buildButtons adds the nodes made by buildTexts. buildSubMenus needs the
    // buttons and a filled fadingItems_. runEntryMotion animates only nodes that already have a
    // parent.
    buildTexts();
    buildButtons();
    buildSubMenus();
    runEntryMotion();
    // The event goes out after the whole menu is built, with the menu passed along.
    EventSystem::fire("END_MENU", this);
    return true;
}

std::string LevelEndMenu2::displayName() const {
    LevelOrder2* order = LevelOrder2::instance();
    // Underscores become blanks, so "a_b" is shown as "a b". The raw level id is used when there
    // is no LevelOrder2 instance.
    return blanksForUnderscores(order ? order->levelCleanName(currentLevel_) : currentLevel_);
}

void LevelEndMenu2::buildTexts() {
    SavedStats* stats = SavedStats::instance();
    GameRunner* world = GameRunner::unsafeInstance();
    auto* goals = world ? dynamic_cast<GoalSettingsBase*>(world->currentGoal()) : nullptr;
    // With no goals the time is built from an empty optional rather than a number.
    const ZentTimeScore runTime = ZentTimeScore::initWithNumber(goals ? std::optional<int64_t>(goals->runTime()) : std::nullopt);
    const bool finished = goals && goals->runFinished();
    const ZentTimeScore oldRecord = stats ? stats->oldRecordForLevelNamed(currentLevel_) : ZentTimeScore();
    const ZentTimeScore worldRecord = stats ? stats->worldRecordOfCurrentLevel() : ZentTimeScore();
    const bool dark = darkWorld();
    LevelOrder2* order = LevelOrder2::instance();

    // Shows "?" when there is no LevelOrder2 instance.
    levelNumber_ = bitmapLabel(upper(order ? order->levelNdxString(currentLevel_) : std::string("?")), "existence_18_b1.fnt");
    levelName_ = bitmapLabel(upper(displayName()), "existence_24_b1.fnt");
    // The run's time and its title exist only for a finished run. Otherwise they stay null, and
    // place and addChild skip them.
    if (finished) {
        timeTitle_ = titleLabel("YOUR TIME", "existence_18_b1.fnt", 24);
        timeValue_ = timeLabel(runTime, "existence_54_b1.fnt", 54);
    }
    oldBestTitle_ = titleLabel("OLD LOCAL BEST", "existence_18_b1.fnt", 24);
    oldBestValue_ = timeLabel(oldRecord, "existence_24_b1.fnt", 24);
    worldRecordTitle_ = titleLabel("OLD WORLD RECORD", "existence_18_b1.fnt", 24);
    // When not in English, an invalid world record shows "?" instead of a translated text.
    worldRecordValue_ = bitmapLabel(inEnglish() || worldRecord.isValid() ? worldRecord.formatTime() : std::string("?"),
                                    "existence_24_b1.fnt");

    // Stars: the goals won for the first time in this run win their award one after the other.
    stars_.clear();
    starDelays_.clear();
    // t starts at kFirstStarDelay and grows by kStarDelayStep for each newly won star. For
    // example, new bronze and gold stars come in at d and d+s, and a badge would then follow at
    // d+2s.
    float t = kFirstStarDelay;
    const bool firstTime[3] = {stats && stats->bronzeGoalGotThisRun(currentLevel_),
                               stats && stats->silverGoalGotThisRun(currentLevel_),
                               stats && stats->goldGoalGotThisRun(currentLevel_)};
    const bool everMet[3] = {stats && stats->levelFinished(currentLevel_), stats && stats->silverGoalMet(currentLevel_),
                             stats && stats->goldGoalMet(currentLevel_)};
    // After a replay the stars are those of the run watched (it is the player's run played again),
    // shown as won: the replay itself never counts for the saved progress.
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    const bool replayed = layer && layer->gameState() == GameSimulationLayer::kStateReplay;
    SingleGoal* const runGoals[3] = {goals ? goals->bronzeGoal() : nullptr, goals ? goals->silverGoal() : nullptr,
                                     goals ? goals->goldGoal() : nullptr};
    // Each colour takes one of three paths. A goal won for the first time gets an animated star
    // with its delay. In a replay, a goal met in the watched run gets a won star. Otherwise a grey
    // star is filled when the goal was ever met. A delay of -1 means no animation.
    for (int color = 0; color < 3; ++color) {
        SingleGoal* goal = runGoals[color];
        if (firstTime[color]) {
            // The secret variant applies only to the silver star, index 1.
            const bool secret = color == 1 && stats && stats->secretFound();
            stars_.push_back(animatedStarIcon(t, color, secret));
            starDelays_.push_back(t);
            t += kStarDelayStep;
        } else if (replayed && goal && goal->metThisRun()) {
            stars_.push_back(wonStarIcon());
            starDelays_.push_back(-1);
        } else {
            stars_.push_back(starIcon(everMet[color]));
            starDelays_.push_back(-1);
        }
    }

    // The record badge pops up after the last star.
    const bool worldRecordNow = stats && stats->newWorldRecordThisRun();
    const bool recordNow = stats && stats->newRecordThirRun();
    // -1 stands for no badge. It stays that way when the sprite or translated label fails to load.
    badgeDelay_ = -1;
    if (finished && (recordNow || worldRecordNow)) {
        if (inEnglish()) {
            badge_ = CCSprite::spriteWithFile(worldRecordNow ? "new_world_record_glow.png" : "new_record_glow.png");
        } else {
            badge_ = translatedLabel(worldRecordNow ? "NEW WORLD RECORD" : "NEW RECORD", 28);
        }
        if (badge_) {
            badgeDelay_ = t;
            // The badge starts invisible at scale 0. The sequence waits t, plays the record sound,
            // grows to 1.5 in 0.15 s and then settles to 1.0 in 0.12 s.
            badge_->setScale(0);
            RefPtr<CCCallFunc> sound =
                CCCallFunc::actionWithBlock(worldRecordNow ? &LevelEndMenu2::playNewWorldRecord : &LevelEndMenu2::playNewPersonalBest);
            badge_->runAction(CCSequence::actions({CCDelayTime::actionWithDuration(t).get(), sound.get(),
                                                   CCScaleTo::actionWithDuration(0.15, 1.5).get(),
                                                   CCScaleTo::actionWithDuration(0.12, 1.0).get()})
                                  .get());
        }
    }

    // Goal texts.
    goalTexts_.clear();
    // goalTexts_ always has exactly three entries, matching the fixed indices 0 to 2 used below.
    if (goals) goalTexts_ = {goals->bronzeGoalRepresentation(), goals->silverGoalRepresentation(), goals->goldGoalRepresentation()};
    else goalTexts_ = {nullptr, nullptr, nullptr};

    // Places, in the 480 x 320 reference.
    auto place = [](CCNode* node, double x, double y) {
        if (node) node->setPositionInPixels(phone(x, y));
    };
    place(levelNumber_.get(), 240, 283);
    place(levelName_.get(), 240, 273);
    place(timeTitle_.get(), 240, 132);
    place(timeValue_.get(), 240, 112);
    place(oldBestTitle_.get(), 120, 126);
    place(oldBestValue_.get(), 120, 111);
    place(worldRecordTitle_.get(), 360, 126);
    place(worldRecordValue_.get(), 360, 111);
    place(badge_.get(), 240, 94);
    // A translated badge of several lines keeps the top of its first line where a one-line badge has
    // it and grows downwards, clear of the run's time above it.
    if (auto* text = dynamic_cast<CCLabelTTF*>(badge_.get())) {
        // Lines are counted by newline characters, so "NEW\nRECORD" counts as 2.
        const int lines = 1 + static_cast<int>(std::count(text->string().begin(), text->string().end(), '\n'));
        if (lines > 1) {
            const CCPoint at = text->positionInPixels();
            const float lineHeight = text->contentSize().height / static_cast<float>(lines);
            text->setAnchorPoint(CCPoint(0.5f, 1.0f));
            // For example, a height of 60 over 2 lines gives a lineHeight of 30. The anchor moves
            // to the top and the label rises by 15, so the top of its first line is where a
            // centred one-line badge's top would be.
            text->setPositionInPixels(CCPoint(at.x, at.y + lineHeight / 2));
        }
    }
    // In the dark world the outer stars sit further apart and all stars sit slightly higher.
    const double starX[3] = {dark ? 170.0 : 175.0, 240, dark ? 310.0 : 305.0};
    const double starY[3] = {dark ? 210.0 : 206.0, dark ? 225.0 : 221.0, dark ? 210.0 : 199.5};
    for (int i = 0; i < 3; ++i) place(stars_[static_cast<size_t>(i)].get(), starX[i], starY[i]);
    const double textY = dark ? 158 : 156;
    place(goalTexts_[0].get(), starX[0], textY);
    if (CCNode* silver = goalTexts_[1].get()) {
        const bool bitmap = dynamic_cast<CCLabelBMFont*>(silver) != nullptr;
        // Only a bitmap-font silver text is raised, by 18 (28 in the dark world). Pictures and
        // translated texts stay at textY.
        place(silver, 240, textY + (bitmap ? (dark ? 28 : 18) : 0));
    }
    place(goalTexts_[2].get(), starX[2], dark ? 175 : 165);
    // In the layout's own units: on a tall screen the game draws its layers zoomed from a 768-high
    // layout, and the places above are in those units too.
    const double goalPictureHeight = phone(0, kGoalPictureHeight).y;
    for (const RefPtr<CCNode>& text : goalTexts_)
        if (text) fitGoalPicture(text.get(), goalPictureHeight);

    // The dark backdrop.
    shade_ = CCSprite::spriteWithFile("shade_black.png");
    if (shade_) {
        // The shade is scaled thirty times in each direction so it covers the whole screen around
        // its centre point.
        shade_->setScaleX(30);
        shade_->setScaleY(30);
        shade_->setOpacity(kShadeOpacity);
        shade_->setAnchorPoint(CCPoint(0.5f, 0.5f));
        place(shade_.get(), 240, 300);
    }
}

void LevelEndMenu2::buildButtons() {
    LevelEndMenu2* self = this;
    // Each button calls the given member function through the captured raw menu pointer.
    auto make = [self](void (LevelEndMenu2::*action)(), const char* image) {
        return ZentMenuButon::buttonWithDelegate([self, action](CCMenuItem*) { (self->*action)(); }, image);
    };
    soundButton_ = make(&LevelEndMenu2::settingsPressed, "nappi_sound_iso.png");
    replayButton_ = make(&LevelEndMenu2::replayPressed, "nappi_video.png");
    // The rankings image opens the high-scores sub-menu through tutorialPressed.
    rankingsButton_ = make(&LevelEndMenu2::tutorialPressed, "nappi_rankings.png");
    retryButton_ = make(&LevelEndMenu2::playPressed, "xxx_nappi_replay.png");
    nextButton_ = make(&LevelEndMenu2::levelMenuPressed, "nappi_next.png");
    gameButtons_ = CCMenu::menuWithItems(
        {soundButton_.get(), replayButton_.get(), rankingsButton_.get(), retryButton_.get(), nextButton_.get()});
    gameButtons_->alignItemsHorizontallyWithPadding(38);
    gameButtons_->setPositionInPixels(phone(240, 45));

    SavedStats* stats = SavedStats::instance();
    const bool bronzeMet = stats && stats->levelFinished(currentLevel_);
    // Replay is enabled only when the run recorded gestures.
    replayButton_->setIsEnabled(!previousGestures_.empty());
    // Next is disabled only on the first level while its bronze goal has never been met.
    nextButton_->setIsEnabled(bronzeMet || currentLevel_ != LevelOrder2::firstLevel());
    for (ZentMenuButon* b : {soundButton_.get(), replayButton_.get(), rankingsButton_.get(), retryButton_.get(), nextButton_.get()})
        b->setIsEnabled(b->isEnabled());
    // The suggested button is Next when the level has been finished at least once, and Retry
    // otherwise.
    if (bronzeMet) nextButton_->highlight();
    else retryButton_->highlight();

    // Children, in their order; the dimmed items are the texts, stars and badge.
    addChild(shade_.get(), false);
    addChild(levelNumber_.get(), true);
    addChild(levelName_.get(), true);
    addChild(timeTitle_.get(), true);
    addChild(timeValue_.get(), true);
    addChild(badge_.get(), true);
    addChild(worldRecordTitle_.get(), true);
    addChild(worldRecordValue_.get(), true);
    addChild(oldBestTitle_.get(), true);
    addChild(oldBestValue_.get(), true);
    for (const auto& star : stars_) addChild(star.get(), true);
    for (const auto& text : goalTexts_) addChild(text.get(), true);
    addChild(gameButtons_.get(), false);
}

void LevelEndMenu2::buildSubMenus() {
    SavedStats* stats = SavedStats::instance();
    const std::string name = displayName();
    // The run as the video service is told of it.
    if (EveryplayRunData* data = EveryplayRunData::currentRunData()) {
        EveryplayIntegration::markCurrentVideoAsGold(data->isGold());
    } else {
        GameRunner* world = GameRunner::unsafeInstance();
        auto* goals = world ? dynamic_cast<GoalSettingsBase*>(world->currentGoal()) : nullptr;
        RefPtr<EveryplayRunData> run = EveryplayRunData::runDataWith(
            ZentTimeScore::initWithNumber(goals ? std::optional<int64_t>(goals->runTime()) : std::nullopt), name,
            stats && stats->brozeGoalGot(), goldReplayEnabled(), stats && stats->secretFound());
        EveryplayRunData::setCurrentRunData(run.get());
    }
    everyplayAPI_ = EveryPlayAPIWrapper::initForLevel(name);

    highScoresMenu_ = makeRef<HighScoresMenu>();
    // Each sub-menu receives its opening button, the list of fading items, the button row and this
    // menu as its owner. The video API reports to the high-scores menu.
    highScoresMenu_->initFrom(rankingsButton_.get(), fadingItems_, gameButtons_.get(), this);
    everyplayAPI_->setDelegate(highScoresMenu_.get());
    settingsMenu_ = makeRef<SettingsMenu>();
    settingsMenu_->initFrom(soundButton_.get(), fadingItems_, gameButtons_.get(), this);
    settingsMenu_->setDrawBlack(false);
}

void LevelEndMenu2::runEntryMotion() {
    // The button row comes in from one screen width to the right.
    const float width = static_cast<float>(Defaults::screenWidth());
    // The home position is read before the row is pushed one screen width to the right, so the
    // move ends where the layout put it.
    const CCPoint home = gameButtons_->position();
    const CCPoint homePixels = gameButtons_->positionInPixels();
    gameButtons_->setPositionInPixels(CCPoint(homePixels.x + width, homePixels.y));
    gameButtons_->runAction(CCMoveTo::actionWithDuration(kEntryTime, home).get());
    if (shade_) {
        shade_->setOpacity(0);
        shade_->runAction(CCFadeTo::actionWithDuration(kEntryTime, kShadeOpacity).get());
    }
    const CCPoint fromTime = timePos();
    for (CCNode* node : {timeTitle_.get(), timeValue_.get(), worldRecordValue_.get(), oldBestValue_.get(),
                         worldRecordTitle_.get(), oldBestTitle_.get(), badge_.get()}) {
        if (!node) continue;
        // The texts fly in from timePos keeping their own scale, except the run's time, which
        // grows from 0.1.
        animateMovement(node, fromTime, 0, node == timeValue_.get() ? 0.1f : static_cast<float>(node->scale()));
    }
    for (CCNode* node : {levelNumber_.get(), levelName_.get()})
        if (node) animateMovement(node, starStartPos(1), 0, static_cast<float>(node->scale()));
    for (int i = 0; i < 3; ++i) {
        // Each star grows from 0.1, and its goal text grows from 0, starting at that star's own
        // point in the top-right corner.
        if (StarSprite* star = stars_[static_cast<size_t>(i)].get()) animateMovement(star, starStartPos(i), 0, 0.1f);
        if (CCNode* text = goalTexts_[static_cast<size_t>(i)].get()) animateMovement(text, starStartPos(i), 0, 0);
    }
}

// ---- stars and layout ------------------------------------------------------------------------------------

RefPtr<StarSprite> LevelEndMenu2::animatedStarIcon(float delay, int color, bool wasSecret) {
    const bool skull = darkWorld();
    RefPtr<StarSprite> star = StarSprite::initFilled(false, 1.0f, 1, skull);
    // The star starts unfilled and runs its fade-in after the given delay, which is the one stored
    // in starDelays_.
    star->fadeIn(delay, 0.45f, true, skull, color, wasSecret);
    return star;
}

RefPtr<StarSprite> LevelEndMenu2::wonStarIcon() {
    // As an award star looks once it has come in.
    RefPtr<StarSprite> star = StarSprite::initFilled(true, 1.0f, 1, darkWorld());
    star->hideOutline(true);
    return star;
}

RefPtr<StarSprite> LevelEndMenu2::starIcon(bool met) {
    RefPtr<StarSprite> star = StarSprite::initFilled(met, 1.0f, 1, darkWorld());
    const ccColor3B grey{178, 178, 178};
    // Both the fill and the outline are greyed (178, 178, 178) to set them apart from stars won in
    // this run.
    if (star->fill()) star->fill()->setColor(grey);
    if (star->outline()) star->outline()->setColor(grey);
    if (met) star->hideOutline(true);
    return star;
}

CCPoint LevelEndMenu2::timePos() {
    // On a 480 x 320 screen this gives (380, 270).
    return CCPoint(static_cast<float>(Defaults::screenWidth() - 100), static_cast<float>(Defaults::screenHeight() - 50));
}

CCPoint LevelEndMenu2::starStartPos(int i) {
    // On a 480 x 320 screen the three points are x = 380, 410 and 440, all at y = 280.
    return CCPoint(static_cast<float>(Defaults::screenWidth() - 100 + 30 * i), static_cast<float>(Defaults::screenHeight() - 40));
}

void LevelEndMenu2::animateMovement(CCNode* node, const CCPoint& startPosPixels, float delay, float startScale) {
    // Nodes without a parent are skipped, which is why runEntryMotion comes after buildButtons.
    if (!node || !node->parent()) return;
    // The layout's scale and position are read first and become the targets. After the delay, the
    // move and the scale change run together over kEntryTime.
    const double scale = node->scale();
    const CCPoint home = node->position();
    node->setPositionInPixels(startPosPixels);
    node->setScale(startScale);
    node->runAction(CCSequence::actionOneTwo(CCDelayTime::actionWithDuration(delay).get(),
                                             CCSpawn::actionOneTwo(CCMoveTo::actionWithDuration(kEntryTime, home).get(),
                                                                   CCScaleTo::actionWithDuration(kEntryTime, scale).get())
                                                 .get())
                        .get());
}

bool LevelEndMenu2::goldReplayEnabled() const {
    SavedStats* stats = SavedStats::instance();
    // Reads the saved gold state, not whether this run met gold.
    return stats && stats->goldGoalGot();
}

// ---- sounds ------------------------------------------------------------------------------------------------

void LevelEndMenu2::playNewWorldRecord() { playMenuSound("MENU_WORLD_RECORD"); }
void LevelEndMenu2::playNewPersonalBest() { playMenuSound("MENU_PERSONAL_BEST"); }

// ---- buttons -----------------------------------------------------------------------------------------------

// Once replay or next has been pressed the menu is on its way out: the sub-menus stay shut, or the
// fade's call after next would find the menu disabled and leave the screen black.
void LevelEndMenu2::settingsPressed() {
    // Does nothing if the settings menu is already attached.
    if (buttonPressed_ || !settingsMenu_ || settingsMenu_->parent()) return;
    // While disabled_ is set, replay, retry and next are blocked. onSettingsClosed clears it.
    disabled_ = true;
    settingsMenuOpen_ = true;
    CCLayer::addChild(settingsMenu_.get());
    settingsMenu_->openOverlay();
    playMenuSound("SUB_MENU_OPENING");
}

void LevelEndMenu2::replayPressed() {
    if (disabled_ || buttonPressed_) return;
    EveryPlayAPIWrapper::teardownLevel();
    showReplayMenu();
}

void LevelEndMenu2::tutorialPressed() {
    if (buttonPressed_ || !highScoresMenu_ || highScoresMenu_->parent()) return;
    disabled_ = true;
    highScoresOpen_ = true;
    if (everyplayAPI_) everyplayAPI_->fetchTopVideos();
    GameCenterWrapper* gc = GameCenterWrapper::instance();
    LevelOrder2* order = LevelOrder2::instance();
    // Scores are requested only for an authenticated player on a level with a board, and the
    // high-scores menu receives them. The menu opens either way.
    if (gc && gc->playerAuthenticated() && order)
        if (std::optional<std::string> board = order->leaderBoardOfLevel(currentLevel_))
            gc->loadNScores(10, *board, highScoresMenu_.get());
    CCLayer::addChild(highScoresMenu_.get());
    highScoresMenu_->openOverlay();
    playMenuSound("SUB_MENU_OPENING");
}

void LevelEndMenu2::playPressed() {
    if (disabled_ || buttonPressed_) return;
    buttonPressed_ = true;
    GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
}

void LevelEndMenu2::levelMenuPressed() {
    if (disabled_ || buttonPressed_) return;
    EveryPlayAPIWrapper::teardownLevel();
    buttonPressed_ = true;
    // The reference keeps the menu alive until the fade finishes. showWorldMap checks disabled_
    // again at that point.
    RefPtr<LevelEndMenu2> keep(this);
    FadeController::fadeOut([keep] { keep->showWorldMap(nullptr); });
}

void LevelEndMenu2::showReplayMenu() {
    disabled_ = true;
    replayMenu_ = makeRef<ReplayMenu>();
    // A new replay menu is made on every open and dropped in onReplayMenuHidden.
    replayMenu_->initFrom(replayButton_.get(), fadingItems_, gameButtons_.get(), this,
                          EveryplayIntegration::currentVideoIsGold(), true, true);
    CCLayer::addChild(replayMenu_.get());
    replayMenu_->openOverlay();
    playMenuSound("SUB_MENU_OPENING");
}

void LevelEndMenu2::showWorldMap(Ref*) {
    if (disabled_) return;
    GameSimulationLayer::showWorldMap();
}

// ---- sub-menus -------------------------------------------------------------------------------------------

void LevelEndMenu2::onSettingsClosed() {
    disabled_ = false;
    settingsMenuOpen_ = false;
    // The settings and high-scores menus are detached without cleanup and kept for reuse. The
    // replay menu is cleaned up and released.
    if (settingsMenu_ && settingsMenu_->parent()) settingsMenu_->removeFromParentAndCleanup(false);
}

void LevelEndMenu2::onHighScoresHidden() {
    disabled_ = false;
    if (highScoresMenu_ && highScoresMenu_->parent()) highScoresMenu_->removeFromParentAndCleanup(false);
    highScoresOpen_ = false;
}

void LevelEndMenu2::onReplayMenuHidden() {
    disabled_ = false;
    if (replayMenu_ && replayMenu_->parent()) replayMenu_->removeFromParentAndCleanup(true);
    replayMenu_ = nullptr;
}

// ---- Tickable ----------------------------------------------------------------------------------------------

void LevelEndMenu2::tick(float dt) {
    // The menu and each sub-menu are held by local references for the length of the call.
    RefPtr<LevelEndMenu2> keep(this);
    // The replay menu ticks whenever it exists. The other two tick only while their open flags are
    // set.
    if (RefPtr<ReplayMenu> replay = replayMenu_) replay->tick(dt);
    if (highScoresOpen_)
        if (RefPtr<HighScoresMenu> scores = highScoresMenu_) scores->tick(dt);
    if (settingsMenuOpen_)
        if (RefPtr<SettingsMenu> settings = settingsMenu_) settings->tick(dt);
}

// ---- other operations --------------------------------------------------------------------------------------

void LevelEndMenu2::tutorialPressed2() {
    if (disabled_ || buttonPressed_) return;
    buttonPressed_ = true;
    // Every child except the shade is hidden, and the slot page is built on top.
    for (const RefPtr<CCNode>& child : children())
        if (child.get() != shade_.get()) child->setVisible(false);
    LevelEndMenu2* self = this;
    auto item = [](const std::string& text, std::function<void()> action) -> RefPtr<CCMenuItem> {
        RefPtr<CCNode> label = bitmapLabel(text, "existence_24_b1.fnt");
        if (!label) return nullptr;
        return CCMenuItemSprite::itemWithNormalSprite(label.get(), nullptr, nullptr,
                                                      [action](CCMenuItem*) { if (action) action(); });
    };
    auto column = [](const std::vector<RefPtr<CCMenuItem>>& items) {
        RefPtr<CCMenu> menu = CCMenu::node();
        for (const auto& i : items)
            if (i) menu->addChild(i.get());
        return menu;
    };
    std::vector<RefPtr<CCMenuItem>> saves, loads, counts;
    // Six slots, each with a save item, a load item and a star count.
    for (int n = 1; n <= 6; ++n) {
        saves.push_back(item("save " + std::to_string(n), [self, n] { self->saveSlot(n); }));
        loads.push_back(item("load " + std::to_string(n), [self, n] { self->loadSlot(n); }));
        // The count rows have no action, so tapping them does nothing.
        counts.push_back(item(std::to_string(n) + ":    stars " + std::to_string(SavedStats::nStarsCollectedInSlot(n)), nullptr));
    }
    RefPtr<CCMenu> saveColumn = column(saves), loadColumn = column(loads), countColumn = column(counts);
    saveColumn->alignItemsVerticallyWithPadding(50);
    saveColumn->setAnchorPoint(CCPoint(0, 0.5f));
    saveColumn->setPositionInPixels(phone(80, 180));
    loadColumn->alignItemsVerticallyWithPadding(50);
    loadColumn->setAnchorPoint(CCPoint(0.5f, 0.5f));
    loadColumn->setPositionInPixels(phone(400, 180));
    countColumn->alignItemsVerticallyWithPadding(50);
    countColumn->setPositionInPixels(phone(240, 180));
    // The column helper also builds the back and clear row, which is then aligned horizontally.
    RefPtr<CCMenu> backRow = column({item("back", [self] { self->restartLevel(); }), item("clear", [self] { self->clearCurrent(); })});
    backRow->alignItemsHorizontallyWithPadding(150);
    backRow->setPositionInPixels(phone(240, 20));
    SavedStats* stats = SavedStats::instance();
    RefPtr<CCNode> current =
        bitmapLabel("current game: " + std::to_string(stats ? stats->nStarsCollected() : 0) + " stars", "existence_24_b1.fnt");
    if (current) current->setPositionInPixels(phone(240, 300));
    for (CCNode* node : {static_cast<CCNode*>(saveColumn.get()), static_cast<CCNode*>(loadColumn.get()),
                         static_cast<CCNode*>(countColumn.get()), static_cast<CCNode*>(backRow.get()), current.get()})
        addChild(node, true);
}

void LevelEndMenu2::darkWorldPushed() {
    if (disabled_) return;
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return;
    // Nothing happens when the level has no twin in the other world.
    std::optional<std::string> twin = order->otherWordlLevelForLW(currentLevel_);
    if (!twin) return;
    RefPtr<LevelEndMenu2> keep(this);
    const std::string level = *twin;
    FadeController::fadeOut([keep, level] { keep->playNextLevel(level); });
    const bool leaving = order->inDarkWorld;
    // The flag flips as soon as the fade starts. The sound follows the state being left.
    order->inDarkWorld = !leaving;
    playMenuSound(leaving ? "TRANSITION_FROM_DARK_WORLD" : "TRANSITION_TO_DARK_WORLD");
}

void LevelEndMenu2::playNextLevel(const std::string& level) {
    if (disabled_) return;
    GameSimulationLayer::startLevel(level, true, ReplaySettings::replaySettingsForGame().get());
}

void LevelEndMenu2::restartLevel() {
    if (disabled_) return;
    GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
}

void LevelEndMenu2::saveSlot(int n) {
    if (SavedStats* stats = SavedStats::instance()) stats->saveToSlot(n);
    // After saving, the level restarts at once.
    if (GameRunner* world = GameRunner::unsafeInstance()) world->restartLevelInstantly();
}

void LevelEndMenu2::loadSlot(int n) {
    if (LevelOrder2* order = LevelOrder2::instance()) order->clearRecentChanges();
    // Recent changes are cleared before the slot replaces the stats, and then the world map is
    // shown.
    SavedStats::loadSlotToInstance(n);
    GameSimulationLayer::showWorldMap();
}

void LevelEndMenu2::clearCurrent() {
    if (LevelOrder2* order = LevelOrder2::instance()) order->clearRecentChanges();
    clearPressed();
    // The stats are wiped and the game restarts at the brush tutorial of the first level.
    GameSimulationLayer::showBrushTutorial(LevelOrder2::firstLevel());
}

void LevelEndMenu2::clearPressed() {
    if (SavedStats* stats = SavedStats::instance()) stats->clear();
}

void LevelEndMenu2::saveReplay(int slot) {
    if (disabled_) return;
    std::string error;
    if (!ReplaySlotFiles::saveRun(currentLevel_, slot, previousGestures_, &error))
        zlog::error("level-end menu: the run was not saved to slot {}: {}", slot, error);
}

void LevelEndMenu2::loadReplay(int slot) {
    if (disabled_) return;
    ReplaySlotFiles::loadReplay(currentLevel_, slot, true);
}

std::string LevelEndMenu2::toggleReplay(int slot) {
    if (!disabled_) ReplaySlotFiles::toggleStatusOfSlot(currentLevel_, slot);
    // When disabled_ is set this only reads the slot. It returns "X" for a set status and "O"
    // otherwise.
    return ReplaySlotFiles::statusOfSlot(currentLevel_, slot) ? "X" : "O";
}

void LevelEndMenu2::recordMap() {
    if (!disabled_) GameSimulationLayer::showMapAndRecord();
}

void LevelEndMenu2::recordIntroPressed() {
    if (disabled_ || buttonPressed_) return;
    buttonPressed_ = true;
    GameSimulationLayer::showIntroVideo(true);
}

void LevelEndMenu2::dbgPressed() {
    if (disabled_) return;
    // Master reload is turned on before the restart so that the restart picks it up.
    ZentLevelLoader::enableReloadMaster(true);
    if (GameRunner* world = GameRunner::unsafeInstance()) world->restartLevel();
}
