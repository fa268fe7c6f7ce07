#pragma once
// The screen that ends every normal level run: the level's number and name, the run's time against
// the old local best and the world record, the three goal stars with their goal texts, a record
// badge and a row of five buttons (sound settings, video, rankings, replay, next). The sound,
// rankings and video buttons open their sub-menus over it; replay restarts the level and next
// goes on through the scene fade. One exists at a time (isShowing); while it exists it is a
// tickable of the game world that also ticks while the world is paused, and it ticks the open
// sub-menu.
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCSprite.h"
#include "replay/EveryPlayAPIWrapper.h"
#include "input/GestureCommand.h"
#include "replay/ReplayMenu.h"
#include "ui/HighScoresMenu.h"
#include "ui/MenuOverlay.h"
#include "ui/SettingsMenu.h"
#include "ui/StarSprite.h"
#include "ui/ZentMenuButon.h"

class LevelEndMenu2 : public CCLayer, public Tickable, public MenuOverlayHost, public ReplayMenuHost {
public:
    static constexpr float kEntryTime = 0.235f;
    static constexpr float kFirstStarDelay = 0.67f;
    // The tallest a goal picture stands under its star, in 480 x 320 reference units.
    static constexpr double kGoalPictureHeight = 30;
    static constexpr float kStarDelayStep = 0.65f;
    static constexpr int kShadeOpacity = 175;

    // Builds the menu of the level's finished (or given up) run with the run's recorded gestures.
    static RefPtr<LevelEndMenu2> initWithLevel(const std::string& level, std::vector<RefPtr<GestureCommand>> gestures);
    ~LevelEndMenu2() override;
    using CCLayer::init;

    static bool isShowing();
    static LevelEndMenu2* current();
    // Takes the current menu out of its parent and forgets it.
    static void hideShowingMenus();

    // Adds the node; with `fade` it is also one of the items a sub-menu dims.
    void addChild(CCNode* node, bool fade);
    using CCLayer::addChild;

    // ---- buttons ----
    void settingsPressed();
    void replayPressed();
    void tutorialPressed();
    void playPressed();
    void levelMenuPressed();
    void showReplayMenu();
    // The fade's call after next: the level that follows in the level order.
    void showWorldMap(Ref* data);

    // ---- sub-menus ----
    void onSettingsClosed() override;
    void onHighScoresHidden() override;
    void onReplayMenuHidden() override;

    // ---- sounds ----
    static void playNewWorldRecord();
    static void playNewPersonalBest();

    // ---- layout ----
    // A star (skull in the dark world) that wins its award after `delay`, with the colour's sound.
    RefPtr<StarSprite> animatedStarIcon(float delay, int color, bool wasSecret);
    // A grey star, filled when its goal was ever met.
    RefPtr<StarSprite> starIcon(bool met);
    // A star won, shown at once: the look an award star ends with.
    RefPtr<StarSprite> wonStarIcon();
    static CCPoint timePos();
    static CCPoint starStartPos(int i);
    // Puts the node at `startPosPixels` with `startScale` and, after `delay`, moves and scales it
    // back to where it was in 0.235 s; a node without a parent stays.
    static void animateMovement(CCNode* node, const CCPoint& startPosPixels, float delay, float startScale);
    bool goldReplayEnabled() const;

    // ---- other operations (no control of the menu invokes them) ----
    // The save-slot panel: the menu's items give way to columns that save the progress to slots 1 to
    // 6, load it from them and show their star counts, with back and clear.
    void tutorialPressed2();
    void darkWorldPushed();
    void playNextLevel(const std::string& level);
    void restartLevel();
    void saveSlot(int n);
    void loadSlot(int n);
    void clearCurrent();
    void clearPressed();
    void saveReplay(int slot);
    void loadReplay(int slot);
    // "X" when the slot's flag is on after the flip, "O" when off.
    std::string toggleReplay(int slot);
    void recordMap();
    void recordIntroPressed();
    void dbgPressed();
    void printPressed() {}
    void tutorialPressed3() {}

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
    std::string uniqueName() const { return "LEVEL_END_MENU2"; }

    // ---- state ----
    // ReplayMenuHost: the run the replay menu replays.
    std::string currentLevel() override { return currentLevel_; }
    std::vector<RefPtr<GestureCommand>> previousGestures() override { return previousGestures_; }
    const std::vector<RefPtr<GestureCommand>>& tutorialGestures() const { return tutorialGestures_; }
    bool buttonPressed() const { return buttonPressed_; }
    bool disabled() const { return disabled_; }
    CCMenu* gameButtons() const { return gameButtons_.get(); }
    CCSprite* shade() const { return shade_.get(); }
    ZentMenuButon* replayButton() const { return replayButton_.get(); }
    ZentMenuButon* soundButton() const { return soundButton_.get(); }
    ZentMenuButon* rankingsButton() const { return rankingsButton_.get(); }
    ZentMenuButon* retryButton() const { return retryButton_.get(); }
    ZentMenuButon* nextButton() const { return nextButton_.get(); }
    ReplayMenu* replayMenu() const { return replayMenu_.get(); }
    const std::vector<RefPtr<CCNode>>& fadingItems() const { return fadingItems_; }
    bool highScoresOpen() const { return highScoresOpen_; }
    bool settingsMenuOpen() const { return settingsMenuOpen_; }
    HighScoresMenu* highScoresMenu() const { return highScoresMenu_.get(); }
    SettingsMenu* settingsMenu() const { return settingsMenu_.get(); }
    EveryPlayAPIWrapper* everyplayAPI() const { return everyplayAPI_.get(); }
    // The shown parts, null when not shown.
    CCNode* levelNumber() const { return levelNumber_.get(); }
    CCNode* levelName() const { return levelName_.get(); }
    CCNode* timeTitle() const { return timeTitle_.get(); }
    CCNode* timeValue() const { return timeValue_.get(); }
    CCNode* oldBestTitle() const { return oldBestTitle_.get(); }
    CCNode* oldBestValue() const { return oldBestValue_.get(); }
    CCNode* worldRecordTitle() const { return worldRecordTitle_.get(); }
    CCNode* worldRecordValue() const { return worldRecordValue_.get(); }
    CCNode* badge() const { return badge_.get(); }
    const std::vector<RefPtr<StarSprite>>& stars() const { return stars_; }
    const std::vector<RefPtr<CCNode>>& goalTexts() const { return goalTexts_; }
    // The delay of each star's award (none for a star not won in this run) and of the badge.
    const std::vector<float>& starDelays() const { return starDelays_; }
    float badgeDelay() const { return badgeDelay_; }

private:
    bool build(const std::string& level, std::vector<RefPtr<GestureCommand>> gestures);
    void buildTexts();
    void buildButtons();
    void buildSubMenus();
    void runEntryMotion();
    std::string displayName() const;

    std::string currentLevel_;
    std::vector<RefPtr<GestureCommand>> previousGestures_;
    std::vector<RefPtr<GestureCommand>> tutorialGestures_;
    bool buttonPressed_ = false;
    RefPtr<CCMenu> gameButtons_;
    RefPtr<CCSprite> shade_;
    RefPtr<ZentMenuButon> replayButton_;
    bool disabled_ = false;
    RefPtr<ReplayMenu> replayMenu_;
    std::vector<RefPtr<CCNode>> fadingItems_;
    bool highScoresOpen_ = false, settingsMenuOpen_ = false;
    RefPtr<HighScoresMenu> highScoresMenu_;
    RefPtr<SettingsMenu> settingsMenu_;
    RefPtr<EveryPlayAPIWrapper> everyplayAPI_;

    RefPtr<ZentMenuButon> soundButton_, rankingsButton_, retryButton_, nextButton_;
    RefPtr<CCNode> levelNumber_, levelName_, timeTitle_, timeValue_, oldBestTitle_, oldBestValue_, worldRecordTitle_,
        worldRecordValue_, badge_;
    std::vector<RefPtr<StarSprite>> stars_;
    std::vector<RefPtr<CCNode>> goalTexts_;
    std::vector<float> starDelays_;
    float badgeDelay_ = 0;
};
