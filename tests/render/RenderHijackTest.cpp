// Render-to-texture: capture into the shared 1024 target and draw back, the flipping variant.
#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "render/RenderHijackFlipper.h"
#include "render/RenderHijackLayer.h"

using namespace rendertest;

namespace {

// An opaque background and axis-aligned rectangles on pixel boundaries, some half transparent
// over others, drawn in the current projection with the usual blend function. (A capture stores
// what was drawn into a transparent target; with an opaque background it holds exactly the
// picture the screen would show.)
void drawScene() {
    struct Rect {
        float x0, y0, x1, y1;
        ccColor4F c;
    };
    const Rect rects[] = {{0, 0, 96, 64, {0.3f, 0.35f, 0.4f, 1}},
                          {8, 8, 40, 40, {1, 0, 0, 1}},
                          {24, 16, 72, 48, {0, 0, 1, 0.5f}},
                          {56, 0, 96, 24, {0, 1, 0, 1}},
                          {0, 48, 96, 64, {1, 1, 0, 0.25f}}};
    std::vector<RefPtr<TriangleWrapperWithColor>> tris;
    for (const Rect& r : rects) {
        tris.push_back(TriangleWrapperWithColor::wrap({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}}, r.c));
        tris.push_back(TriangleWrapperWithColor::wrap({{r.x0, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}, r.c));
    }
    GLHelper::drawColoredTriangles(tris);
}

GLuint boundFramebuffer() { return GLHelper::currentBuffer(); }

}  // namespace

class RenderHijackTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        RenderHijackLayer::initializeStatics();
        RenderHijackLayer::teardownLevel();
        GLHelper::normalViewPort();
    }

    // What the target holds at a pixel of its own (bottom-left origin).
    std::array<uint8_t, 4> targetPixel(GLuint fbo, int x, int y) {
        const GLuint previous = boundFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        std::array<uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
        return p;
    }
};

TEST_F(RenderHijackTest, CaptureAndDrawBackGivesTheDirectPicture) {
    drawScene();
    const auto direct = readRect(0, 0, kWidth, kHeight);

    resetState();
    GLHelper::normalViewPort();
    auto layer = RenderHijackLayer::initInstance(true);
    ASSERT_EQ(RenderHijackLayer::instance(), layer.get());
    EXPECT_EQ(layer->hijackTexture(), RenderHijackLayer::targetTexture(0));
    layer->startHijacking();
    EXPECT_TRUE(layer->isActive());
    EXPECT_EQ(boundFramebuffer(), RenderHijackLayer::targetFrameBuffer(0));
    drawScene();
    // Nothing reached the screen yet.
    EXPECT_EQ(readRect(20, 20, 1, 1), readRect(0, 0, 1, 1));
    // Drawn back without blending (the default), the texels replace the screen's pixels.
    layer->draw();
    EXPECT_FALSE(layer->isActive());
    EXPECT_EQ(boundFramebuffer(), 0u);
    EXPECT_TRUE(layer->dirty());
    const auto back = readRect(0, 0, kWidth, kHeight);
    size_t at = 0;
    EXPECT_LE(worstDifference(back, direct, &at), 1) << "at pixel " << (at / 4) % kWidth << ", " << (at / 4) / kWidth
                                                      << " channel " << at % 4 << ": " << int(back[at]) << " vs "
                                                      << int(direct[at]);

    // The camera offset is undone when drawing back: the picture moves by minus the offset.
    resetState();
    GLHelper::normalViewPort();
    layer->startHijacking();
    drawScene();
    layer->onCameraMoved(CCPoint(100, 100), CCPoint(8, 4));
    EXPECT_EQ(layer->offsetV().x, 8);
    layer->draw();
    const auto shifted = readRect(0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight - 4; ++y)
        for (int x = 0; x < kWidth - 8; ++x)
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(shifted[(size_t(y) * kWidth + x) * 4 + ch], direct[(size_t(y + 4) * kWidth + x + 8) * 4 + ch], 1)
                    << x << "," << y;
}

TEST_F(RenderHijackTest, StartsStopsAndClears) {
    auto layer = RenderHijackLayer::initInstance(true);
    const GLuint fbo = layer->hijackTextureBuffer();

    // Clean leaves a cleared target; a start while capturing and a stop while idle are ignored.
    GLuint other = 0, otherTex = 0;
    ASSERT_TRUE(GLHelper::createTextureBuffer(&other, &otherTex, nullptr, 8, GL_RGBA));
    GLHelper::activateBuffer(other);
    layer->startHijacking();
    layer->startHijacking();
    EXPECT_EQ(layer->previousBuffer(), other);
    layer->stopHijacking();
    EXPECT_EQ(boundFramebuffer(), other);
    layer->stopHijacking();
    EXPECT_EQ(boundFramebuffer(), other);
    GLHelper::activateBuffer(0);

    // Whatever was captured is cleared to transparent black by the next start after a draw-back...
    layer->startHijacking();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer->stopHijacking();
    EXPECT_EQ(targetPixel(fbo, 5, 5), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    layer->setDirty(false);
    layer->startHijacking();  // not dirty: kept
    layer->stopHijacking();
    EXPECT_EQ(targetPixel(fbo, 5, 5), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    layer->startHijacking(true);  // forced
    layer->stopHijacking();
    EXPECT_EQ(targetPixel(fbo, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    layer->startHijacking();
    glClearColor(1, 0, 0, 1);  // (a clearing start leaves transparent black as the clear colour)
    glClear(GL_COLOR_BUFFER_BIT);
    layer->draw();  // marks it dirty
    layer->startHijacking();
    layer->stopHijacking();
    EXPECT_EQ(targetPixel(fbo, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // ...unless automatic clearing is off.
    layer->setAutoClear(false);
    layer->startHijacking();
    glClearColor(1, 0, 0, 1);  // (a clearing start leaves transparent black as the clear colour)
    glClear(GL_COLOR_BUFFER_BIT);
    layer->draw();
    layer->startHijacking();
    layer->stopHijacking();
    EXPECT_EQ(targetPixel(fbo, 5, 5), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    GLHelper::releaseTexture(otherTex, other);
}

TEST_F(RenderHijackTest, BlendingDuringDrawBack) {
    auto layer = RenderHijackLayer::initInstance(true);
    struct Case {
        bool useBlend;
        uint8_t red;  // a half-transparent red capture over the grey background
    };
    // Without blending the texel replaces the screen; with it the texel is blended over the screen
    // with the blend function in force.
    for (const Case& c : {Case{false, 255}, Case{true, 160}}) {
        SCOPED_TRACE(c.useBlend);
        resetState();
        GLHelper::normalViewPort();
        layer->setUseBlend(c.useBlend);
        layer->startHijacking(true);
        CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
        p->use();
        p->setUniformsForBuiltins();
        Quad q(0, 0, kWidth, kHeight);
        q.setColor(1, 0, 0, 0.5f);
        glDisable(GL_BLEND);
        q.draw(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
        glEnable(GL_BLEND);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        layer->draw();
        EXPECT_TRUE(glIsEnabled(GL_BLEND));  // always on afterwards
        const auto px = readRect(10, 10, 1, 1);
        EXPECT_NEAR(px[0], c.red, 1);
    }
}

TEST_F(RenderHijackTest, CaptureOffChangesNothing) {
    auto layer = RenderHijackLayer::initInstance(false);
    EXPECT_TRUE(layer->dirty());  // clean could not clear anything
    glViewport(1, 2, 3, 4);
    glDisable(GL_BLEND);
    layer->startHijacking();
    EXPECT_FALSE(layer->isActive());
    layer->stopHijacking();
    layer->draw();
    EXPECT_EQ(boundFramebuffer(), 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 3);
    glEnable(GL_BLEND);
    EXPECT_EQ(layer->layerNdx(), 0);
    EXPECT_EQ(layer->stencilBuffer(), 0u);
}

TEST_F(RenderHijackTest, CurrentLayerAndStarter) {
    auto starter = HijackStarterLayer::node();
    {
        auto layer = RenderHijackLayer::initInstance(true);
        starter->draw();
        EXPECT_TRUE(layer->isActive());
        layer->stopHijacking();
        RenderHijackLayer::teardownLevel();
        EXPECT_EQ(RenderHijackLayer::instance(), nullptr);
        starter->draw();
        EXPECT_FALSE(layer->isActive());
        EXPECT_EQ(boundFramebuffer(), 0u);

        auto again = RenderHijackLayer::initInstance(true);
        EXPECT_EQ(RenderHijackLayer::instance(), again.get());
    }
    // Destroying the current layer forgets it.
    EXPECT_EQ(RenderHijackLayer::instance(), nullptr);
    starter->draw();
    EXPECT_EQ(boundFramebuffer(), 0u);

    // Target 1 filters with nearest; an index past the two targets falls back to target 0.
    auto second = RenderHijackLayer::initWithLayerNdx(1);
    EXPECT_EQ(second->hijackTexture(), RenderHijackLayer::targetTexture(1));
    ccGLBindTexture2D(second->hijackTexture());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    auto bad = RenderHijackLayer::init(true, 7);
    EXPECT_EQ(bad->layerNdx(), 0);
    EXPECT_EQ(bad->hijackTexture(), RenderHijackLayer::targetTexture(0));
}

TEST_F(RenderHijackTest, DrawBackInGameModeUsesPixelSpace) {
    // On this 64-pixel-high display the device zoom is 12: captures are made in the zoomed space
    // and drawn back over the screen in pixels.
    GLHelper::gameMode();
    auto layer = RenderHijackLayer::initInstance(true);
    layer->setUseBlend(true);
    GLHelper::normalViewPort();
    EXPECT_FLOAT_EQ(GLHelper::deviceZoom(), 12);
    layer->startHijacking();
    // A rectangle over the left half of the zoomed space.
    GLHelper::drawColoredTriangles({TriangleWrapperWithColor::wrap({{0, 0}, {576, 0}, {576, 768}}, {1, 0, 0, 1}),
                                    TriangleWrapperWithColor::wrap({{0, 0}, {576, 768}, {0, 768}}, {1, 0, 0, 1})});
    layer->draw();
    EXPECT_TRUE(kmGLGetMatrix(KM_GL_PROJECTION) == kmMat4OrthographicProjection(0, kWidth, 0, kHeight, -1024, 1024));
    const auto px = readRect(0, 0, kWidth, kHeight);
    EXPECT_EQ(px[(size_t(30) * kWidth + 20) * 4], 255);  // left half red
    EXPECT_EQ(px[(size_t(30) * kWidth + 70) * 4], 64);   // right half untouched
}

TEST_F(RenderHijackTest, FlipperMirrorsTopToBottom) {
    // The flipper returns to the 768-high space of this display (zoom 12) when it stops.
    const GLint fboBefore = GLint(boundFramebuffer());
    auto flipper = RenderHijackFlipper::initWithResettingViewPort(true, true);
    ASSERT_EQ(RenderHijackFlipper::instance(), flipper.get());
    EXPECT_NE(flipper->stencilBuffer(), 0u);
    EXPECT_EQ(GLint(boundFramebuffer()), fboBefore);
    auto starter = FlipHijackStarterLayer::initWith(flipper.get());
    starter->draw();
    EXPECT_TRUE(flipper->isActive());
    // Red over the bottom quarter of the captured space, blue over the top quarter.
    GLHelper::drawColoredTriangles({TriangleWrapperWithColor::wrap({{0, 0}, {96, 0}, {96, 16}}, {1, 0, 0, 1}),
                                    TriangleWrapperWithColor::wrap({{0, 0}, {96, 16}, {0, 16}}, {1, 0, 0, 1}),
                                    TriangleWrapperWithColor::wrap({{0, 48}, {96, 48}, {96, 64}}, {0, 0, 1, 1}),
                                    TriangleWrapperWithColor::wrap({{0, 48}, {96, 64}, {0, 64}}, {0, 0, 1, 1})});
    flipper->stopHijacking();
    // Draw back in pixel space over the whole window.
    glViewport(0, 0, kWidth, kHeight);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, kWidth, 0, kHeight, -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    flipper->draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const auto px = readRect(0, 0, kWidth, kHeight);
    auto at = [&](int x, int y) { return px.data() + (size_t(y) * kWidth + x) * 4; };
    EXPECT_EQ(at(40, 4)[2], 255);   // blue now at the bottom
    EXPECT_EQ(at(40, 4)[0], 0);
    EXPECT_EQ(at(40, 60)[0], 255);  // red now at the top
    EXPECT_EQ(at(40, 32)[3], 0);    // nothing in the middle (drawn back without blending)

    const GLuint tex = flipper->hijackTexture(), rbo = flipper->stencilBuffer(), fbo = flipper->hijackTextureBuffer();
    EXPECT_TRUE(glIsTexture(tex));
    starter.reset();
    flipper.reset();
    EXPECT_EQ(RenderHijackFlipper::instance(), nullptr);
    EXPECT_FALSE(glIsTexture(tex));
    EXPECT_FALSE(glIsRenderbuffer(rbo));
    EXPECT_FALSE(glIsFramebuffer(fbo));
}
