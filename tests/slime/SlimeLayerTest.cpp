// The slime buffer and its composite: balls painted into the buffer merge into one blob with a
// dark rim (golden picture), nothing is composited without slime, the buffer binds once per frame,
// the pattern stays fixed to the world, and the pattern texture keeps 8 bits per channel.
#include "SlimeAreaRenderSupport.h"
#include "render/ProgramWithDestinationRead.h"

using namespace slimetest;

class SlimeLayerTest : public SlimePipelineTest {};

TEST_F(SlimeLayerTest, TouchingBallsMergeInTheComposite) {
    // A chain of touching balls becomes one blob; a lone ball stays round; one over a firm stencil
    // is neither marked nor composited.
    addStencil(rect(40, 40), cpv(250, 150), true);
    buildScene();
    for (cpVect p : {cpv(60, 120), cpv(74, 124), cpv(88, 118), cpv(80, 134), cpv(180, 90), cpv(270, 170)}) addBall(p);
    const std::vector<uint8_t> px = frame();
    testsupport::expectGolden(goldenPath("slime_balls_merging"), kW, kH, px, 2);

    const auto at = [&](int x, int yFromBottom) {
        const size_t i = (size_t(kH - 1 - yFromBottom) * kW + size_t(x)) * 4;
        return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    // Between two merged balls the slime colour (orange: red above blue); the firm stencil keeps
    // the backdrop (the last stripe, light grey) under its ball.
    const auto between = at(67, 122);
    EXPECT_GT(between[0], between[2] + 40);
    const auto firm = at(270, 170);
    EXPECT_NEAR(firm[0], 204, 2);
    EXPECT_NEAR(firm[2], 217, 2);
}

TEST_F(SlimeLayerTest, WithoutSlimeTheCompositeDrawsNothing) {
    buildScene();
    const std::vector<uint8_t> withSlimeLayers = frame();
    scroller->removeChild(slimeLayer.get(), true);
    scroller->removeChild(stencilLayer.get(), true);
    scroller->removeChild(prePass.get(), true);
    scroller->removeChild(areaLayer.get(), true);
    scroller->removeChild(sheet.get(), true);
    const std::vector<uint8_t> backdropOnly = frame();
    EXPECT_EQ(rendertest::worstDifference(withSlimeLayers, backdropOnly), 0);
}

TEST_F(SlimeLayerTest, CompositeReadsTheScreenOnlyUnderTheSlime) {
    // No slime on screen: no pass reads the screen at all.
    buildScene();
    unsigned copies = DestinationRead::copiesTaken();
    frame();
    EXPECT_EQ(DestinationRead::copiesTaken(), copies);

    // Balls: one copy for both composite passes, of a rectangle around the balls only.
    for (cpVect p : {cpv(60, 120), cpv(74, 124), cpv(180, 90)}) addBall(p);
    frame();
    copies = DestinationRead::copiesTaken();
    frame();
    EXPECT_EQ(DestinationRead::copiesTaken(), copies + 1);
    const PixelRect r = DestinationRead::lastCopyRect();
    EXPECT_LT(size_t(r.w) * size_t(r.h), size_t(kW) * size_t(kH) / 2);
    for (cpVect p : {cpv(60, 120), cpv(180, 90)}) {
        EXPECT_TRUE(p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h) << p.x << ", " << p.y;
    }
}

TEST_F(SlimeLayerTest, BufferBindsOnceAndGivesBackTheFramebuffer) {
    buildScene();
    levellayers::OffscreenTarget target(kW, kH);
    const GLuint screen = GLHelper::currentBuffer();
    ASSERT_NE(SlimeLayer::slimeFrameBuffer(), 0u);
    slimeLayer->activateSlimeBuffer();
    EXPECT_TRUE(slimeLayer->isActive());
    EXPECT_EQ(GLHelper::currentBuffer(), SlimeLayer::slimeFrameBuffer());
    // A second activation keeps the framebuffer remembered by the first.
    slimeLayer->activateSlimeBuffer();
    EXPECT_EQ(slimeLayer->previousBuffer(), screen);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], SlimeLayer::kBufferSize);
    slimeLayer->deactivateSlimeBuffer();
    EXPECT_FALSE(slimeLayer->isActive());
    EXPECT_EQ(GLHelper::currentBuffer(), screen);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kW);

    // A second layer made while the first is registered shares the buffer.
    const GLuint fbo = SlimeLayer::slimeFrameBuffer();
    RefPtr<SlimeLayer> second = SlimeLayer::node();
    EXPECT_EQ(SlimeLayer::slimeFrameBuffer(), fbo);
    EXPECT_EQ(SlimeLayer::instance(), second.get());
    second.reset();
    EXPECT_EQ(SlimeLayer::instance(), nullptr) << "a destroyed registered layer leaves the registration";
}

TEST_F(SlimeLayerTest, PatternStaysFixedToTheWorld) {
    struct Case {
        double x;
        float u;
    };
    for (const Case& c : {Case{0, 0}, Case{256, 0.5f}, Case{1000, 0.953125f}, Case{-256, -0.5f}, Case{1536, 0}})
        EXPECT_FLOAT_EQ(float(SlimeLayer::calcSlimePatternTexCoordFromWorldPos(CCPoint(c.x, 0)).x), c.u) << c.x;

    buildScene();
    camera.offset = CCPoint(1000, -256);
    slimeLayer->updateSlimePatternTexCoords();
    const auto& uv = slimeLayer->slimePatternTexCoords();
    EXPECT_FLOAT_EQ(uv[0], -0.953125f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    // The quad spans the screen in pattern periods.
    EXPECT_FLOAT_EQ(uv[2] - uv[0], float(kW) / 512.0f);
    EXPECT_FLOAT_EQ(uv[7] - uv[1], float(kH) / 512.0f);
}

TEST_F(SlimeLayerTest, PatternTexturesLoadWith8BitsPerChannel) {
    const int previous = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(TextureStore::kPixelFormatRGBA4444);
    RefPtr<TextureStore> fresh = makeRef<TextureStore>();
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), TextureStore::kPixelFormatRGBA4444) << "the default is given back";
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
    ASSERT_NE(fresh->slimePatternTexture(), nullptr);
    EXPECT_EQ(fresh->slimePatternTexture()->pixelFormat(), TextureStore::kPixelFormatRGBA8888);
}

TEST(SlimeLayerTuning, BlendFactorsCycleAndHaveNames) {
    GLenum f = GL_ZERO;
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back(SlimeLayer::blendString(f));
        f = SlimeLayer::nextBlend(f);
    }
    EXPECT_EQ(f, GLenum(GL_ZERO)) << "eleven steps come round";
    EXPECT_EQ(names[4], "SRC-ALPHA");
    EXPECT_EQ(names[10], "SRC-ALPHA-SATUR");
    EXPECT_EQ(SlimeLayer::prevBlend(GL_ZERO), GLenum(GL_SRC_ALPHA_SATURATE));
    EXPECT_EQ(SlimeLayer::nextBlend(12345), GLenum(GL_ZERO));
    EXPECT_EQ(SlimeLayer::blendString(12345), "");
}
