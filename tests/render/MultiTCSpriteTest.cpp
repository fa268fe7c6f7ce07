// Sprites with a second texture coordinate, their wide atlas and their batch node.
#include <algorithm>
#include <cmath>

#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "framework/CCTexture2D.h"
#include "render/CCSpriteBatchNodeMultiTC.h"
#include "render/CCSpriteMultiTC.h"
#include "render/CCTextureAtlastMultiTC.h"
#include "render/CustomShaders.h"

using namespace rendertest;

namespace {

// A texture from RGBA texels, rows top first, nearest filtering.
RefPtr<CCTexture2D> texture(int w, int h, const std::vector<uint8_t>& rgba) {
    // Alias (nearest) filtering keeps texel values exact when they are sampled, so pixel checks
    // and golden images do not depend on blending between neighbouring texels.
    auto t = makeRef<CCTexture2D>();
    EXPECT_TRUE(t->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(w, h)));
    t->setAliasTexParameters();
    return t;
}

// 16 x 16 sheet: white, the left 8 columns opaque, the right ones transparent.
RefPtr<CCTexture2D> halfSheet() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px.insert(px.end(), {255, 255, 255, uint8_t(x < 8 ? 255 : 0)});
    return texture(16, 16, px);
}

// 64 x 1 shading texture whose red rises by 20 per texel up to 255 (one texel = 8 pixels).
RefPtr<CCTexture2D> redRamp() {
    std::vector<uint8_t> px;
    // Red is x * 20 capped at 255. For example, texel 12 gives 240 and texel 13 would give 260,
    // which is held at 255.
    for (int x = 0; x < 64; ++x) px.insert(px.end(), {uint8_t(std::min(255, x * 20)), 0, 0, 255});
    return texture(64, 1, px);
}

// A zeroed quad whose top-left x carries a tag, so the atlas tests can follow which slot a quad
// ends up in after inserts and removals.
ccV3F_C4B_T2F_T2F_Quad markedQuad(float mark) {
    ccV3F_C4B_T2F_T2F_Quad q{};
    q.tl.vertices.x = mark;
    return q;
}

}  // namespace

class MultiTCSpriteTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        // The custom shaders are loaded before any multi-coordinate sprite or batch is made in the
        // test bodies.
        CustomShaders::loadCustomShaders();
        sheet_ = halfSheet();
    }
    void TearDown() override {
        sheet_.reset();
        GLRenderTest::TearDown();
    }
    // A sprite over the rectangle (0, 0, w, h) of the half-opaque sheet. The default 16 x 16
    // covers the whole sheet.
    RefPtr<CCSpriteMultiTC> sprite(double w = 16, double h = 16) {
        auto s = CCSpriteMultiTC::spriteWithTexture(sheet_.get(), CCRect(0, 0, w, h));
        EXPECT_TRUE(s);
        return s;
    }
    RefPtr<CCTexture2D> sheet_;
};

TEST_F(MultiTCSpriteTest, SecondCoordinatesAreThePlaceInTheParentTakenOnce) {
    // A 64 x 32 sprite at (512, 0) turned 90 degrees has its bottom-left vertex at (496, 32). In
    // these tests a vertex position divided by 512 gives the second coordinates: 496 / 512 =
    // 0.96875 and 32 / 512 = 0.0625.
    auto s = sprite(64, 32);
    s->setPosition(512, 0);
    s->setRotation(90);
    // The second coordinates are filled on the first read of quadMultiTC, not when the position or
    // rotation is set.
    EXPECT_FALSE(s->secondTexCoordsSet());
    const auto q = s->quadMultiTC();
    EXPECT_TRUE(s->secondTexCoordsSet());
    EXPECT_FLOAT_EQ(q.bl.texCoords2.u, 0.96875f);
    EXPECT_NEAR(q.bl.texCoords2.v, 0.0625f, 1e-6);

    // Added to a batch node, then moved: the vertices follow, the second coordinates stay.
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 4);
    ASSERT_TRUE(batch);
    auto t = sprite();
    t->setPosition(100, 50);
    batch->addChild(t.get());
    // The sprite is centred at x = 100 and is 16 wide, so its bottom-left x is 92, which gives u =
    // 92 / 512.
    const auto before = batch->textureAtlasMultiTC()->peekQuadsMultiTC()[0];
    EXPECT_FLOAT_EQ(before.bl.texCoords2.u, 92.0f / 512);
    t->setPosition(120, 50);
    // updateTransform rewrites the slot's vertices, so bottom-left x becomes 120 - 8 = 112. The
    // second coordinates keep the values taken when the sprite joined the batch.
    t->updateTransform();
    const auto after = batch->textureAtlasMultiTC()->peekQuadsMultiTC()[0];
    EXPECT_FLOAT_EQ(after.bl.vertices.x, 112);
    EXPECT_FLOAT_EQ(after.bl.texCoords2.u, before.bl.texCoords2.u);
    EXPECT_FLOAT_EQ(after.tr.texCoords2.v, before.tr.texCoords2.v);
    // A stand-alone sprite's framework quad is never filled.
    EXPECT_EQ(s->quad().tl.colors.a, 0);
}

TEST_F(MultiTCSpriteTest, HiddenSpritesAndColoursInTheBatch) {
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 4);
    auto parent = sprite(), child = sprite();
    parent->setPosition(40, 30);
    batch->addChild(parent.get());
    parent->addChild(child.get());
    // Hiding the parent and updating its transform zeroes the vertices of both the parent's and
    // the child's slots, which removes both from drawing.
    parent->setVisible(false);
    parent->updateTransform();
    const auto* quads = batch->textureAtlasMultiTC()->peekQuadsMultiTC();
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tr.vertices.x, 0);
        EXPECT_EQ(quads[i].bl.vertices.y, 0);
    }

    // A colour change in an atlas slot is stored at once; without a slot the sprite is dirty.
    parent->setOpacityModifyRGB(true);
    parent->setColor({255, 100, 0});
    parent->setOpacity(128);
    EXPECT_EQ(quads[0].bl.colors.r, 128);
    EXPECT_EQ(quads[0].bl.colors.g, 50);
    EXPECT_EQ(quads[0].bl.colors.b, 0);
    EXPECT_EQ(quads[0].bl.colors.a, 128);
    auto loose = sprite();
    // The sprite names the batch but has no atlas slot, so a colour change can only mark it dirty.
    // The batch is detached again before the test ends.
    loose->setBatchNode(batch.get());
    loose->setDirty(false);
    loose->setOpacity(10);
    EXPECT_TRUE(loose->isDirty());
    loose->setBatchNode(nullptr);
}

TEST_F(MultiTCSpriteTest, AtlasOperations) {
    // Capacity 4. Inserting past the current count writes the quad at the index asked for and
    // raises the count without shifting anything.
    auto atlas = CCTextureAtlastMultiTC::textureAtlasWithTexture(sheet_.get(), 4);
    ASSERT_TRUE(atlas);
    atlas->insertMultiTCQuad(markedQuad(1), 0);
    atlas->insertMultiTCQuad(markedQuad(2), 3);  // past the count: nothing moves
    EXPECT_EQ(atlas->totalQuads(), 2u);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[0].tl.vertices.x, 1);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[3].tl.vertices.x, 2);
    // Inserting at 0 with a count of 2 pushes the quad tagged 1 from slot 0 to slot 1, and the
    // count becomes 3.
    atlas->insertMultiTCQuad(markedQuad(3), 0);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[1].tl.vertices.x, 1);
    // Slot 2 is the last of the three counted quads, so removing it shifts nothing and leaves the
    // count at 2.
    atlas->removeQuadAtIndex(2);  // the last: nothing moves
    EXPECT_EQ(atlas->totalQuads(), 2u);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[1].tl.vertices.x, 1);
    atlas->insertMultiTCQuad(markedQuad(4), 2);
    atlas->insertMultiTCQuad(markedQuad(5), 3);
    // The two inserts above bring the count to the capacity of 4, so this insert leaves the atlas
    // unchanged.
    atlas->insertMultiTCQuad(markedQuad(6), 0);  // full: refused
    EXPECT_EQ(atlas->totalQuads(), 4u);
    // Removing two quads from slot 0 shifts the quads tagged 4 and 5 down into slots 0 and 1.
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[0].tl.vertices.x, 4);
    EXPECT_EQ(atlas->peekQuadsMultiTC()[1].tl.vertices.x, 5);
    // The dirty flag is cleared first so the checks show that neither removeAllQuads nor a resize
    // to the same capacity sets it.
    atlas->setDirty(false);
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->totalQuads(), 0u);
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_FALSE(atlas->isDirty());
}

TEST_F(MultiTCSpriteTest, AtlasGrowthKeepsTheQuads) {
    // The batch starts with room for 29. Adding the 30th sprite grows the atlas, and here it ends
    // at capacity 40 with all 30 quads kept.
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 29);
    std::vector<RefPtr<CCSpriteMultiTC>> sprites;
    for (int i = 0; i < 30; ++i) {
        sprites.push_back(sprite());
        sprites.back()->setPosition(i, 0);
        batch->addChild(sprites.back().get());
    }
    CCTextureAtlastMultiTC* atlas = batch->textureAtlasMultiTC();
    EXPECT_EQ(atlas->capacity(), 40u);
    EXPECT_EQ(atlas->totalQuads(), 30u);
    // Sprite i is centred at x = i and 16 wide, so its bottom-left u is (i - 8) / 512. The first
    // few values are negative, for example -8 / 512 for i = 0.
    for (int i = 0; i < 30; ++i) EXPECT_FLOAT_EQ(atlas->peekQuadsMultiTC()[i].bl.texCoords2.u, (i - 8) / 512.0f);

    // A grow that cannot be had answers false and leaves count, capacity and quads alone.
    EXPECT_FALSE(atlas->resizeCapacity(CCTextureAtlas::kMaxCapacity + 1));
    EXPECT_EQ(atlas->capacity(), 40u);
    EXPECT_EQ(atlas->totalQuads(), 30u);
    EXPECT_FLOAT_EQ(atlas->peekQuadsMultiTC()[29].bl.texCoords2.u, 21 / 512.0f);
}

TEST_F(MultiTCSpriteTest, AFullBatchRefusesTheSpriteAndKeepsItsQuads) {
    constexpr unsigned kMax = CCTextureAtlas::kMaxCapacity;
    // The batch starts at the maximum capacity, and one sprite more than fits is added. The extra
    // sprite gets no slot and no parent, and the children and quads stay at kMax.
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), kMax);
    std::vector<RefPtr<CCSpriteMultiTC>> sprites;
    for (unsigned i = 0; i <= kMax; ++i) {
        sprites.push_back(sprite());
        // Positions wrap every 512 units. For example, sprite 1 sits at x = 1, so its bottom-left
        // u is (1 - 8) / 512 = -7 / 512.
        sprites.back()->setPosition(double(i % 512), 0);
        batch->addChild(sprites.back().get());
    }
    CCTextureAtlastMultiTC* atlas = batch->textureAtlasMultiTC();
    EXPECT_EQ(atlas->capacity(), kMax);
    EXPECT_EQ(atlas->totalQuads(), kMax);
    EXPECT_EQ(batch->descendants().size(), size_t(kMax));
    EXPECT_EQ(sprites.back()->atlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(sprites.back()->parent(), nullptr);
    EXPECT_EQ(batch->children().size(), size_t(kMax));
    EXPECT_FLOAT_EQ(atlas->peekQuadsMultiTC()[1].bl.texCoords2.u, -7 / 512.0f);
    batch->visit();  // the refused sprite does not disturb drawing
}

TEST_F(MultiTCSpriteTest, RefusesPlainSprites) {
    auto batch = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 4);
    // A plain CCSprite is not added: the batch keeps no child and its atlas holds no quad.
    auto plain = CCSprite::spriteWithTexture(sheet_.get());
    batch->addChild(plain.get());
    EXPECT_EQ(batch->children().size(), 0u);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
}

// Two batches on one sheet: the left without a shading texture (white), the right shaded by a
// red ramp along x; reordering swaps atlas slots.
TEST_F(MultiTCSpriteTest, GoldenTwoTextures) {
    // Each batch starts with room for 2 and receives 3 sprites, so the first batch grows, here to
    // capacity 4.
    auto plain = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 2);
    auto shaded = CCSpriteBatchNodeMultiTC::batchNodeWithTexture(sheet_.get(), 2);
    auto ramp = redRamp();
    shaded->setSecondTexture(ramp.get());
    std::vector<RefPtr<CCSpriteMultiTC>> keep;
    for (int i = 0; i < 3; ++i) {
        auto a = sprite(), b = sprite();
        a->setPosition(8 + i * 12, 20 + i * 10);
        // The green channel steps 0, 80, 160, so each white-sheet sprite in the left batch gets a
        // different tint.
        a->setColor({255, uint8_t(80 * i), 255});
        b->setPosition(52 + i * 14, 20 + i * 10);
        b->setScale(1.5);
        b->setRotation(30 * i);
        // The left batch gets z 2, 1, 0, the reverse of the order in which the sprites are added,
        // while the right batch follows that order. This exercises the reordering of atlas slots.
        plain->addChild(a.get(), 2 - i);
        shaded->addChild(b.get(), i);
        keep.push_back(a);
        keep.push_back(b);
    }
    // The first sprite is moved after it has been added, so the golden image also covers a change
    // of transform inside the batch.
    keep[0]->setPosition(10, 22);
    plain->visit();
    shaded->visit();
    EXPECT_EQ(plain->textureAtlas()->capacity(), 4u);
    expectGolden("multitc_two_textures", flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight), kWidth,
                 kHeight);
}
