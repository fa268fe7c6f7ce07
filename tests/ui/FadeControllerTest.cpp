// The scene fade layer as a scene runs it: ticked by the world (0.85/60 s per frame), then drawn by
// the director. A fade-out makes its call only after a fully black frame was drawn; events fade in
// and show or hide the vignettes; the black screen shows the loading images in turn, or after a won
// boss fight the assessment form that waits for a tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCScene.h"
#include "framework/CCTextureCache.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "ui/FadeController.h"
#include "ui/LoadingImg.h"
#include "progress/SavedStats.h"
#include "worldmap/MapDrawingLayer.h"
#include "support/ContentBundle.h"

namespace {

constexpr float kStep = 0.85f / 60.0f;

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        director->setGLEnabled(false);
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        EventSystem::initializeEventSystem();
        stats = std::make_unique<SavedStats>();
        SavedStats::setInstance(stats.get());
        FadeController::setCurrentLevelSource([this] { return level; });
        scene = CCScene::node();
        fade = FadeController::initNormal();
        scene->addChild(fade.get(), 99999);
        director->runWithScene(scene.get());
        director->drawScene();
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        FadeController::setCurrentLevelSource(nullptr);
        SavedStats::setInstance(nullptr);
        EventSystem::teardown();
        fade = nullptr;
        scene = nullptr;
        CCDirector::purgeSharedDirector();
        Defaults::clearDisplaySize();
        Files::setBundleDir(previousBundle_);
    }
    // One frame as the level scene makes it: the world ticks its tickables, then the frame is drawn.
    void frame() {
        fade->tick(kStep);
        director->drawScene();
    }
    static bool artGenerated() {
        return std::filesystem::exists(std::filesystem::path(ZENT_SOURCE_DIR) / "content" /
                                       "boss_finished_check_anim.plist");
    }

    CCDirector* director = nullptr;
    RefPtr<CCScene> scene;
    RefPtr<FadeController> fade;
    std::unique_ptr<SavedStats> stats;
    std::optional<std::string> level;
    std::filesystem::path previousBundle_;
};

}  // namespace

TEST_F(FadeTest, CallIsMadeOnceOnlyAfterABlackFrameWasDrawn) {
    std::vector<unsigned> callFrames;
    FadeController::fadeOut([&] { callFrames.push_back(director->totalFrames()); });
    EXPECT_TRUE(fade->fadingOut());
    // Ticks alone, no frame drawn: black is reached but never shown, so no call.
    int ticks = 0;
    while (!fade->hasFadedOut() && ticks < 100) {
        fade->tick(kStep);
        ++ticks;
    }
    EXPECT_EQ(ticks, 15);  // 0.21 s of world steps of 0.85/60 s
    for (int i = 0; i < 5; ++i) fade->tick(kStep);
    EXPECT_TRUE(callFrames.empty());

    // One black frame drawn: the next tick makes the call, after that frame.
    director->drawScene();
    const unsigned blackFrame = director->totalFrames();
    EXPECT_TRUE(callFrames.empty()) << "not from inside the drawing";
    fade->tick(kStep);
    ASSERT_EQ(callFrames.size(), 1u);
    EXPECT_EQ(callFrames[0], blackFrame);

    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(callFrames.size(), 1u);
    // A second fade-out on the same layer fades but makes no second call.
    fade->fadeOutSelData([&] { callFrames.push_back(director->totalFrames()); });
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(fade->hasFadedOut());
    EXPECT_EQ(callFrames.size(), 1u);
}

TEST_F(FadeTest, CallComesTheTickAfterTheFirstBlackFrame) {
    int calls = 0;
    FadeController::fadeOut([&] { ++calls; });
    for (int i = 0; i < 15; ++i) frame();  // black reached and drawn in the 15th frame
    EXPECT_EQ(calls, 0);
    fade->tick(kStep);
    EXPECT_EQ(calls, 1);
}

TEST_F(FadeTest, WithoutALayerOrAnOperationNothingIsCalled) {
    // The layer goes with its scene and the level's event registrations.
    scene->removeChild(fade.get(), true);
    EventSystem::unlisten(fade.get());
    fade = nullptr;
    EXPECT_EQ(FadeController::instance(), nullptr);
    bool called = false;
    FadeController::fadeOut([&] { called = true; });  // no layer: nothing happens
    EXPECT_FALSE(called);

    fade = FadeController::initNormal();
    scene->addChild(fade.get(), 99999);
    // "FADE_OUT": black, no call, neither text nor picture.
    EventSystem::fire("FADE_OUT");
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_TRUE(fade->hasFadedOut());
    EXPECT_FALSE(fade->waitingForLastFrame());
    EXPECT_TRUE(fade->imgSprites().empty());
    EXPECT_EQ(fade->loadingText()->parent(), nullptr);
}

TEST_F(FadeTest, FadeInClearsTheScreenAndTakesTheLoadingTextAway) {
    FadeController::fadeOut([] {});
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_NE(fade->loadingText(), nullptr);
    EXPECT_EQ(fade->loadingText()->parent(), fade.get());

    EventSystem::fire("FADE_IN");
    EXPECT_EQ(fade->opacity(), 1.0f);
    EXPECT_EQ(fade->loadingText()->parent(), nullptr);
    int frames = 0;
    while (fade->fadingIn() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(fade->opacity(), 0.0f);

    // A fade-out asked during a fade-in: the fade-in ends on the next tick, then the fade-out runs.
    EventSystem::fire("FADE_IN");
    frame();
    fade->fadeOutHideLoadingImg(nullptr, true);
    frame();
    EXPECT_FALSE(fade->fadingIn());
    EXPECT_EQ(fade->opacity(), 0.0f);
    frame();
    EXPECT_GT(fade->opacity(), 0.0f);
}

TEST_F(FadeTest, VignetteEventsFadeTheCornersInTwentyTicks) {
    Vignettes* v = fade->vignettes();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* event;
        float end;
    };
    for (const Case& c : {Case{"SHOW_VIGNETTE", 1.0f}, Case{"HIDE_VIGNETTE", 0.0f}}) {
        SCOPED_TRACE(c.event);
        EventSystem::fire(c.event);
        for (int i = 0; i < 19; ++i) frame();
        EXPECT_NE(v->currentOpacity(), c.end);
        frame();
        EXPECT_NEAR(v->currentOpacity(), c.end, 1e-5);
        frame();  // overshoot stops the change
        EXPECT_EQ(fade->dVignetteOpacity(), 0.0f);
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_NEAR(v->currentOpacity(), c.end, 1e-5);
    }
    // The world's pause does not stop the layer.
    EXPECT_TRUE(fade->tickInPausedMode());
}

TEST_F(FadeTest, LoadingImagesComeInTurnScaledOnTheMapOnly) {
    if (!std::filesystem::exists(std::filesystem::path(ZENT_SOURCE_DIR) / "content" / "latauskuvat_05_1.png"))
        GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    const int first = LoadingImg::nextNdx();
    // From a level: the picture keeps its size.
    level = "level01";
    FadeController::fadeOut([] {});
    ASSERT_EQ(fade->imgSprites().size(), 1u);
    EXPECT_EQ(fade->imgSprites()[0]->scale(), 1.0);
    EXPECT_EQ(fade->imgSprites()[0]->parent(), fade.get());
    EXPECT_EQ(LoadingImg::nextNdx(), (first + 1) % LoadingImg::kImageCount);
    EXPECT_EQ(fade->loadingText()->parent(), fade.get());

    // On the map (no level), in a 1280 x 720 window: scaled to the screen's height.
    Defaults::initWithDisplaySize(CCSize(1280, 720));
    level.reset();
    RefPtr<FadeController> other = FadeController::initNormal();
    other->fadeOutSelData([] {});
    ASSERT_EQ(other->imgSprites().size(), 1u);
    EXPECT_NEAR(other->imgSprites()[0]->scale(), Defaults::screenHeight() / 768.0, 1e-9);
    EXPECT_EQ(LoadingImg::nextNdx(), (first + 2) % LoadingImg::kImageCount);
    EXPECT_EQ(fade->imgSprites().size(), 1u);  // the other layer's pictures are its own
}

TEST(LoadingImg, FilesAndOffsetsByIndexAndLanguage) {
    struct Case {
        int ndx;
        const char* english;
        const char* other;
        CCPoint englishOffset, otherOffset;
    };
    const Case cases[] = {
        {0, "latauskuvat_05_1.png", "latauskuvat_05_1_x.png", ccp(0, 0), ccp(0, 0)},
        {2, "latauskuvat_06.png", "latauskuvat_06_x.png", ccp(0, 0), ccp(0, -20)},
        {3, "latauskuvat_01.png", "latauskuvat_01_x.png", ccp(-20, 5), ccp(-30, 0)},
        {10, "consumo_etanasuu_1024.png", "consumo_etanasuu_1024.png", ccp(0, 0), ccp(0, 0)},
        {17, "zent_kaavio_1024.png", "zent_kaavio_1024_x.png", ccp(0, 0), ccp(0, 0)},
        {18, "latauskuvat_05_1.png", "latauskuvat_05_1_x.png", ccp(0, 0), ccp(0, 0)},  // wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ndx);
        EXPECT_EQ(LoadingImg::fileForNdx(c.ndx, true), c.english);
        EXPECT_EQ(LoadingImg::fileForNdx(c.ndx, false), c.other);
        EXPECT_EQ(LoadingImg::offsetFor(c.english).x, c.englishOffset.x);
        EXPECT_EQ(LoadingImg::offsetFor(c.english).y, c.englishOffset.y);
        EXPECT_EQ(LoadingImg::offsetFor(c.other).x, c.otherOffset.x);
        EXPECT_EQ(LoadingImg::offsetFor(c.other).y, c.otherOffset.y);
    }
    // The counter steps through all eighteen and wraps.
    const int start = LoadingImg::nextNdx();
    for (int i = 0; i < LoadingImg::kImageCount; ++i)
        EXPECT_EQ(LoadingImg::takeNextNdx(), (start + i) % LoadingImg::kImageCount);
    EXPECT_EQ(LoadingImg::nextNdx(), start);
}

TEST_F(FadeTest, BossAssessmentWaitsForItsTapBeforeTheCall) {
    if (!artGenerated()) GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    const std::string boss = *SavedStats::levelForBF(1);
    level = boss;
    stats->noteBossFightFinished(*SavedStats::levelForBF(0));
    stats->noteBossFightFinished(boss);
    stats->setBossFinishedWithoutExit(true);
    int calls = 0;
    FadeController::fadeOut([&] { ++calls; });
    ASSERT_NE(fade->checkAnim(), nullptr);
    EXPECT_EQ(fade->touchMode(), kCCTouchesOneByOne);
    EXPECT_EQ(fade->touchPriority(), FadeController::kTapPriority);
    // The earlier boss's mark and the form; the current boss's mark is the animation.
    EXPECT_EQ(fade->imgSprites().size(), 2u);
    EXPECT_EQ(fade->loadingText()->parent(), nullptr);
    const CCPoint checkAt = fade->checkAnimPosFor(1);
    EXPECT_EQ(fade->checkAnim()->position().x, checkAt.x);
    EXPECT_EQ(fade->checkAnim()->position().y, checkAt.y);

    fade->onTap();  // too early: nothing
    const float tick = 1.0f / 60.0f;
    auto step = [&] {
        fade->tick(tick);
        director->drawScene();
    };
    float t = 0;
    while (!fade->animStarted() && t < 10) {
        step();
        t += tick;
    }
    EXPECT_NEAR(t, 2.2f + 0.21f, 0.05f);  // the fade, then 2.2 s
    while (!fade->waitingForTap() && t < 10) {
        step();
        t += tick;
    }
    EXPECT_NEAR(t, 2.2f + 0.21f + 1.0f + 0.8f, 0.1f);  // the mark's 1 s animation, then 0.8 s
    ASSERT_NE(fade->tapLabel(), nullptr);
    EXPECT_EQ(fade->loadingText()->parent(), nullptr);
    for (int i = 0; i < 120; ++i) step();
    EXPECT_EQ(calls, 0) << "waits for the tap";
    // The title was painted meanwhile.
    ASSERT_NE(fade->brushLayer(), nullptr);
    EXPECT_TRUE(fade->brushLayer()->allBrushesFinished());

    // A click is a tap: the assessment takes it ahead of an open menu (-130) and swallows it.
    struct Menu : CCTargetedTouchDelegate {
        int began = 0;
        bool ccTouchBegan(CCTouch*, CCEvent*) override {
            ++began;
            return true;
        }
    } menu;
    CCTouchDispatcher* touches = director->touchDispatcher();
    touches->addTargetedDelegate(&menu, -130, true);
    RefPtr<CCTouch> click = makeRef<CCTouch>(0, 512, 384);
    touches->touchesBegan({click.get()});
    touches->touchesEnded({click.get()});
    EXPECT_EQ(menu.began, 0);
    EXPECT_EQ(fade->tapLabel(), nullptr);
    EXPECT_EQ(fade->touchPriority(), FadeController::kAfterTapPriority);
    // After the tap the layer steps behind the menus.
    RefPtr<CCTouch> later = makeRef<CCTouch>(1, 512, 384);
    touches->touchesBegan({later.get()});
    touches->touchesEnded({later.get()});
    EXPECT_EQ(menu.began, 1);
    touches->removeDelegate(static_cast<CCTargetedTouchDelegate*>(&menu));
    ASSERT_EQ(fade->loadingText()->parent(), fade.get());
    EXPECT_EQ(calls, 0);
    step();
    step();
    EXPECT_EQ(calls, 1);
    fade->onTap();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(calls, 1);
}

TEST_F(FadeTest, LeavingABossLevelWithoutWinningShowsALoadingImage) {
    level = *SavedStats::levelForBF(2);
    stats->setBossFinishedWithoutExit(false);
    int calls = 0;
    FadeController::fadeOut([&] { ++calls; });
    EXPECT_EQ(fade->checkAnim(), nullptr);
    EXPECT_EQ(fade->touchMode(), kCCTouchesAllAtOnce);
    EXPECT_EQ(fade->loadingText()->parent(), fade.get());
    for (int i = 0; i < 17; ++i) frame();
    EXPECT_EQ(calls, 1);
}

// On the world map the map layer ticks the fade layer once per drawn frame by 1/60 s: the map
// fades in from black in 13 frames.
TEST_F(FadeTest, MapLayerFadesTheMapIn) {
    RefPtr<MapDrawingLayer> map = MapDrawingLayer::initWithLevelLoader(nullptr, nullptr, fade.get(), std::string());
    scene->addChild(map.get(), 20);
    EventSystem::fire("FADE_IN");
    int frames = 0;
    while (fade->fadingIn() && frames < 100) {
        director->drawScene();
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(fade->opacity(), 0.0f);
}

// In another language the texts come from the text table in the system font, and the loading images
// are the versions without text.
TEST_F(FadeTest, OtherLanguagesGetTranslatedTextsAndTextFreeImages) {
    const std::filesystem::path table = std::filesystem::path(ZENT_SOURCE_DIR) / "content" / "localisations_escaped.csv";
    if (!std::filesystem::exists(table) ||
        !std::filesystem::exists(std::filesystem::path(ZENT_SOURCE_DIR) / "content" / "latauskuvat_06_x.png"))
        GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    std::ifstream in(table, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RefPtr<Localisations> previous(Localisations::instance());
    Localisations::setInstance(makeRef<Localisations>(4, text));  // German
    RefPtr<FadeController> german = FadeController::initNormal();
    auto* loading = dynamic_cast<CCLabelTTF*>(german->loadingText());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->string(), Localisations::instance()->translate("Loading"));
    EXPECT_FALSE(loading->string().empty());

    while (LoadingImg::nextNdx() != 2) LoadingImg::takeNextNdx();
    level = "level01";
    german->fadeOutSelData([] {});
    ASSERT_EQ(german->imgSprites().size(), 1u);
    EXPECT_EQ(german->imgSprites()[0]->texture(), CCTextureCache::sharedTextureCache()->addImage("latauskuvat_06_x.png"));
    Localisations::setInstance(previous);
}
