// Drawing through the director on a headless GL context: colour layers at several z orders with
// transforms, compared pixel for pixel with a committed picture; the stock shader programs; the
// GL state cache. Run with ZENT_UPDATE_GOLDEN=1 to rewrite the picture.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "framework/CCMenuItemImage.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCScene.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "support/HeadlessGL.h"
#include "support/TestOutput.h"

namespace {

// Size in pixels of the headless surface; pixel() indexing and the golden size checks both use it.
constexpr int kW = 96;
constexpr int kH = 64;

class CoreDraw : public ::testing::Test {
protected:
    // The context must be current before any GL call; the state cache, shader cache and matrix
    // stacks are reset so nothing from an earlier test survives, then a new director gets a
    // projection of the surface size with depth and stencil tests off.
    void SetUp() override {
        view_ = testsupport::headlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        view_->makeCurrent();
        ASSERT_EQ(view_->width(), kW);
        ccGLInvalidateStateCache();
        CCShaderCache::purgeSharedShaderCache();
        kmGLFreeAll();
        CCDirector::purgeSharedDirector();
        director_ = CCDirector::sharedDirector();
        director_->reshapeProjection(CCSize(kW, kH));
        director_->setDepthTest(false);
        glDisable(GL_STENCIL_TEST);
    }
    void TearDown() override {
        CCDirector::purgeSharedDirector();
        CCShaderCache::purgeSharedShaderCache();
    }

    // glFinish makes every queued draw complete before the pixels are read.
    std::vector<uint8_t> grab() {
        glFinish();
        return view_->readPixels();
    }
    // RGBA at (x, y) with y up.
    static std::vector<int> pixel(const std::vector<uint8_t>& px, int x, int y) {
        // Rows in the buffer run from the top, so y is flipped: y = 0 is row kH - 1.
        const uint8_t* p = px.data() + (size_t(kH - 1 - y) * kW + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // With ZENT_UPDATE_GOLDEN=1 the picture is written and nothing is compared; otherwise a
    // missing golden fails after writing the drawn picture out, a size mismatch stops the check,
    // and differences are counted, saved and reported without stopping the test.
    void expectGolden(const std::string& name, const std::vector<uint8_t>& px) {
        const std::string path = std::string(ZENT_SOURCE_DIR) + "/tests/framework/golden/" + name + ".png";
        const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(Screenshot::writePng(path, kW, kH, px));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> expected;
        if (!Screenshot::readPng(path, w, h, expected)) {
            Screenshot::writePng(testsupport::testOutputPath("golden_actual_" + name + ".png"), kW, kH, px);
            FAIL() << "golden picture " << path << " is missing; run with ZENT_UPDATE_GOLDEN=1";
        }
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        size_t differing = 0;
        // Counts channel values, not pixels: one pixel wrong in all four channels counts four.
        for (size_t i = 0; i < px.size(); ++i) differing += px[i] != expected[i];
        if (differing) {
            const std::filesystem::path actual = testsupport::testOutputPath("golden_actual_" + name + ".png");
            Screenshot::writePng(actual, kW, kH, px);
            ADD_FAILURE() << name << ": " << differing << " channel values differ; drawn picture written to " << actual;
        }
    }

    GLView* view_ = nullptr;
    CCDirector* director_ = nullptr;
};

TEST_F(CoreDraw, ColourLayersAtSeveralZOrdersMatchTheGoldenPicture) {
    auto scene = CCScene::node();
    auto background = CCLayerColor::layerWithColor(ccColor4B{20, 40, 90, 255});
    // The background fills the screen at z -5, under everything else.
    scene->addChild(background, -5);

    auto red = CCLayerColor::layerWithColor(ccColor4B{230, 30, 30, 255}, 30, 20);
    red->setPosition(ccp(20, 15));
    // Green is half transparent, alpha 128, so the background shows through it.
    auto green = CCLayerColor::layerWithColor(ccColor4B{30, 220, 60, 128}, 30, 20);
    green->setPosition(ccp(35, 25));
    // Added after the red square but at a lower z: drawn under it.
    scene->addChild(red, 2);
    scene->addChild(green, 1);

    // A nested, rotated and scaled square drawn over everything else.
    auto holder = CCNode::node();
    holder->setPosition(ccp(75, 40));
    holder->setScale(2);
    scene->addChild(holder, 3);
    auto yellow = CCLayerColor::layerWithColor(ccColor4B{250, 220, 20, 255}, 8, 8);
    // With the anchor counted for position and set to the middle, the square's centre sits at the
    // holder's origin, (75, 40) on screen, and the holder's scale doubles it.
    yellow->setIgnoreAnchorPointForPosition(false);
    yellow->setAnchorPoint(ccp(0.5, 0.5));
    yellow->setRotation(45);
    holder->addChild(yellow);

    director_->runWithScene(scene);
    director_->drawScene();
    const auto px = grab();

    EXPECT_EQ(pixel(px, 2, 2), (std::vector<int>{20, 40, 90, 255}));
    EXPECT_EQ(pixel(px, 22, 17), (std::vector<int>{230, 30, 30, 255}));
    EXPECT_EQ(pixel(px, 45, 30), (std::vector<int>{230, 30, 30, 255})) << "red is above green where they overlap";
    // Green spans x 35..65, y 25..45 and red x 20..50, y 15..35, so (60, 40) is inside green only
    // and its green channel blends 220 and 40 to about 130.
    const auto g = pixel(px, 60, 40);  // green over the background at half alpha
    EXPECT_NEAR(g[1], (220 + 40) / 2, 2);
    EXPECT_EQ(pixel(px, 75, 40), (std::vector<int>{250, 220, 20, 255}));
    // The yellow diamond's corner points straight up: 8 * sqrt(2) / 2 * 2 = 11.3 points from its centre.
    EXPECT_EQ(pixel(px, 75, 50), (std::vector<int>{250, 220, 20, 255}));
    // (84, 49) is 9 right and 9 up of the centre; 9 + 9 = 18 exceeds 11.3, so it lies outside the
    // diamond.
    EXPECT_NE(pixel(px, 84, 49), (std::vector<int>{250, 220, 20, 255}));
    // The whole picture must also match the committed one channel for channel.
    expectGolden("core_layers_z_order", px);
}

TEST_F(CoreDraw, GradientLayerRunsFromItsStartColourToItsEndColourAlongItsVector) {
    auto scene = CCScene::node();
    // Start at the top, end at the bottom (the default direction points down).
    auto down = CCLayerGradient::layerWithColor(ccColor4B{255, 0, 0, 255}, ccColor4B{0, 0, 255, 255});
    // Each gradient covers half the width: the left one runs top to bottom, the right one left to
    // right along (1, 0).
    down->changeWidthAndHeight(kW / 2, kH);
    scene->addChild(down);
    auto right = CCLayerGradient::layerWithColor(ccColor4B{0, 255, 0, 255}, ccColor4B{0, 0, 0, 255}, ccp(1, 0));
    right->changeWidthAndHeight(kW / 2, kH);
    right->setPosition(ccp(kW / 2, 0));
    scene->addChild(right);
    director_->runWithScene(scene);
    director_->drawScene();
    const auto px = grab();
    const auto top = pixel(px, 10, kH - 1), bottom = pixel(px, 10, 0), mid = pixel(px, 10, kH / 2);
    EXPECT_GT(top[0], 245);
    EXPECT_LT(top[2], 10);
    EXPECT_LT(bottom[0], 10);
    EXPECT_GT(bottom[2], 245);
    // Half way down, red has fallen to about half, 128 within 6.
    EXPECT_NEAR(mid[0], 128, 6);
    // (kW/2, 10) is the right gradient's left edge, at its start colour green; the last column is
    // near its end colour black.
    const auto left = pixel(px, kW / 2, 10), farRight = pixel(px, kW - 1, 10);
    EXPECT_GT(left[1], 245);
    EXPECT_LT(farRight[1], 10);
}

TEST_F(CoreDraw, StockProgramsBuildWithTheirBuiltInUniforms) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    // The cache holds six stock programs, each checked in the loop.
    EXPECT_EQ(cache->count(), 6u);
    for (const char* key : {kCCShader_PositionTextureColor, kCCShader_PositionTextureColorAlphaTest, kCCShader_PositionColor,
                            kCCShader_PositionTexture, kCCShader_PositionTexture_uColor, kCCShader_Position_uColor}) {
        CCGLProgram* p = cache->programForKey(key);
        ASSERT_NE(p, nullptr) << key;
        EXPECT_TRUE(p->isLinked()) << key;
        EXPECT_GE(p->builtinUniformLocation(kCCUniformMVPMatrix), 0) << key;
        // Only programs with Texture in their key are expected to have a sampler uniform and a
        // texture-coordinate attribute.
        const bool textured = std::string(key).find("Texture") != std::string::npos;
        EXPECT_EQ(p->builtinUniformLocation(kCCUniformSampler) >= 0, textured) << key;
        GLint loc = -1;
        loc = glGetAttribLocation(p->program(), kCCAttributeNamePosition);
        // Attribute locations are fixed indices, not left to the linker.
        EXPECT_EQ(loc, kCCVertexAttrib_Position) << key;
        if (textured) { EXPECT_EQ(glGetAttribLocation(p->program(), kCCAttributeNameTexCoord), kCCVertexAttrib_TexCoords) << key; }
    }
    // The alpha-test program also exposes its threshold uniform.
    EXPECT_GE(cache->programForKey(kCCShader_PositionTextureColorAlphaTest)->uniformLocationForName(kCCUniformAlphaTestValue), 0);
    EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);
}

TEST_F(CoreDraw, BrokenShaderSourcesFailWithTheCompilerLog) {
    auto p = makeRef<CCGLProgram>();
    // The vertex source uses an undeclared name, so compiling fails and leaves a log, and linking
    // then fails too.
    EXPECT_FALSE(p->initWithVertexShaderByteArray("void main() { gl_Position = nonsense; }", "void main() {}"));
    EXPECT_FALSE(p->vertexShaderLog().empty());
    EXPECT_FALSE(p->link());
}

TEST_F(CoreDraw, StateCacheTracksProgramTexturesAttributesAndVertexArrays) {
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    // Setting the program through the cache also makes it current in GL.
    ccGLUseProgram(p->program());
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), p->program());

    GLuint tex[2];
    glGenTextures(2, tex);
    // The N variant binds on the given unit; the cache remembers the texture of each unit.
    ccGLBindTexture2DN(1, tex[1]);
    ccGLBindTexture2D(tex[0]);
    EXPECT_EQ(ccGLBoundTexture2D(0), tex[0]);
    EXPECT_EQ(ccGLBoundTexture2D(1), tex[1]);
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), tex[1]);
    ccGLInvalidateStateCache();  // we changed the active unit behind the cache's back
    // Deleting a texture through the cache clears its entry for unit 0.
    ccGLDeleteTexture(tex[0]);
    EXPECT_EQ(ccGLBoundTexture2D(0), 0u);
    ccGLDeleteTextureN(1, tex[1]);

    // The flags name the whole set: attributes not listed are disabled, so enabling only colour
    // turns texture coordinates off again.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    GLint on = 0;
    glGetVertexAttribiv(kCCVertexAttrib_TexCoords, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(on, 1);
    glGetVertexAttribiv(kCCVertexAttrib_Color, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(on, 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Color);
    glGetVertexAttribiv(kCCVertexAttrib_TexCoords, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    EXPECT_EQ(on, 0);

    ASSERT_TRUE(ccGLHasVAO()) << "Mesa offers OES_vertex_array_object";
    GLuint vao = 0;
    ccGLGenVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u);
    // The cache records the bound vertex array and forgets it once the array is deleted.
    ccGLBindVAO(vao);
    EXPECT_EQ(ccGLBoundVAO(), vao);
    ccGLDeleteVertexArrays(1, &vao);
    EXPECT_EQ(ccGLBoundVAO(), 0u);
    // Blending is on after a blend function is set through the cache.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CoreDraw, ImageMenuItemsLoadTheirPicturesAndRefuseAMissingNormalImage) {
    const std::string dir = std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/";
    auto item = CCMenuItemImage::itemWithNormalImage(dir + "red_white127.png", dir + "test_sheet.png");
    ASSERT_TRUE(item);
    ASSERT_NE(item->normalImage(), nullptr);
    ASSERT_NE(item->selectedImage(), nullptr);
    // The item takes the normal image's size.
    EXPECT_EQ(item->contentSize(), item->normalImage()->contentSize());
    EXPECT_GT(item->contentSize().width, 0);
    // Selecting shows the selected image and hides the normal one; a missing normal image gives no
    // item at all.
    item->selected();
    EXPECT_TRUE(item->selectedImage()->visible());
    EXPECT_FALSE(item->normalImage()->visible());
    EXPECT_FALSE(CCMenuItemImage::itemWithNormalImage(dir + "no_such_image.png", ""));
}

}  // namespace
