// Sprites that write the stencil buffer or draw only inside (or outside) what was written.
#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "render/CCSpriteWithStencilSettings.h"

using namespace rendertest;

namespace {

// A 16 x 16 picture: the left half opaque white, the right half fully transparent.
std::string halfImage() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t a = x < 8 ? 255 : 0;
            px.insert(px.end(), {255, 255, 255, a});
        }
    const auto path = scratchDir() / "stencil_half.png";
    EXPECT_TRUE(Screenshot::writePng(path, 16, 16, px));
    return path.string();
}

// A 16 x 16 opaque blue picture.
std::string blueImage() {
    std::vector<uint8_t> px;
    for (int i = 0; i < 256; ++i) px.insert(px.end(), {0, 0, 255, 255});
    const auto path = scratchDir() / "stencil_blue.png";
    EXPECT_TRUE(Screenshot::writePng(path, 16, 16, px));
    return path.string();
}

}  // namespace

class StencilSpriteTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
    }
    void TearDown() override {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        GLRenderTest::TearDown();
    }

    // Centred on (48, 32): covers x 40..55, y 24..39.
    RefPtr<CCSpriteWithStencilSettings> sprite(const std::string& file, int mode) {
        auto s = CCSpriteWithStencilSettings::spriteWithFile(file, mode);
        EXPECT_TRUE(s);
        if (s) s->setPosition(48, 32);
        return s;
    }

    // Blue at a window pixel?
    bool blueAt(int x, int y) {
        const auto p = readRect(x, y, 1, 1);
        return p[2] == 255 && p[0] == 0;
    }
};

TEST_F(StencilSpriteTest, WritersMaskWhatTestersShow) {
    const std::string half = halfImage(), blue = blueImage();

    // Nothing written yet: a mode-0 sprite shows nothing.
    sprite(blue, 0)->visit();
    EXPECT_FALSE(blueAt(44, 32));
    EXPECT_FALSE(blueAt(52, 32));

    // The writer's opaque left half sets the stencil; its transparent texels are discarded.
    auto writer = sprite(half, 2);
    EXPECT_EQ(writer->shaderProgram(),
              CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
    writer->visit();

    sprite(blue, 0)->visit();  // only inside
    EXPECT_TRUE(blueAt(44, 32));
    EXPECT_FALSE(blueAt(52, 32));

    resetState();
    writer->visit();
    sprite(blue, 1)->visit();  // only outside
    EXPECT_FALSE(blueAt(44, 32));
    EXPECT_TRUE(blueAt(52, 32));
    EXPECT_TRUE(blueAt(55, 39));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(StencilSpriteTest, ModeZeroComparesTheTwoLowBits) {
    const std::string blue = blueImage();
    struct Case {
        int stencil;
        bool shown;
    };
    for (const Case& c : {Case{1, true}, Case{5, true}, Case{2, false}, Case{3, false}, Case{0, false}}) {
        resetState();
        glClearStencil(c.stencil);
        glClear(GL_STENCIL_BUFFER_BIT);
        glClearStencil(0);
        sprite(blue, 0)->visit();
        EXPECT_EQ(blueAt(48, 32), c.shown) << "stencil " << c.stencil;
    }
}

TEST_F(StencilSpriteTest, StateAfterDrawingAndOtherModes) {
    const std::string blue = blueImage();
    // The test is off afterwards even when it was on before.
    glEnable(GL_STENCIL_TEST);
    sprite(blue, 1)->visit();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

    // Another mode leaves the stencil function and operations as they were.
    resetState();
    glStencilFunc(GL_NEVER, 0, 0xff);
    auto other = sprite(blue, 9);
    other->visit();
    GLint func = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    EXPECT_EQ(func, GL_NEVER);
    EXPECT_FALSE(blueAt(48, 32));

    // The program chosen at creation stays when the mode changes later.
    auto s = sprite(blue, 0);
    CCGLProgram* before = s->shaderProgram();
    s->setStencilMode(2);
    EXPECT_EQ(s->stencilMode(), 2);
    EXPECT_EQ(s->shaderProgram(), before);

    EXPECT_EQ(CCSpriteWithStencilSettings::spriteWithFile((scratchDir() / "no_such.png").string(), 0), nullptr);
}
