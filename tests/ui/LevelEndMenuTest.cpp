// The level-end menu: what a finished and a failed run show, the stars' award delays and the badge
// after them, the buttons and their guards (no video without gestures, no next on the first level
// without its bronze goal, next and replay only once, nothing while a sub-menu is open), opening and
// closing the sub-menus, the entry motion, the one current menu; and a picture of the menu after a
// run with a new record, as a player sees it at 1024x768 (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "goals/GoalSettingsBase.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "app/Localisations.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCScheduler.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "input/TapGestureCommand.h"
#include "level/LevelOrder2.h"
#include "platform/Files.h"
#include "render/AnimatedSprite.h"
#include "render/GLHelper.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/FadeController.h"
#include "ui/LevelEndMenu2.h"
#include "progress/SavedStats.h"

namespace fs = std::filesystem;

class LevelEndMenuTest : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        if (!fs::exists(testsupport::contentDir() / "new_world_record_glow.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace(std::initializer_list<const char*>{"game_objects.plist", "whitebunny_mini.plist", "dummybunny_mini.plist"});
        docs_ = fs::temp_directory_path() / ("zent-level-end-menu-" + std::to_string(getpid()));
        fs::create_directories(docs_);
        previousDocs_ = Files::documentsDir();
        Files::setDocumentsDir(docs_);
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        world_ = makeRef<GameRunner>();
        stats_ = std::make_unique<SavedStats>();
        SavedStats::setInstance(stats_.get());
        goals_ = GoalSettingsBase::initWithBronzeGoal(BunnyGoal::init(), StarGoal::init(), TimeGoal::initWithTargetTime(30));
        world_->setCurrentGoal(goals_.get());
    }
    void TearDown() override {
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        menu_.reset();
        fade_.reset();
        goals_.reset();
        world_.reset();
        SavedStats::setInstance(nullptr);
        stats_.reset();
        Localisations::setInstance(nullptr);  // a test may have chosen another language; read again on use
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        bundle_.reset();
        if (!docs_.empty()) {
            Files::setDocumentsDir(previousDocs_);
            fs::remove_all(docs_);
        }
    }

    // A run of "level01" that finished in 10.50 s (or did not finish).
    void run(bool finished) {
        goals_->setRunFinished(finished);
        goals_->setRunTime(finished ? 1050 : -100);
    }
    void firstTime(bool bronze, bool silver, bool gold) {
        stats_->setBrozeGoalGotFirstTime(bronze);
        stats_->setSilverGoalGotFirstTime(silver);
        stats_->setGoldGoalGotFirstTime(gold);
    }
    // The menu as the level-finished overlay shows it: in the running scene.
    void show(const std::string& level = "level01", std::vector<RefPtr<GestureCommand>> gestures = {}) {
        root_ = CCScene::node();
        root_->addChild(CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255}).get());
        menu_ = LevelEndMenu2::initWithLevel(level, std::move(gestures));
        root_->addChild(menu_.get(), 999);
        root_->onEnter();
    }
    static void advance(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) CCDirector::sharedDirector()->scheduler()->update(kFrame);
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    fs::path docs_, previousDocs_;
    RefPtr<GameRunner> world_;
    std::unique_ptr<SavedStats> stats_;
    RefPtr<GoalSettingsBase> goals_;
    RefPtr<CCScene> root_;
    RefPtr<LevelEndMenu2> menu_;
    RefPtr<FadeController> fade_;
};

TEST_F(LevelEndMenuTest, AFinishedRunShowsItsTimeAndAFailedOneDoesNot) {
    stats_->setNewRecordThirRun(true);
    run(true);
    show();
    ASSERT_NE(menu_->timeValue(), nullptr);
    EXPECT_EQ(dynamic_cast<CCLabelBMFont*>(menu_->timeValue())->string(), "10.50");
    EXPECT_NE(menu_->timeTitle(), nullptr);
    EXPECT_NE(menu_->badge(), nullptr);
    EXPECT_EQ(menu_->timeValue()->parent(), menu_.get());
    EXPECT_EQ(dynamic_cast<CCLabelBMFont*>(menu_->levelNumber()) != nullptr, true);
    root_->removeAllChildrenWithCleanup(true);
    menu_.reset();
    EXPECT_TRUE(LevelEndMenu2::isShowing()) << "the world still ticks it";
    // The next level: a new event system and world; the old world goes, and its menu with it.
    world_.reset();
    EventSystem::teardown();
    EventSystem::initializeEventSystem();
    world_ = makeRef<GameRunner>();
    world_->setCurrentGoal(goals_.get());
    EXPECT_FALSE(LevelEndMenu2::isShowing()) << "the menu's end clears the current one";

    run(false);
    show();
    EXPECT_EQ(menu_->timeTitle(), nullptr);
    EXPECT_EQ(menu_->timeValue(), nullptr);
    EXPECT_EQ(menu_->badge(), nullptr) << "no badge without a finish";
    ASSERT_EQ(menu_->stars().size(), 3u);
    for (const auto& star : menu_->stars()) EXPECT_EQ(star->parent(), menu_.get());
    for (const auto& text : menu_->goalTexts()) {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->parent(), menu_.get());
    }
    EXPECT_NE(menu_->oldBestValue(), nullptr);
    EXPECT_EQ(dynamic_cast<CCLabelBMFont*>(menu_->worldRecordValue())->string(), "Not Available");
}

TEST_F(LevelEndMenuTest, StarsWinTheirAwardsInTurnAndTheBadgeFollows) {
    struct Case {
        const char* what;
        bool bronze, silver, gold;
        float delays[3];
        float badge;
    } cases[] = {
        {"bronze and gold now", true, false, true, {0.67f, -1, 1.32f}, 1.97f},
        {"no star now", false, false, false, {-1, -1, -1}, 0.67f},
        {"all three now", true, true, true, {0.67f, 1.32f, 1.97f}, 2.62f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(true);
        stats_->setNewRecordThirRun(true);
        firstTime(c.bronze, c.silver, c.gold);
        show();
        ASSERT_EQ(menu_->starDelays().size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(menu_->starDelays()[size_t(i)], c.delays[i], 1e-5) << i;
        EXPECT_NEAR(menu_->badgeDelay(), c.badge, 1e-5);
        // The badge stays hidden until its turn, then pops to 1.5 and settles at 1.
        advance(c.badge - 0.05f);
        EXPECT_EQ(menu_->badge()->scale(), 0);
        advance(0.05f + 0.15f + 0.12f + 0.05f);
        EXPECT_NEAR(menu_->badge()->scale(), 1.0, 1e-4);
        // A star won now is filled by its award; one not won keeps its grey outline.
        for (int i = 0; i < 3; ++i) {
            StarSprite* star = menu_->stars()[size_t(i)].get();
            EXPECT_EQ(star->filled(), c.delays[i] >= 0) << i;
        }
        root_->removeAllChildrenWithCleanup(true);
        menu_.reset();
    }
}

TEST_F(LevelEndMenuTest, ButtonsTheirRowAndTheirGuards) {
    run(true);
    show("j_tutorial_01");
    CCMenu* row = menu_->gameButtons();
    ASSERT_EQ(row->childrenCount(), 5u);
    EXPECT_EQ(row->children()[0].get(), menu_->soundButton());
    EXPECT_EQ(row->children()[1].get(), menu_->replayButton());
    EXPECT_EQ(row->children()[2].get(), menu_->rankingsButton());
    EXPECT_EQ(row->children()[3].get(), menu_->retryButton());
    EXPECT_EQ(row->children()[4].get(), menu_->nextButton());
    EXPECT_FALSE(menu_->replayButton()->isEnabled()) << "no gestures: no video";
    EXPECT_FALSE(menu_->nextButton()->isEnabled()) << "first level without its bronze goal";
    EXPECT_TRUE(menu_->retryButton()->highlighted());
    EXPECT_FALSE(menu_->nextButton()->highlighted());
    root_->removeAllChildrenWithCleanup(true);
    menu_.reset();

    stats_->noteGoalMet("level01", 0);
    show("level01", {TapGestureCommand::initWithTimeStamp(0, cpvzero)});
    EXPECT_TRUE(menu_->replayButton()->isEnabled());
    EXPECT_TRUE(menu_->nextButton()->isEnabled());
    EXPECT_TRUE(menu_->nextButton()->highlighted());

    // Entry: the row comes in from a screen width to the right and is in place after 0.235 s.
    const CCPoint home = Defaults::screenPositionFromIPhoneCoords(CCPoint(240, 45));
    EXPECT_NEAR(menu_->gameButtons()->positionInPixels().x, home.x + kW, 0.5);
    EXPECT_EQ(menu_->shade()->opacity(), 0);
    advance(0.25f);
    EXPECT_NEAR(menu_->gameButtons()->positionInPixels().x, home.x, 0.5);
    EXPECT_EQ(menu_->shade()->opacity(), LevelEndMenu2::kShadeOpacity);

    // Next once: the fade starts; a second next and a replay afterwards do nothing.
    fade_ = FadeController::initNormal();
    menu_->levelMenuPressed();
    EXPECT_TRUE(menu_->buttonPressed());
    EXPECT_TRUE(fade_->fadingOut());
    fade_->setFadingOut(false);
    menu_->levelMenuPressed();
    menu_->playPressed();
    EXPECT_FALSE(fade_->fadingOut()) << "one fade only";
}

// Next leads back to the world map, so it is usable (drawn bright) after every level but the game's
// first one, finished or not; only the first level keeps it dark until its bronze goal is met.
// It is the button the menu points at (highlighted) once the level's bronze goal is met; before
// that the replay button is. The level order's last level and the dark world change nothing.
TEST_F(LevelEndMenuTest, NextIsUsableAfterEveryLevelButAnUnfinishedFirstOne) {
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();
    ASSERT_TRUE(order);
    ASSERT_EQ(LevelOrder2::firstLevel(), "j_tutorial_01");
    run(true);
    struct Case {
        const char* level;
        bool finished, dark;
        bool enabled, nextHighlighted;
    } cases[] = {
        {"j_tutorial_01", false, false, false, false},
        {"j_tutorial_01", true, false, true, true},
        {"level02", false, false, true, false},
        {"level02", true, false, true, true},
        {"level05", false, false, true, false},
        {"level05", true, false, true, true},
        {"level09", false, false, true, false},  // the last level before the boss fight
        {"level09", true, false, true, true},
        {"level05_dw", false, true, true, false},
        {"level05_dw", true, true, true, true},
        {"j_tutorial_01", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.finished ? " finished" : " unfinished") << (c.dark ? " dark" : ""));
        stats_ = std::make_unique<SavedStats>();
        SavedStats::setInstance(stats_.get());
        if (c.finished) stats_->noteGoalMet(c.level, 0);
        order->inDarkWorld = c.dark;
        show(c.level);
        ZentMenuButon* next = menu_->nextButton();
        EXPECT_EQ(next->isEnabled(), c.enabled);
        EXPECT_EQ(next->color().r, c.enabled ? 255 : 76) << "drawn bright only when usable";
        EXPECT_EQ(next->highlighted(), c.nextHighlighted);
        EXPECT_EQ(menu_->retryButton()->highlighted(), !c.nextHighlighted);
        root_->removeAllChildrenWithCleanup(true);
        menu_.reset();
    }
    order->inDarkWorld = false;
}

TEST_F(LevelEndMenuTest, SubMenusOpenOverTheMenuAndBlockItsButtonsUntilClosed) {
    run(true);
    stats_->noteGoalMet("level01", 0);
    show("level01", {TapGestureCommand::initWithTimeStamp(0, cpvzero)});
    fade_ = FadeController::initNormal();
    EXPECT_EQ(menu_->settingsMenu()->parent(), nullptr) << "built, not shown";
    EXPECT_EQ(menu_->highScoresMenu()->parent(), nullptr);
    EXPECT_EQ(menu_->everyplayAPI()->delegate(), static_cast<EveryPlayAPIDelegate*>(menu_->highScoresMenu()));

    menu_->settingsPressed();
    EXPECT_TRUE(menu_->disabled());
    EXPECT_TRUE(menu_->settingsMenuOpen());
    EXPECT_EQ(menu_->settingsMenu()->parent(), menu_.get());
    menu_->levelMenuPressed();
    menu_->playPressed();
    menu_->replayPressed();
    EXPECT_FALSE(menu_->buttonPressed()) << "buttons do nothing while a sub-menu is open";
    EXPECT_FALSE(fade_->fadingOut());
    EXPECT_EQ(menu_->replayMenu(), nullptr);
    // The menu's tick runs the sub-menu's fades: open, then closed by a tap outside.
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    EXPECT_TRUE(menu_->settingsMenu()->onTap(nullptr));
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    EXPECT_FALSE(menu_->disabled());
    EXPECT_FALSE(menu_->settingsMenuOpen());
    EXPECT_EQ(menu_->settingsMenu()->parent(), nullptr);

    menu_->tutorialPressed();
    EXPECT_TRUE(menu_->highScoresOpen());
    EXPECT_EQ(menu_->highScoresMenu()->parent(), menu_.get());
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    menu_->highScoresMenu()->onTap(nullptr);
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    EXPECT_FALSE(menu_->highScoresOpen());
    EXPECT_FALSE(menu_->disabled());

    menu_->replayPressed();
    ASSERT_NE(menu_->replayMenu(), nullptr);
    EXPECT_EQ(menu_->replayMenu()->parent(), menu_.get());
    auto* host = dynamic_cast<ReplayMenuHost*>(menu_->replayMenu()->parentMenu());
    ASSERT_NE(host, nullptr) << "the replay menu replays the menu's run";
    EXPECT_EQ(host->currentLevel(), "level01");
    EXPECT_EQ(host->previousGestures().size(), 1u);
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    menu_->replayMenu()->onTap(nullptr);
    for (int i = 0; i < 30; ++i) menu_->tick(kFrame);
    EXPECT_EQ(menu_->replayMenu(), nullptr);
    EXPECT_FALSE(menu_->disabled());
}

// Next, then, while its fade runs, sound settings, rankings or video: the sub-menu stays shut and
// the menu stays enabled, so the fade's end still goes on to the next level.
TEST_F(LevelEndMenuTest, AfterNextNoSubMenuOpens) {
    struct Case {
        const char* name;
        void (LevelEndMenu2::*press)();
    };
    const Case cases[] = {{"sound settings", &LevelEndMenu2::settingsPressed},
                          {"rankings", &LevelEndMenu2::tutorialPressed},
                          {"video", &LevelEndMenu2::replayPressed}};
    run(true);
    stats_->noteGoalMet("level01", 0);
    for (const Case& c : cases) {
        show("level01", {TapGestureCommand::initWithTimeStamp(0, cpvzero)});
        fade_ = FadeController::initNormal();
        menu_->levelMenuPressed();
        ASSERT_TRUE(fade_->fadingOut()) << c.name;
        (menu_.get()->*c.press)();
        EXPECT_FALSE(menu_->disabled()) << c.name;
        EXPECT_FALSE(menu_->settingsMenuOpen()) << c.name;
        EXPECT_FALSE(menu_->highScoresOpen()) << c.name;
        EXPECT_EQ(menu_->settingsMenu()->parent(), nullptr) << c.name;
        EXPECT_EQ(menu_->highScoresMenu()->parent(), nullptr) << c.name;
        EXPECT_EQ(menu_->replayMenu(), nullptr) << c.name;
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        root_->removeAllChildrenWithCleanup(true);
        menu_.reset();
        fade_.reset();
    }
}

TEST_F(LevelEndMenuTest, OneCurrentMenuTickedByTheWorldAlsoWhilePaused) {
    run(true);
    show();
    EXPECT_TRUE(LevelEndMenu2::isShowing());
    EXPECT_EQ(LevelEndMenu2::current(), menu_.get());
    EXPECT_TRUE(menu_->tickInPausedMode());
    bool listed = false;
    for (const auto& t : world_->tickables()) listed = listed || t.get() == static_cast<Tickable*>(menu_.get());
    EXPECT_TRUE(listed);
    LevelEndMenu2::hideShowingMenus();
    EXPECT_FALSE(LevelEndMenu2::isShowing());
    EXPECT_EQ(menu_->parent(), nullptr);
}

TEST_F(LevelEndMenuTest, Picture) {
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();  // the level's number and name
    ASSERT_TRUE(order);
    world_->setCurrentGoal(goals_.get());
    stats_->noteGoalMet("level01", 0);
    stats_->noteGoalMet("level01", 2);
    stats_->setOldRecordForCurrentLevel(ZentTimeScore::initWithNumber(1234));
    run(true);
    stats_->setNewRecordThirRun(true);
    firstTime(true, false, true);
    show("level01", {TapGestureCommand::initWithTimeStamp(0, cpvzero)});
    advance(3.0f);
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root_.get(), kW, kH);
    testsupport::expectGolden(fs::path(ZENT_SOURCE_DIR) / "tests/ui/golden/level_end_menu_new_record.png", kW, kH, px, 8);
}

TEST_F(LevelEndMenuTest, InAnotherLanguageMissingTimesReadNotAvailableAndQuestionMark) {
    const auto table = Files::readText(testsupport::contentDir() / "localisations_escaped.csv");
    ASSERT_TRUE(table);
    Localisations::setInstance(makeRef<Localisations>(Localisations::findNdxOfLanguageCode("de"), *table));
    run(true);
    show();
    auto* oldBest = dynamic_cast<CCLabelTTF*>(menu_->oldBestValue());
    ASSERT_NE(oldBest, nullptr) << "no old record: the translated text";
    EXPECT_EQ(oldBest->string(), Localisations::instance()->translate("Not Available", 24).text);
    EXPECT_NE(oldBest->string(), "Not Available");
    auto* worldRecord = dynamic_cast<CCLabelBMFont*>(menu_->worldRecordValue());
    ASSERT_NE(worldRecord, nullptr);
    EXPECT_EQ(worldRecord->string(), "?");
    auto* time = dynamic_cast<CCLabelBMFont*>(menu_->timeValue());
    ASSERT_NE(time, nullptr) << "a valid time keeps the bitmap font";
    EXPECT_EQ(time->string(), "10.50");
    EXPECT_NE(dynamic_cast<CCLabelTTF*>(menu_->timeTitle()), nullptr);
}

// Translated badges of one line and of two (the world record in most languages) stand below the
// run's time, not over its digits.
TEST_F(LevelEndMenuTest, ATranslatedBadgeStandsBelowTheTime) {
    const auto table = Files::readText(testsupport::contentDir() / "localisations_escaped.csv");
    ASSERT_TRUE(table);
    for (const char* code : {"it", "ru", "fr", "de"}) {
        for (bool worldRecord : {false, true}) {
            SCOPED_TRACE(std::string(code) + (worldRecord ? " world record" : " record"));
            Localisations::setInstance(makeRef<Localisations>(Localisations::findNdxOfLanguageCode(code), *table));
            run(true);
            stats_->setNewWorldRecordThisRun(worldRecord);
            stats_->setNewRecordThirRun(!worldRecord);
            show();
            advance(3.0f);  // the badge has popped up
            auto* badge = dynamic_cast<CCLabelTTF*>(menu_->badge());
            ASSERT_NE(badge, nullptr);
            CCNode* time = menu_->timeValue();
            ASSERT_NE(time, nullptr);
            const double badgeTop = badge->positionInPixels().y +
                                    (1 - badge->anchorPoint().y) * badge->contentSize().height * badge->scale();
            const double timeBottom =
                time->positionInPixels().y - time->anchorPoint().y * time->contentSize().height * time->scale();
            // The boxes hold the fonts' line spacing: a one-line badge at its place touches the time's
            // box by a pixel or two while the letters stand apart.
            EXPECT_LE(badgeTop, timeBottom + 3);
            root_->removeAllChildrenWithCleanup(true);
            menu_.reset();
        }
    }
}

TEST_F(LevelEndMenuTest, InTheDarkWorldTheStarsStandInTheirOwnPlaces) {
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();
    ASSERT_TRUE(order);
    world_->setCurrentGoal(goals_.get());
    struct Case {
        bool dark;
        CCPoint stars[3];
    } cases[] = {{false, {{175, 206}, {240, 221}, {305, 199.5f}}}, {true, {{170, 210}, {240, 225}, {310, 210}}}};
    run(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dark);
        order->inDarkWorld = c.dark;
        show();
        advance(0.5f);  // the stars have flown in
        for (int i = 0; i < 3; ++i) {
            const CCPoint want = Defaults::screenPositionFromIPhoneCoords(c.stars[i]);
            EXPECT_NEAR(menu_->stars()[size_t(i)]->positionInPixels().x, want.x, 0.01) << i;
            EXPECT_NEAR(menu_->stars()[size_t(i)]->positionInPixels().y, want.y, 0.01) << i;
        }
        root_->removeAllChildrenWithCleanup(true);
        menu_.reset();
    }
    order->inDarkWorld = false;
}

// The bronze goal is the bunny, a picture much taller than the gap between the star and its goal
// text's place: it is drawn small enough to stand below its star, in both worlds.
// In both worlds, and on a wide screen too, where the game draws its layers zoomed from a
// 768-high layout.
TEST_F(LevelEndMenuTest, TheBunnyOfTheBronzeGoalStandsBelowItsStar) {
    RefPtr<LevelOrder2> order = LevelOrder2::loadFromWorldMap();
    ASSERT_TRUE(order);
    run(true);
    struct Size {
        int w, h;
        bool zoomed;
    };
    for (const Size size : {Size{kW, kH, false}, Size{1920, 1080, true}}) {
        Defaults::initWithDisplaySize(CCSize(size.w, size.h));
        if (size.zoomed) GLHelper::gameMode();
        for (bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << (dark ? " dark" : " light"));
            order->inDarkWorld = dark;
            show();
            advance(0.5f);  // everything has flown in
            CCNode* bunny = menu_->goalTexts()[0].get();
            ASSERT_NE(bunny, nullptr);
            auto* anim = dynamic_cast<AnimatedSprite*>(bunny);
            ASSERT_NE(anim, nullptr);
            ASSERT_NE(anim->sprite(), nullptr);
            const double bunnyTop =
                bunny->positionInPixels().y + anim->sprite()->contentSize().height * bunny->scale();
            StarSprite* star = menu_->stars()[0].get();
            ASSERT_NE(star->outline(), nullptr);
            const double starBottom =
                star->positionInPixels().y - star->outline()->contentSize().height * 0.5 * star->scale();
            EXPECT_LT(bunnyTop, starBottom);
            EXPECT_GT(bunny->scale(), 0.3) << "still large enough to make out";
            root_->removeAllChildrenWithCleanup(true);
            menu_.reset();
        }
        GLHelper::mapMode();
    }
    Defaults::initWithDisplaySize(CCSize(kW, kH));
    order->inDarkWorld = false;
}

TEST_F(LevelEndMenuTest, SaveSlotPanelTakesTheMenusPlaceOnce) {
    run(true);
    show();
    const size_t before = menu_->childrenCount();
    menu_->tutorialPressed2();
    EXPECT_TRUE(menu_->buttonPressed());
    EXPECT_TRUE(menu_->shade()->isVisible());
    EXPECT_FALSE(menu_->gameButtons()->isVisible());
    EXPECT_FALSE(menu_->levelName()->isVisible());
    ASSERT_EQ(menu_->childrenCount(), before + 5) << "save, load and star columns, back and clear, the current stars";
    auto* saves = dynamic_cast<CCMenu*>(menu_->children()[before].get());
    ASSERT_NE(saves, nullptr);
    EXPECT_EQ(saves->childrenCount(), 6u);
    menu_->tutorialPressed2();
    EXPECT_EQ(menu_->childrenCount(), before + 5);
}
