// Drawing into a render texture and back, and stencil-masked drawing with clipping nodes, on the
// headless GL context.
#include <cstring>

#include "GLTestSupport.h"
// After gl2.h, which it builds on.
#include <GLES2/gl2ext.h>
#include "framework/CCClippingNode.h"
#include "framework/CCLayer.h"
#include "framework/CCRenderTexture.h"
#include "framework/CCSprite.h"

namespace {

bool isBackground(const uint8_t* p) { return p[0] == 64 && p[1] == 64 && p[2] == 64; }

int worstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace

class OffscreenDraw : public GLDrawTest {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        if (HasFatalFailure()) return;
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("test_sheet.plist"));
        CCTexture2D* sheet = CCTextureCache::sharedTextureCache()->addImage(fixture("test_sheet.png"));
        ASSERT_NE(sheet, nullptr);
        sheet->setAliasTexParameters();
    }

    // Opaque and translucent frames, some overlapping, some turned.
    RefPtr<CCNode> scene() {
        auto root = CCNode::node();
        const struct {
            const char* frame;
            double x, y, scale, rotation;
        } items[] = {
            {"red.png", 20, 20, 3, 0},  {"arrow.png", 40, 34, 2, 20}, {"glass.png", 26, 26, 3, 0},
            {"trimmed.png", 70, 40, 3, 0}, {"glass.png", 74, 44, 2, 45},
        };
        for (const auto& it : items) {
            auto s = CCSprite::spriteWithSpriteFrameName(it.frame);
            EXPECT_TRUE(s) << it.frame;
            if (!s) continue;
            s->setPosition(ccp(it.x, it.y));
            s->setScale(it.scale);
            s->setRotation(it.rotation);
            root->addChild(s);
        }
        return root;
    }
};

TEST_F(OffscreenDraw, WhatIsDrawnIntoARenderTextureComesBackTheSame) {
    auto direct = scene();
    direct->visit();
    const auto expected = grab();
    glClear(GL_COLOR_BUFFER_BIT);

    auto rt = CCRenderTexture::renderTextureWithWidthAndHeight(kWidth, kHeight);
    ASSERT_TRUE(rt);
    const int depth = kmGLStackDepth(KM_GL_MODELVIEW);
    rt->beginWithClear(0, 0, 0, 0);
    EXPECT_TRUE(rt->isDrawing());
    scene()->visit();
    rt->end();
    // Everything in use before begin() is back.
    GLint fbo = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(fbo, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), depth);

    // Nothing reached the screen while drawing offscreen.
    const auto untouched = grab();
    for (size_t i = 0; i < untouched.size(); i += 4) ASSERT_TRUE(isBackground(&untouched[i])) << i / 4;

    // The texture holds the picture (premultiplied), transparent where nothing was drawn.
    auto img = rt->newCCImage();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, kWidth);
    ASSERT_EQ(img->height, kHeight);
    const uint8_t* corner = img->data.data();  // top-left: empty
    EXPECT_EQ(corner[3], 0);
    const uint8_t* red = img->data.data() + (size_t(kHeight - 1 - 16) * kWidth + 16) * 4;
    EXPECT_EQ(red[3], 255);
    EXPECT_EQ(red[0], at(expected, 16, 16)[0]);

    // Drawn back over the same background, centred on the screen: the same pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    rt->setPosition(ccp(kWidth / 2.0, kHeight / 2.0));
    rt->visit();
    const auto back = grab();
    EXPECT_LE(worstDifference(back, expected), 1);
    EXPECT_EQ(std::memcmp(at(back, 16, 16), at(expected, 16, 16), 4), 0);
}

TEST_F(OffscreenDraw, RenderTextureRefusesBadSizesAndIgnoresUnbalancedCalls) {
    EXPECT_FALSE(CCRenderTexture::renderTextureWithWidthAndHeight(0, 10));
    EXPECT_FALSE(CCRenderTexture::renderTextureWithWidthAndHeight(16, -1));
    EXPECT_FALSE(CCRenderTexture::renderTextureWithWidthAndHeight(16, 16, kCCTexture2DPixelFormat_RGBA8888, 0x1234));
    auto rt = CCRenderTexture::renderTextureWithWidthAndHeight(16, 16, kCCTexture2DPixelFormat_RGBA8888,
                                                               GL_DEPTH24_STENCIL8_OES);
    ASSERT_TRUE(rt);
    rt->end();  // without begin: nothing happens
    const int depth = kmGLStackDepth(KM_GL_PROJECTION);
    rt->begin();
    rt->begin();  // a second begin is refused, so one end() undoes it all
    rt->end();
    EXPECT_EQ(kmGLStackDepth(KM_GL_PROJECTION), depth);
    rt->clear(0, 1, 0, 1);
    auto img = rt->newCCImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->data[1], 255);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OffscreenDraw, StencilMaskedDraw) {
    auto root = CCNode::node();

    // A disc from the dot picture's alpha clips an orange square.
    auto disc = CCSprite::spriteWithFile(fixture("particle_dot.png"));
    ASSERT_TRUE(disc);
    disc->texture()->setAliasTexParameters();
    disc->setScale(5);
    disc->setPosition(ccp(24, 32));
    auto left = CCClippingNode::clippingNode(disc);
    left->setAlphaThreshold(0.5f);
    auto orange = CCLayerColor::layerWithColor(ccColor4B{255, 140, 0, 255}, 40, 40);
    orange->setPosition(ccp(4, 12));
    left->addChild(orange);
    root->addChild(left);

    // Inverted: a turned square cuts a hole into a blue square.
    auto hole = CCLayerColor::layerWithColor(ccColor4B{255, 255, 255, 255}, 16, 16);
    hole->setIgnoreAnchorPointForPosition(false);
    hole->setAnchorPoint(ccp(0.5, 0.5));
    hole->setPosition(ccp(72, 32));
    hole->setRotation(45);
    auto right = CCClippingNode::clippingNode(hole);
    right->setInverted(true);
    auto blue = CCLayerColor::layerWithColor(ccColor4B{40, 90, 255, 255}, 40, 40);
    blue->setPosition(ccp(52, 12));
    right->addChild(blue);
    root->addChild(right);

    root->visit();
    auto px = grab();
    EXPECT_EQ(at(px, 24, 32)[0], 255);   // inside the disc: orange
    EXPECT_EQ(at(px, 24, 32)[1], 140);
    EXPECT_TRUE(isBackground(at(px, 5, 13)));   // the square's corner lies outside the disc
    EXPECT_TRUE(isBackground(at(px, 72, 32)));  // the hole
    EXPECT_EQ(at(px, 53, 13)[2], 255);          // the blue square around it
    EXPECT_EQ(at(px, 72, 45)[2], 255);          // just beyond the turned square's top corner
    // The stencil does not draw itself, and the stencil state is as before.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    expectGolden("clipping_stencil_masked", px);
}

TEST_F(OffscreenDraw, NestedClippingShowsTheIntersection) {
    auto outerMask = CCLayerColor::layerWithColor(ccColor4B{255, 255, 255, 255}, 40, 40);
    outerMask->setPosition(ccp(10, 10));
    auto innerMask = CCLayerColor::layerWithColor(ccColor4B{255, 255, 255, 255}, 40, 40);
    innerMask->setPosition(ccp(30, 20));
    auto outer = CCClippingNode::clippingNode(outerMask);
    auto inner = CCClippingNode::clippingNode(innerMask);
    auto fill = CCLayerColor::layerWithColor(ccColor4B{0, 200, 0, 255}, 96, 64);
    inner->addChild(fill);
    outer->addChild(inner);
    outer->visit();
    auto px = grab();
    EXPECT_EQ(at(px, 40, 40)[1], 200);        // in both masks
    EXPECT_TRUE(isBackground(at(px, 15, 15)));  // only in the outer one
    EXPECT_TRUE(isBackground(at(px, 60, 50)));  // only in the inner one
    EXPECT_TRUE(isBackground(at(px, 80, 5)));   // in neither

    // Without a stencil nothing shows; inverted without one, everything does.
    glClear(GL_COLOR_BUFFER_BIT);
    auto none = CCClippingNode::clippingNode();
    none->addChild(CCLayerColor::layerWithColor(ccColor4B{0, 200, 0, 255}, 96, 64));
    none->visit();
    EXPECT_TRUE(isBackground(at(grab(), 40, 40)));
    none->setInverted(true);
    none->visit();
    EXPECT_EQ(at(grab(), 40, 40)[1], 200);
}
