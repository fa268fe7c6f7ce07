// Pictures of the scene fade layer at 1024 x 768 over a coloured scene: a fade-out from the map half
// way, with the vignette corners shown and the loading image coming up with the black; and the boss
// assessment waiting for its tap, with an earlier boss's mark, the current boss's animated mark and
// the painted world title. Compared with tests/ui/golden/ (ZENT_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCLayer.h"
#include "framework/audio/AudioEngine.h"
#include "render/GLHelper.h"
#include "level/LevelDataReader.h"
#include "level/ZentLevelLoader.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/FadeController.h"
#include "ui/LoadingImg.h"
#include "progress/SavedStats.h"

namespace {

constexpr int kW = 1024, kH = 768;

class FadeGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(testsupport::contentDir() / "arviointilomakepohja.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        AudioEngine::startSilent();
        view = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view) << "no headless GL context";
        bundle = std::make_unique<testsupport::ContentBundle>();
        // The title band of the boss assessment comes from the bundled particle templates.
        previousTemplates = ZentLevelLoader::particlesData();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            LevelDataReader::readerWithLevel("new_particles"));
        GLHelper::mapMode();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        stats = std::make_unique<SavedStats>();
        SavedStats::setInstance(stats.get());
        FadeController::setCurrentLevelSource([this] { return level; });

        root = CCNode::node();
        // A scene under the fade: a diagonal gradient and a few bright blocks.
        root->addChild(CCLayerGradient::layerWithColor(ccColor4B{40, 120, 200, 255}, ccColor4B{230, 160, 40, 255}, ccp(1, -1)).get());
        for (int i = 0; i < 4; ++i) {
            RefPtr<CCLayerColor> block = CCLayerColor::layerWithColor(ccColor4B{255, 255, 255, 255}, 120, 120);
            block->setPosition(ccp(100 + i * 230, 300 + (i % 2) * 120));
            root->addChild(block.get());
        }
        fade = FadeController::initNormal();
        root->addChild(fade.get(), 99999);
    }
    void TearDown() override {
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            previousTemplates);
        FadeController::setCurrentLevelSource(nullptr);
        SavedStats::setInstance(nullptr);
        EventSystem::teardown();
        fade = nullptr;
        root = nullptr;
        Defaults::clearDisplaySize();
        bundle.reset();
    }
    std::vector<uint8_t> draw() {
        testsupport::pixelSpaceState(kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit();
        glFinish();
        return view->readPixels();
    }
    // Ticks and draws as a scene does, one frame each.
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            fade->tick(dt);
            draw();
        }
    }
    void expectGolden(const std::string& name, const std::vector<uint8_t>& px) {
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden" / (name + ".png"), kW, kH, px,
                                  8);
    }

    GLView* view = nullptr;
    std::unique_ptr<testsupport::ContentBundle> bundle;
    std::unique_ptr<SavedStats> stats;
    RefPtr<LevelDataReader> previousTemplates;
    std::optional<std::string> level;
    RefPtr<CCNode> root;
    RefPtr<FadeController> fade;
};

}  // namespace

TEST_F(FadeGolden, HalfWayOutFromTheMap) {
    EventSystem::fire("SHOW_VIGNETTE");
    frames(20, 1.0f / 60);
    // The same picture whichever images earlier tests showed.
    while (LoadingImg::nextNdx() != 3) LoadingImg::takeNextNdx();
    bool called = false;
    fade->fadeOutSelData([&] { called = true; });
    frames(6, 1.0f / 60);
    EXPECT_NEAR(fade->opacity(), 0.5f, 0.05f);
    EXPECT_FALSE(called);
    expectGolden("fade_half_way", draw());
}

TEST_F(FadeGolden, BossAssessmentWaitingForItsTap) {
    level = *SavedStats::levelForBF(1);
    stats->noteBossFightFinished(*SavedStats::levelForBF(0));
    stats->noteBossFightFinished(*level);
    stats->setBossFinishedWithoutExit(true);
    fade->fadeOutSelData([] {});
    int n = 0;
    while (!fade->waitingForTap() && n < 600) {
        frames(1, 1.0f / 60);
        ++n;
    }
    ASSERT_TRUE(fade->waitingForTap());
    frames(10, 1.0f / 60);
    expectGolden("fade_boss_assessment", draw());
}
