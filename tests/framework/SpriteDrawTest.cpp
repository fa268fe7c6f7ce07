// Drawing sprites, batch nodes and blend modes on the headless GL context, compared with
// committed pictures. The sheet fixture holds an upright 8x16 "arrow" (green over blue, a white
// top-left pixel) and the same picture stored turned clockwise as "arrow_rot".
#include <algorithm>
#include <cstring>

#include "GLTestSupport.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteBatchNode.h"

namespace {

bool sameRegion(const std::vector<uint8_t>& px, int ax, int bx, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        if (std::memcmp(GLDrawTest::at(px, ax, y), GLDrawTest::at(px, bx, y), size_t(w) * 4) != 0) return false;
    return true;
}

}  // namespace

class SpriteDraw : public GLDrawTest {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        if (HasFatalFailure()) return;
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("test_sheet.plist"));
        sheet_ = CCTextureCache::sharedTextureCache()->addImage(fixture("test_sheet.png"));
        ASSERT_NE(sheet_, nullptr);
        sheet_->setAliasTexParameters();
    }

    RefPtr<CCSprite> frame(const char* name, double x, double y, double scale = 2) {
        auto s = CCSprite::spriteWithSpriteFrameName(name);
        EXPECT_TRUE(s) << name;
        if (!s) return s;
        s->setPosition(ccp(x, y));
        s->setScale(scale);
        return s;
    }

    CCTexture2D* sheet_ = nullptr;
};

TEST_F(SpriteDraw, ZOrderThenArrivalDecidesWhatIsOnTop) {
    auto root = CCNode::node();
    // Same z: the later child is drawn over the earlier one; lower z goes under.
    root->addChild(frame("trimmed.png", 40, 30, 4), 1);
    root->addChild(frame("red.png", 48, 34, 4), 1);
    root->addChild(frame("arrow.png", 36, 36, 3), -1);
    root->addChild(frame("glass.png", 70, 26, 4), 2);
    root->visit();
    auto px = grab();
    // Where red and the yellow trimmed frame overlap, red (added later at the same z) wins.
    const uint8_t* p = at(px, 40, 30);
    EXPECT_EQ(p[0], 230);
    EXPECT_EQ(p[1], 40);
    expectGolden("sprites_z_order", px);
}

TEST_F(SpriteDraw, BatchDrawsRotatedAndFlippedFramesInOneCall) {
    auto batch = CCSpriteBatchNode::batchNodeWithTexture(sheet_, 4);  // grows past 4
    ASSERT_TRUE(batch);
    batch->addChild(frame("arrow.png", 10, 48));
    batch->addChild(frame("arrow_rot.png", 30, 48));
    auto fx = frame("arrow.png", 50, 48);
    fx->setFlipX(true);
    batch->addChild(fx);
    auto fxr = frame("arrow_rot.png", 70, 48);
    fxr->setFlipX(true);
    batch->addChild(fxr);
    auto fy = frame("arrow.png", 10, 16);
    fy->setFlipY(true);
    batch->addChild(fy);
    auto fyr = frame("arrow_rot.png", 30, 16);
    fyr->setFlipY(true);
    batch->addChild(fyr);
    auto turned = frame("red.png", 60, 16);
    turned->setRotation(30);
    batch->addChild(turned, -1);
    batch->addChild(frame("trimmed.png", 66, 20), 1);
    EXPECT_GT(batch->textureAtlas()->capacity(), 4u);

    ccResetDrawCallCount();
    batch->visit();
    EXPECT_EQ(ccDrawCallCount(), 1u);
    auto px = grab();
    // A frame stored rotated draws exactly like its upright twin, flipped or not.
    EXPECT_TRUE(sameRegion(px, 2, 22, 32, 16, 32));
    EXPECT_TRUE(sameRegion(px, 42, 62, 32, 16, 32));
    EXPECT_TRUE(sameRegion(px, 2, 22, 0, 16, 32));
    // The white marker pixel sits top-left upright, top-right flipped in x, bottom-left flipped in y.
    EXPECT_EQ(at(px, 2, 63)[1], 255);
    EXPECT_EQ(at(px, 57, 63)[1], 255);
    EXPECT_EQ(at(px, 2, 0)[1], 255);
    expectGolden("batch_rotated_flipped", px);
}

TEST_F(SpriteDraw, MovingAndReorderingSpritesInABatch) {
    auto batch = CCSpriteBatchNode::batchNodeWithTexture(sheet_);
    auto a = frame("red.png", 30, 32, 4);
    auto b = frame("trimmed.png", 40, 32, 4);
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    batch->visit();
    // Bring red to the top and move it: only its quad changes, the atlas follows the order.
    batch->reorderChild(a, 5);
    a->setPosition(ccp(44, 36));
    glClear(GL_COLOR_BUFFER_BIT);
    batch->visit();
    EXPECT_EQ(a->atlasIndex(), 1u);
    EXPECT_EQ(b->atlasIndex(), 0u);
    auto px = grab();
    EXPECT_EQ(at(px, 40, 34)[0], 230);  // red over yellow
    // A hidden sprite leaves its slot empty.
    a->setVisible(false);
    glClear(GL_COLOR_BUFFER_BIT);
    batch->visit();
    px = grab();
    EXPECT_EQ(at(px, 40, 34)[0], 240);  // yellow
    EXPECT_EQ(at(px, 52, 44)[0], 64);   // background where red was
    batch->removeChild(b, true);
    EXPECT_EQ(a->atlasIndex(), 0u);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 1u);
}

// A batch grows to all the quads 16-bit indices address and no further: the sprites past it are
// refused (not children, not drawn), the first refusal is logged and the rest only counted, and the
// batch draws what it holds.
TEST_F(SpriteDraw, AFullBatchRefusesSpritesWithOneLine) {
    constexpr unsigned kMax = CCTextureAtlas::kMaxCapacity;
    auto batch = CCSpriteBatchNode::batchNodeWithTexture(sheet_);
    ASSERT_TRUE(batch);
    std::vector<RefPtr<CCSprite>> sprites;
    testing::internal::CaptureStderr();
    for (unsigned i = 0; i < kMax + 5; ++i) {
        sprites.push_back(frame("red.png", double(i % 80), 20, 1));
        batch->addChild(sprites.back().get());
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(batch->textureAtlas()->capacity(), kMax);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), kMax);
    EXPECT_EQ(batch->children().size(), size_t(kMax));
    EXPECT_EQ(batch->spritesNotDrawn(), 5u);
    EXPECT_TRUE(batch->atlasIsFull());
    EXPECT_EQ(sprites.back()->parent(), nullptr);
    EXPECT_EQ(sprites.back()->atlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("atlas is full at 16384 quads"), std::string::npos) << log;

    testing::internal::CaptureStderr();
    batch->visit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sprites[kMax - 1]->atlasIndex(), kMax - 1);
    EXPECT_EQ(at(grab(), 40, 20)[0], 230);  // red drawn
}

TEST_F(SpriteDraw, BlendModesOpacityAndColour) {
    auto root = CCNode::node();
    const ccBlendFunc modes[] = {
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},  // premultiplied "over"
        {GL_ONE, GL_ONE},                  // additive
        {GL_DST_COLOR, GL_ZERO},           // multiply
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (int i = 0; i < 4; ++i) {
        root->addChild(frame("red.png", 12 + i * 24, 40, 2.5), 0);
        auto g = frame("glass.png", 12 + i * 24, 44, 2.5);
        g->setBlendFunc(modes[i]);
        root->addChild(g, 1);
    }
    auto faded = frame("arrow.png", 20, 12, 1.5);
    faded->setOpacity(128);
    root->addChild(faded);
    auto tinted = frame("arrow.png", 44, 12, 1.5);
    tinted->setColor({255, 0, 255});
    root->addChild(tinted);
    root->visit();
    auto px = grab();
    // Glass is white at alpha 128, premultiplied to 128.
    EXPECT_NEAR(at(px, 12, 44)[0], 128 + 230 * 127 / 255.0, 1);  // over: 128 + red*(1-a)
    EXPECT_EQ(at(px, 36, 44)[0], 255);                    // additive saturates
    EXPECT_EQ(at(px, 36, 44)[1], 40 + 128);
    expectGolden("blend_modes", px, 1);
}

TEST_F(SpriteDraw, SpriteGeometryFromFrames) {
    auto trimmed = CCSprite::spriteWithSpriteFrameName("trimmed.png");
    ASSERT_TRUE(trimmed);
    // A 6x6 picture trimmed out of 10x10, offset (1, -1) from the centre.
    EXPECT_EQ(trimmed->contentSize(), CCSize(10, 10));
    EXPECT_EQ(trimmed->offsetPosition(), CCPoint(3, 1));
    trimmed->setFlipX(true);
    EXPECT_EQ(trimmed->offsetPosition(), CCPoint(1, 1));
    EXPECT_FLOAT_EQ(trimmed->quad().bl.vertices.x, 1);
    EXPECT_FLOAT_EQ(trimmed->quad().tr.vertices.y, 7);

    auto rot = CCSprite::spriteWithSpriteFrameName("arrow_rot.png");
    ASSERT_TRUE(rot);
    EXPECT_TRUE(rot->isTextureRectRotated());
    EXPECT_EQ(rot->contentSize(), CCSize(8, 16));
    // The stored picture spans x 16..32, y 0..8 of the 32x32 sheet.
    EXPECT_FLOAT_EQ(rot->quad().bl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(rot->quad().tr.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(rot->quad().tr.texCoords.v, 0.25f);

    // Opacity modifies colour on premultiplied textures: (255,100,0) at 128 -> (128,50,0,128).
    rot->setColor({255, 100, 0});
    rot->setOpacity(128);
    const ccColor4B c = rot->quad().tl.colors;
    EXPECT_EQ(c, (ccColor4B{128, 50, 0, 128}));

    // The displayed frame round-trips.
    auto shown = rot->displayFrame();
    EXPECT_TRUE(rot->isFrameDisplayed(shown.get()));
    EXPECT_TRUE(shown->isRotated());
}

// Sheet tools write their XML with a byte-order mark, CRLF line ends and the format-3 keys:
// every frame of such a sheet loads, on the same texture as the plain sheet.
TEST_F(SpriteDraw, SheetWithAByteOrderMarkLoadsEveryFrame) {
    auto* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(fixture("test_sheet_bom.plist"));
    for (const char* name : {"red", "arrow", "arrow_rot", "trimmed", "glass"}) {
        SCOPED_TRACE(name);
        CCSpriteFrame* plain = cache->spriteFrameByName(std::string(name) + ".png");
        CCSpriteFrame* bom = cache->spriteFrameByName(std::string("bom_") + name + ".png");
        ASSERT_TRUE(plain);
        ASSERT_TRUE(bom);
        EXPECT_EQ(bom->rect(), plain->rect());
        EXPECT_EQ(bom->isRotated(), plain->isRotated());
        EXPECT_EQ(bom->texture(), sheet_);
    }
    auto trimmed = CCSprite::spriteWithSpriteFrameName("bom_trimmed.png");
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->offsetPosition(), CCPoint(3, 1));
}

TEST_F(SpriteDraw, MissingOrBrokenImagesAreReportedNotEmpty) {
    EXPECT_FALSE(CCSprite::spriteWithFile("no_such_image.png"));
    EXPECT_FALSE(CCSprite::spriteWithFile(fixture("test_sheet.plist")));  // not an image
    EXPECT_FALSE(CCSprite::spriteWithSpriteFrameName("no_such_frame.png"));
    EXPECT_FALSE(CCSpriteBatchNode::batchNodeWithFile("no_such_image.png"));
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), 1u);  // only the sheet
}
