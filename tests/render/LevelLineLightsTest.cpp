// Lights along the world map's level lines: which lines get lights in which state, the timing of
// a light and of the waves, and two pictures of flashing lines.
#include <cmath>
#include <filesystem>

#include "RenderTestSupport.h"
#include "framework/CCTextureAtlas.h"
#include "level/SpriteData.h"
#include "render/CustomShaders.h"
#include "render/LevelLineLightsRenderer.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapVisibilityState.h"

using namespace rendertest;

namespace {

// A bundle holding "level_line_light.png": 6 x 6, white, opaque in a plus-shaped middle.
std::filesystem::path lightBundle() {
    static const std::filesystem::path dir = [] {
        const auto d = scratchDir() / "lights_bundle";
        std::filesystem::create_directories(d);
        std::vector<uint8_t> px;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool on = (x >= 2 && x <= 3) || (y >= 2 && y <= 3);
                px.insert(px.end(), {255, 255, 255, uint8_t(on ? 255 : 0)});
            }
        EXPECT_TRUE(Screenshot::writePng(d / "level_line_light.png", 6, 6, px));
        return d;
    }();
    return dir;
}

RefPtr<SpriteData> line(const std::string& id, std::initializer_list<const char*> points) {
    auto r = makeRef<SpriteData>();
    r->setID(id);
    PlistValue custom = PlistValue::dict();
    PlistValue list = PlistValue::array();
    for (const char* p : points) list.push(p);
    custom.set("linePoints", list);
    r->setCustomData(custom);
    return r;
}

}  // namespace

class LevelLineLightsTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        oldBundle_ = Files::bundleDir();
        Files::setBundleDir(lightBundle());
        lines_ = {line("flash", {"{10, 50}", "{20, 50}", "{30, 50}", "{40, 50}", "{50, 50}", "{60, 50}", "{70, 50}",
                                 "{80, 50}"}),
                  line("on", {"{10, 30}", "{20, 30}", "{30, 30}"}),
                  line("off", {"{50, 30}", "{60, 30}"}),
                  line("hidden", {"{10, 10}"}),
                  line("drawn", {"{50, 10}", "{60, 10}"})};
        visibility_ = makeRef<MapVisibilityState>();
        visibility_->setLightValue("flash", 1);
        visibility_->setLightValue("on", 2);
        visibility_->setLightValue("off", 0);
        visibility_->setLightValue("drawn", 2);
        visibility_->setLineValue("drawn", 0);  // still to be drawn: only the brush pass shows it
    }
    void TearDown() override {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(oldBundle_);
        GLRenderTest::TearDown();
    }
    std::vector<GameEntityData*> records() {
        std::vector<GameEntityData*> out;
        for (auto& l : lines_) out.push_back(l.get());
        return out;
    }

    std::vector<RefPtr<SpriteData>> lines_;
    RefPtr<MapVisibilityState> visibility_;
    std::filesystem::path oldBundle_;
};

TEST_F(LevelLineLightsTest, SectionsFollowTheVisibilityState) {
    auto r = LevelLineLightsRenderer::initAllLevelLines(records(), *visibility_, false);
    ASSERT_EQ(r->sections().size(), 3u);
    EXPECT_EQ(r->sections()[0]->state(), LevelLineLightSection::kLightsFlashing);
    EXPECT_EQ(r->sections()[1]->state(), LevelLineLightSection::kLightsOn);
    EXPECT_EQ(r->sections()[2]->state(), LevelLineLightSection::kLightsOff);
    EXPECT_EQ(r->nVerts(), 6 * 13);
    EXPECT_EQ(r->sections()[1]->lights()[0].lightNdx(), 8);
    EXPECT_EQ(r->spriteWidth(), 6);
    // Light 8 at (10, 30), on: its first vertex is its bottom-left corner, colour white.
    EXPECT_EQ(r->verts()[8 * 12], 7);
    EXPECT_EQ(r->verts()[8 * 12 + 1], 27);
    EXPECT_EQ(r->colors()[8 * 24], 1);
    EXPECT_EQ(r->fadeTexCoords()[8 * 12], 7 / 1024.0f);

    auto brushed = LevelLineLightsRenderer::initAllLevelLines(records(), *visibility_, true);
    ASSERT_EQ(brushed->sections().size(), 1u);
    EXPECT_EQ(brushed->nVerts(), 12);
}

TEST_F(LevelLineLightsTest, LightsAndWavesKeepTheirTiming) {
    auto r = LevelLineLightsRenderer::initAllLevelLines(records(), *visibility_, false);
    LevelLineLightSection& s = *r->sections()[0];
    const float dt = 1 / 60.0f;
    r->tick(dt);  // first tick: a wave starts and the first light turns on
    EXPECT_EQ(s.waveCount(), 1u);
    EXPECT_NEAR(s.lights()[0].turnOnTimer(), 0.3f, 1e-6);
    EXPECT_EQ(s.lights()[1].turnOnTimer(), 0);
    r->tick(dt);  // the second light one tick later
    EXPECT_NEAR(s.lights()[1].turnOnTimer(), 0.3f, 1e-6);
    EXPECT_NEAR(s.lights()[0].currentAlpha(), 1 / 18.0f, 1e-5);
    for (int i = 0; i < 5; ++i) r->tick(dt);  // each further light 0.1 s later
    EXPECT_EQ(s.lights()[2].turnOnTimer(), 0);
    r->tick(dt);
    r->tick(dt);
    EXPECT_GT(s.lights()[2].turnOnTimer(), 0);

    // A light brightens over 0.3 s and dims over 0.8 s, with no time at full light.
    LevelLineLight light(CCPoint(0, 0), 0, LevelLineLightSection::kLightsOff);
    light.turnOn();
    for (int i = 0; i < 9; ++i) light.tick(dt, r.get());
    EXPECT_NEAR(light.currentAlpha(), 0.5f, 1e-4);
    for (int i = 0; i < 9; ++i) light.tick(dt, r.get());
    EXPECT_GT(light.currentAlpha(), 0.98f);
    for (int i = 0; i < 24; ++i) light.tick(dt, r.get());
    EXPECT_NEAR(light.currentAlpha(), 0.5f, 0.03f);
    for (int i = 0; i < 30; ++i) light.tick(dt, r.get());
    EXPECT_EQ(light.currentAlpha(), 0);
    LevelLineLight lit(CCPoint(0, 0), 0, LevelLineLightSection::kLightsOn);
    lit.turnOn();
    EXPECT_EQ(lit.turnOnTimer(), 0);
    EXPECT_EQ(lit.currentAlpha(), 1);

    // The first wave has passed the last light; a second starts after one second. Nothing moves
    // while the map's opening animation runs.
    for (int i = 0; i < 40; ++i) r->tick(dt);
    EXPECT_EQ(s.waveCount(), 0u);
    for (int i = 0; i < 14; ++i) r->tick(dt);
    EXPECT_EQ(s.waveCount(), 1u);
    EXPECT_GT(s.lights()[0].turnOnTimer(), 0);
    // An organizer without a played node waits at its first phase: the map is animating.
    auto organizer = MapAnimationOrganizer::initWithNode(nullptr, nullptr, nullptr, 0, false);
    ASSERT_TRUE(organizer && organizer->isAnimating());
    r->setAnimationOrganizer(organizer.get());
    const float alpha = s.lights()[3].currentAlpha();
    for (int i = 0; i < 20; ++i) r->tick(dt);
    EXPECT_EQ(s.lights()[3].currentAlpha(), alpha);

    // On and off sections never change.
    EXPECT_EQ(r->sections()[1]->lights()[2].currentAlpha(), 1);
    EXPECT_EQ(r->sections()[2]->lights()[0].currentAlpha(), 0);
}

// The three visible lines at 0.25 s and at 0.75 s of flashing.
TEST_F(LevelLineLightsTest, GoldenAtTwoTimes) {
    auto r = LevelLineLightsRenderer::initAllLevelLines(records(), *visibility_, false);
    ASSERT_TRUE(CustomShaders::loadCustomShaders() > 0);
    int ticks = 0;
    for (const auto& [at, name] : {std::pair{15, "level_lines_at_quarter"}, std::pair{45, "level_lines_at_three_quarters"}}) {
        for (; ticks < at; ++ticks) r->tick(1 / 60.0f);
        resetState();
        ccResetDrawCallCount();
        r->drawWithOffset(CCPointZero, 0);
        EXPECT_EQ(ccDrawCallCount(), 1u);
        expectGolden(name, flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight), kWidth, kHeight);
    }
    // The brush pass draws with the fading program and the fade texture on unit 2.
    auto brushed = LevelLineLightsRenderer::initAllLevelLines(records(), *visibility_, true);
    brushed->drawWithOffset(CCPoint(10, 0), r->texture());
}
