// Polygon sprites: the plain sprites the game makes through them, the polygon cache, and the
// polygon atlas and batch drawing.
#include "RenderTestSupport.h"
#include "framework/CCSpriteFrameCache.h"
#include "render/CCPolySprite.h"

using namespace rendertest;

namespace {
// Builds the path of a test fixture from the compile-time ZENT_SOURCE_DIR root, so the tests find
// their files wherever they are run from.
std::string fixture(const std::string& name) { return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/" + name; }
}  // namespace

class PolySpriteTest : public GLRenderTest {
protected:
    void SetUp() override {
        // The base setup comes first, then the sheet's frames go into the shared frame cache so
        // that names such as "red.png" resolve in every test.
        GLRenderTest::SetUp();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(fixture("test_sheet.plist"));
    }
    void TearDown() override {
        // Both shared caches are emptied so that no frames or textures carry over into the next
        // test; the base teardown runs last.
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        GLRenderTest::TearDown();
    }
};

TEST_F(PolySpriteTest, FactoriesGivePlainSpritesAndTheCacheKeepsOnePolygonPerID) {
    auto s = CCPolySprite::spriteWithSpriteFrameName("red.png", "slime_ball");
    ASSERT_TRUE(s);
    // typeid on the dereferenced pointer compares the dynamic type, so this checks that the
    // factory returns a plain CCSprite and not a CCPolySprite.
    EXPECT_EQ(typeid(*s), typeid(CCSprite));
    s->setPosition(20, 20);
    s->setScale(2);
    s->visit();
    const auto px = readRect(20, 20, 1, 1);
    // The sprite is scaled by 2 and placed at (20, 20), so the pixel read there lies inside it and
    // should be strongly red.
    EXPECT_GT(px[0], 200);  // drawn like any sprite
    EXPECT_FALSE(CCPolySprite::spriteWithName("missing.png"));

    PolySpriteCache* cache = PolySpriteCache::instance();
    const size_t before = cache->size();
    cache->preloadPolyShapesOfSheet("test_sheet");
    // Preloading the sheet adds no entries to the polygon cache.
    EXPECT_EQ(cache->size(), before);
    // The first lookup of an ID builds its polygon from the rectangle: 6 vertices for the 8×4
    // rect, with vertex 5 at the far corner (8, 4).
    const ccV2F_C4B_T2F_Poly* a = cache->polyForID("poly-test-a", CCRect(0, 0, 8, 4));
    ASSERT_EQ(a->count, 6u);
    EXPECT_EQ(a->verts[5].vertices.x, 8);
    EXPECT_EQ(a->verts[5].vertices.y, 4);
    // A second lookup of the same ID returns the cached polygon and ignores the new 30×30
    // rectangle, so the cache grows by exactly one entry.
    EXPECT_EQ(cache->polyForID("poly-test-a", CCRect(0, 0, 30, 30)), a);
    EXPECT_EQ(cache->size(), before + 1);
}

TEST_F(PolySpriteTest, BatchDrawsPolygonsInOneCall) {
    CCTexture2D* sheet = CCTextureCache::sharedTextureCache()->addImage(fixture("test_sheet.png"));
    // The batch starts with room for only 1 polygon, and the capacity check below shows that it
    // grows to hold all three.
    auto batch = CCPolySpriteBatchNode::batchNodeWithTexture(sheet, 1);
    ASSERT_TRUE(batch);
    std::vector<RefPtr<CCPolySprite>> keep;
    for (int i = 0; i < 3; ++i) {
        auto p = makeRef<CCPolySprite>();
        CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("red.png");
        ASSERT_TRUE(p->initWithSpriteFrame(frame, "poly-red"));
        // A CCPolySprite refuses texture-and-rect initialisation; it must be made from a frame and
        // a polygon ID.
        EXPECT_FALSE(p->initWithTexture(sheet, CCRect(0, 0, 8, 8), false));
        p->setPosition(16 + i * 24, 32);
        p->setScale(2);
        batch->addChild(p.get());
        keep.push_back(p);
    }
    CCPolyTextureAtlas* atlas = batch->polyAtlas();
    EXPECT_EQ(atlas->totalPolys(), 3u);
    EXPECT_GE(atlas->polyCapacity(), 3u);
    // Three polygons of 6 vertices each give 3 × 6 = 18 vertices.
    EXPECT_EQ(atlas->totalVerts(), 18u);
    EXPECT_NE(atlas->description().find("| totalVerts =  18>"), std::string::npos);

    ccResetDrawCallCount();
    batch->visit();
    // All three sprites are drawn by one draw call.
    EXPECT_EQ(ccDrawCallCount(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_GT(readRect(16 + i * 24, 32, 1, 1)[0], 200) << i;
    // The sprites sit at x = 16, 40 and 64, so x = 28 lies between the first two and shows the
    // background value of 64.
    EXPECT_EQ(readRect(28, 32, 1, 1)[0], 64);  // background between them

    // Removing one moves the later ones down; hiding one puts its polygon at the origin.
    batch->removeChild(keep[0].get());
    EXPECT_EQ(atlas->totalPolys(), 2u);
    // Removing the first sprite shifts the later ones down one slot in the atlas, so the old index
    // 1 becomes 0.
    EXPECT_EQ(keep[1]->atlasIndex(), 0u);
    keep[2]->setVisible(false);
    // updateTransform is called so that the hidden state is written into the sprite's polygon
    // before the vertex is checked.
    keep[2]->updateTransform();
    EXPECT_EQ(keep[2]->polygon().verts[3].vertices.x, 0);
}
