// The final level's fade layer over a bright scene at 1024 x 768, ticked by world steps (0.85/60 s)
// and drawn frame by frame as a level scene does: the ending's closing picture once painted (compared
// with tests/tutorial/golden/final_fade_closing_picture.png, ZENT_UPDATE_GOLDEN=1 rewrites it); the
// ending taking over a fade-out that is running, whose call still comes once black; the fade-outs of
// this level, which show no loading picture.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCLayer.h"
#include "framework/audio/AudioEngine.h"
#include "level/LevelDataReader.h"
#include "level/ZentLevelLoader.h"
#include "render/GLHelper.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "tutorial/FinalFadeController.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr float kStep = 0.85f / 60.0f;

int steps(double seconds) { return int(std::ceil(seconds / kStep)); }

class FinalFade : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(testsupport::contentDir() / FinalFadeController::kClosingPicture))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        AudioEngine::startSilent();
        view = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view) << "no headless GL context";
        bundle = std::make_unique<testsupport::ContentBundle>();
        // The ending's brush band comes from the bundled particle templates.
        previousTemplates = ZentLevelLoader::particlesData();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            LevelDataReader::readerWithLevel("new_particles"));
        GLHelper::mapMode();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();

        root = CCNode::node();
        // A bright scene under the fade: any of it left uncovered shows.
        root->addChild(CCLayerGradient::layerWithColor(ccColor4B{40, 120, 200, 255}, ccColor4B{230, 160, 40, 255}, ccp(1, -1)).get());
        for (int i = 0; i < 4; ++i) {
            RefPtr<CCLayerColor> block = CCLayerColor::layerWithColor(ccColor4B{255, 255, 255, 255}, 120, 120);
            block->setPosition(ccp(100 + i * 230, 300 + (i % 2) * 120));
            root->addChild(block.get());
        }
        fade = FinalFadeController::node();
        root->addChild(fade.get(), 99999);
    }
    void TearDown() override {
        if (!bundle) return;  // skipped before SetUp started anything
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            previousTemplates);
        EventSystem::teardown();
        fade = nullptr;
        root = nullptr;
        Defaults::clearDisplaySize();
        bundle.reset();
    }
    void render() {
        testsupport::pixelSpaceState(kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit();
    }
    std::vector<uint8_t> draw() {
        render();
        glFinish();
        return view->readPixels();
    }
    // One frame as the level scene makes it: the world's step ticks the layer, then the frame is drawn.
    void frame() {
        fade->tick(kStep);
        render();
    }

    GLView* view = nullptr;
    std::unique_ptr<testsupport::ContentBundle> bundle;
    RefPtr<LevelDataReader> previousTemplates;
    RefPtr<CCNode> root;
    RefPtr<FinalFadeController> fade;
};

}  // namespace

TEST_F(FinalFade, ClosingPicturePaintedOverBlack) {
    EventSystem::fire("THE_END");
    ASSERT_NE(fade->brushLayer(), nullptr);
    ASSERT_FALSE(fade->brushLayer()->brushesByFile().empty()) << "the band \"the_end_brush\" of the particle templates";
    // Until the brush starts nothing is painted and no call waits for a drawn frame: ticks alone.
    int n = 0;
    while (fade->brushAnimWaitTimer() < 0 && n < steps(10)) {
        fade->tick(kStep);
        ++n;
    }
    while (!fade->brushesFinished() && n < steps(20)) {
        frame();
        ++n;
    }
    ASSERT_TRUE(fade->brushesFinished());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(fade->brushFadeStarted()) << "held";
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/tutorial/golden/final_fade_closing_picture.png",
                              kW, kH, draw(), 8);
}

TEST_F(FinalFade, TheEndTakesOverARunningFadeOutWhoseCallComesOnceBlack) {
    std::vector<int> callFrames;
    int n = 0;
    FadeController::fadeOut([&] { callFrames.push_back(n); });
    frame();
    ++n;
    EventSystem::fire("THE_END");
    EventSystem::fire("THE_END");  // a repeat changes nothing
    EXPECT_EQ(fade->fadeTimer(), FinalFadeController::kEndFadeTime);
    int black = -1, painted = -1;
    while (n < steps(8) && painted < 0) {
        frame();
        ++n;
        if (black < 0 && fade->hasFadedOut() && !fade->fadingOut()) black = n;
        if (fade->paintingStarted()) painted = n;
        if (black < 0) {
            EXPECT_FALSE(fade->paintingStarted()) << "painted before black, frame " << n;
            EXPECT_LT(fade->brushAnimWaitTimer(), 0.0f);
        }
    }
    // One step of the old 0.21 s fade, the rest at the ending's 3.5 s.
    EXPECT_NEAR(black, 1 + steps((1.0 - 1.0 / 15) * FinalFadeController::kEndFadeTime), 2);
    ASSERT_EQ(callFrames.size(), 1u) << "the call, once";
    EXPECT_EQ(callFrames[0], black) << "in the tick after the first black frame was drawn";
    EXPECT_NEAR(painted, black + steps(FinalFadeController::kPaintWait), 2) << "a second of black before the brush";
    // The layer stays black under the picture.
    EXPECT_EQ(fade->opacity(), 1.0f);
}

// Once the ending has begun, a fade-out asked for later (the credits at their own end, the level's
// "FADE_OUT") changes nothing: the black goes on at the ending's pace and no call is made.
TEST_F(FinalFade, FadeOutsAfterTheEndChangeNothing) {
    EventSystem::fire("THE_END");
    for (int i = 0; i < steps(1.0); ++i) frame();
    const float opacity = fade->opacity(), timer = fade->fadeTimer();
    bool called = false;
    FadeController::fadeOut([&] { called = true; });
    fade->fadeOutHideLoadingImgOpacity([&] { called = true; }, true, 1.0f);
    EventSystem::fire("FADE_OUT");
    EXPECT_EQ(fade->opacity(), opacity);
    EXPECT_EQ(fade->fadeTimer(), timer);
    EXPECT_EQ(fade->loadingText() ? fade->loadingText()->parent() : nullptr, nullptr) << "no \"Loading\" text";
    int painted = -1;
    for (int n = 0; n < steps(8) && painted < 0; ++n) {
        frame();
        if (fade->paintingStarted()) painted = n;
    }
    EXPECT_GE(painted, 0) << "the ending paints its picture";
    EXPECT_FALSE(called);
}

TEST_F(FinalFade, FadeOutsShowNoLoadingPicture) {
    ASSERT_NE(fade->loadingText(), nullptr);
    struct Case {
        const char* what;
        bool withCall;
        bool textShown;
    };
    for (const Case& c : {Case{"\"FADE_OUT\"", false, false}, Case{"a fade-out with a call", true, true}}) {
        SCOPED_TRACE(c.what);
        fade->setOpacity(0);
        if (c.withCall) FadeController::fadeOut([] {});
        else EventSystem::fire("FADE_OUT");
        EXPECT_TRUE(fade->fadingOut());
        EXPECT_EQ(fade->fadeTimer(), FadeController::kFadeTime);
        for (int i = 0; i < 20; ++i) frame();
        EXPECT_TRUE(fade->hasFadedOut());
        EXPECT_TRUE(fade->imgSprites().empty());
        EXPECT_EQ(fade->checkAnim(), nullptr);
        EXPECT_EQ(fade->brushLayer(), nullptr);
        EXPECT_EQ(fade->loadingText()->parent() == fade.get(), c.textShown);
    }
}
