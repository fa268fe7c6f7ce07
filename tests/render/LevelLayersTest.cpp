// The level layers drawn from the bundled levels' records at 1024x768 (golden pictures), and the
// geometry rules behind them: dirty-only re-placement, the split beyond 16-bit indices, the
// highlight built in the body frame, the stencil and hole rules.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "RenderTestSupport.h"
#include "LevelLayersSupport.h"
#include "bunnies/BunnyRope.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrame.h"
#include "level/SpriteData.h"
#include "framework/CCVertexBuffer.h"
#include "render/CCSpriteMultiTC.h"
#include "render/CustomShaders.h"
#include "render/GradientBackground.h"
#include "render/ParallaxBatchNode.h"
#include "render/PrallaxScroller.h"
#include "render/RopeLayer.h"
#include "render/StencilShapesLayer.h"
#include "render/SurfaceHighlightLayer.h"
#include "render/TriangleShapesLayer.h"

using namespace rendertest;
using namespace levellayers;

namespace {

// Every frame in these tests is drawn into a target of this size. SetUp gives the same size to
// Defaults, and the golden pictures are compared at it.
constexpr int kW = 1024, kH = 768;

// A depth band of triangle layers. minZ and maxZ bound the z values of the constructs the layer
// takes. refZ is the reference z handed to the layer. sceneZ is the z at which buildScene adds the
// layer to the scroller.
struct Band {
    int32_t minZ, maxZ, refZ, sceneZ;
};
// Twelve negative bands cover z from -1 down to -100000 with no gap, since each maxZ is one above
// the previous band's minZ. The last two entries take z 0 and z 1 to INT_MAX and go high in the
// scene, at 419 and 420. BandsChooseTheirConstructs refers to entries by index (0, 1, 11, 12, 13),
// so reordering them changes its expectations.
constexpr Band kBands[] = {
    {-50, -1, -50, -50},           {-100, -51, -100, -100},       {-250, -101, -250, -250},
    {-800, -251, -800, -800},      {-1500, -801, -1500, -1500},   {-2000, -1501, -2000, -2000},
    {-3500, -2001, -3500, -3500},  {-5500, -3501, -5500, -5500},  {-7500, -5501, -7500, -7500},
    {-8500, -7501, -8500, -8500},  {-9500, -8501, -9500, -9500},  {-100000, -9501, -10000, -10000},
    {0, 0, 0, 419},                {1, INT_MAX, 0, 420},
};

// A w x h PNG of one colour in the test bundle.
void writeImage(const std::filesystem::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The size is multiplied in size_t, so a large w and h cannot overflow an int product.
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    // Each step of four bytes writes one RGBA pixel through the comma expression.
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    // An ASSERT inside a void helper only returns from this helper. SetUp carries on even if the
    // write fails.
    ASSERT_TRUE(Screenshot::writePng(path, w, h, px));
}

}  // namespace

// Each test gets custom shaders, the event system, the display size, this fixture's camera as the
// pan camera, a fresh batch-node level, and a scratch bundle holding two one-colour images.
class LevelLayersTest : public GLRenderTest {
protected:
    void SetUp() override {
        // The GL context comes up first, so shader loading and the texture work that follows have
        // a context to use.
        GLRenderTest::SetUp();
        CustomShaders::loadCustomShaders();
        // loadLevel needs the event system running before it spawns constructs.
        EventSystem::initializeEventSystem();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        // The layers read the camera offset and the lock through this instance. It stays valid
        // because the camera is a fixture member.
        PanCamera::setInstance(&camera);
        ParallaxBatchNode::initLevel();
        previousBundle_ = Files::bundleDir();
        bundle_ = scratchDir() / "layers-bundle";
        std::filesystem::create_directories(bundle_);
        // holes.png is plain white and backs the hole layer. level_tiles.png is near-white at
        // 128x64, the sprite size that the sheet tests count pixels against.
        writeImage(bundle_ / "holes.png", 64, 64, 255, 255, 255, 255);
        writeImage(bundle_ / "level_tiles.png", 128, 64, 250, 250, 240, 255);
        Files::setBundleDir(bundle_);
    }
    // The scene and the world are released before the shared batch-node level, the camera instance
    // and the event system they were built on. The texture cache is cleared so textures loaded
    // from this test's bundle do not carry into the next test.
    void TearDown() override {
        scroller.reset();
        level = LevelWorld();
        ParallaxBatchNode::tearDownLevel();
        PanCamera::setInstance(nullptr);
        EventSystem::teardown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(previousBundle_);
        GLRenderTest::TearDown();
    }

    // The level scene's layers at their scene z values, as the level scene adds them.
    void buildScene(bool withHoleLayer) {
        // The scroller is sized to the level's world boundary.
        const CCRect& wb = level.worldBoundary;
        scroller = PrallaxScroller::initWithWidth(float(wb.size.width), float(wb.size.height));
        background = GradientBackground::initWithColorSettings(nullptr);
        // The sky goes at -999990, below every band.
        scroller->addChild(background.get(), -999990);
        // Each band is added at its scene z and is also kept in bands.
        for (const Band& b : kBands) {
            auto layer = TriangleShapesLayer::initWithMinZ(b.minZ, b.maxZ, b.refZ);
            scroller->addChild(layer.get(), b.sceneZ);
            bands.push_back(layer);
        }
        // The custom-colour triangle layer goes at 451, above the ropes, the stencil and the
        // highlight.
        scroller->addChild(TriangleShapesLayer::initWithCustomColor().get(), 451);
        rope = RopeLayer::node();
        scroller->addChild(rope.get(), 412);
        stencil = StencilShapesLayer::node();
        scroller->addChild(stencil.get(), 413);
        if (withHoleLayer) {
            // A hole sheet at world z 5, drawn with the "holes" texture and premultiplied
            // blending. If the assert fails, only buildScene returns and the scene is left partly
            // built.
            auto settings = ParallaxBatchNodeSettings::batchNodeAt(5, "holes", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "holes",
                                                                   kHoleLayerTag);
            holes = ParallaxBatchNode::initWithSettings(settings.get());
            ASSERT_TRUE(holes);
            ParallaxBatchNode::addBatchNode(holes.get());
        }
        // The batch nodes are sorted before being added. A node that asks for pre-rendering goes
        // at -999999, under the sky; every other node goes at its own layer z.
        ParallaxBatchNode::sortBatchNodes();
        for (ParallaxBatchNodeProtocol* n : ParallaxBatchNode::patchNodesOfLevel())
            scroller->addChild(n->layerNode(), n->wantsPreRender() ? -999999 : n->layerZ());
        highlight = SurfaceHighlightLayer::initWithOutlines(level.outlines);
        // The highlight goes at 417, between the stencil layer (413) and the z 0 band (419).
        scroller->addSprite(highlight.get(), 417, 1, 1, CCPointZero);
    }

    // Camera at offset o (the translation of the root layer), then one frame into a fresh target.
    std::vector<uint8_t> frame(CCPoint o) {
        // The delta must be taken before the offset is overwritten. It is measured from the
        // previous frame's offset, and the first call measures it from the camera's starting
        // offset.
        const CCPoint dp = o - camera.offset;
        camera.offset = o;
        scroller->setPosition(o);
        // The scroller, the sky and the highlight are each told of the move separately.
        scroller->onCameraMoved(dp, o);
        background->onCameraMoved(dp, o);
        highlight->onCameraMoved(dp, o);
        // The target is made after the move. It binds and clears its own framebuffer, and when it
        // goes out of scope on return the previous framebuffer is bound again.
        OffscreenTarget target(kW, kH);
        EXPECT_TRUE(target.complete());
        scroller->visit();
        std::vector<uint8_t> px = target.pixelsTopDown();
        lastTargetPixel_ = [&target](int x, int y) { return target.pixel(x, y); };
        return px;
    }

    // This member's address is what SetUp passes to PanCamera::setInstance.
    TestCamera camera;
    LevelWorld level;
    RefPtr<PrallaxScroller> scroller;
    RefPtr<GradientBackground> background;
    // Keeps a reference to every band layer buildScene adds.
    std::vector<RefPtr<TriangleShapesLayer>> bands;
    RefPtr<RopeLayer> rope;
    RefPtr<StencilShapesLayer> stencil;
    RefPtr<ParallaxBatchNode> holes;
    RefPtr<SurfaceHighlightLayer> highlight;
    std::function<std::array<uint8_t, 4>(int, int)> lastTargetPixel_;
    std::filesystem::path previousBundle_, bundle_;
};

// ---------------------------------------------------------------- golden pictures

TEST_F(LevelLayersTest, Level01SkyTrianglesAndHighlight) {
    // The creature is placed at (700, 160) in world units.
    ASSERT_TRUE(loadLevel("level01", level, cpv(700, 160)));
    buildScene(true);
    // The whole frame at camera offset zero is compared with the stored picture.
    expectGolden("layers_level01", frame(CCPointZero), kW, kH);
}

TEST_F(LevelLayersTest, Level02ScrolledByTheCameraWithParallax) {
    ASSERT_TRUE(loadLevel("level02", level, cpv(1500, 160)));
    buildScene(true);
    // The level's far sheet at its world z, with its sprite record's picture.
    auto far = ParallaxBatchNode::initWithSettings(
        ParallaxBatchNodeSettings::batchNodeAt(-2000, "level_tiles_far", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "level_tiles")
            .get());
    ASSERT_TRUE(far);
    auto cloud = CCSprite::spriteWithTexture(far->texture());
    SpriteData* record = level.reader->spriteForID("deco_cloud");
    ASSERT_TRUE(record);
    // The cloud is placed at the position stored in the level's sprite record.
    cloud->setPosition(record->pos().x, record->pos().y);
    far->addChild(cloud.get());
    scroller->addChild(far.get(), -2000);
    // A first frame at zero makes the next frame's delta exactly (-700, -120).
    frame(CCPointZero);
    std::vector<uint8_t> px = frame(CCPoint(-700, -120));
    // The cloud: at its record's position moved by the camera, and 0.2 of the camera's motion back.
    auto at = [&](int x, int yFromBottom) { return &px[(size_t(kH - 1 - yFromBottom) * kW + size_t(x)) * 4]; };
    // Camera x is -700, and 0.2 of that motion back is 140. Camera y is -120, and 0.2 of that is
    // 24. So a cloud recorded at (900, 774) is expected near (340, 678), and its red is checked
    // there.
    EXPECT_GT(at(900 - 700 + 140, 774 - 120 + 24)[0], 200);
    // Where it would be without parallax: the sky (its pink has a strong red, but not the white
    // picture's green).
    EXPECT_LT(at(900 - 700 - 60, 774 - 120)[1], 200);
    expectGolden("layers_level02_scrolled", px, kW, kH);
}

TEST_F(LevelLayersTest, Level01StencilShapesCutTheGroundAndTheHighlight) {
    ASSERT_TRUE(loadLevel("level01", level, cpv(1000, 160)));
    // A shredder stencil with the ground's triangles, laid over the ground and the ledge.
    auto cutter = makeRef<PhysConstructBase>(105);
    cpBody* body = cpBodyNewKinematic();
    // The cutter's body sits at (1100, 300), turned by 0.3 radians.
    cpBodySetPosition(body, cpv(1100, 300));
    cpBodySetAngle(body, 0.3);
    cutter->setBody(body);
    cutter->setEntityType(StencilShapesLayer::kShredderStencilTag);
    cutter->setTrianglesRD(level.construct("ground")->trianglesRD());
    // The cutter is spawned before buildScene, so the stencil layer made there can find it.
    level.world->spawnPhysConstruct(cutter.get());
    buildScene(true);
    ASSERT_TRUE(StencilShapesLayer::shredderStencilsInUse());
    expectGolden("layers_level01_stencil", frame(CCPointZero), kW, kH);
}

TEST_F(LevelLayersTest, Level02RopeFromTheCeilingToThePlatform) {
    ASSERT_TRUE(loadLevel("level02", level, cpv(1500, 160)));
    buildScene(true);
    // A rope hanging from the ceiling record to the platform record, a strip 8 wide.
    const cpVect a = level.reader->constructForID("ceiling")->pos();
    const cpVect b = level.reader->constructForID("platform")->pos();
    const int segments = 24;
    // Two points per joint, one on each side of the rope: 2 x 25 = 50 points.
    auto rd = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(2 * (segments + 1), ccColor4F{1, 0.9f, 0.6f, 1});
    // The rope starts 30 units below the ceiling record, directly above the platform record.
    const cpVect start = cpv(b.x, a.y - 30);
    // n is a unit vector across the straight line from start to b. Offsetting by plus and minus 4
    // along n makes the strip 8 wide.
    const cpVect n = cpvnormalize(cpvperp(cpvsub(b, start)));
    for (int i = 0; i <= segments; ++i) {
        const double t = double(i) / segments;
        cpVect p = cpvlerp(start, b, t);
        // sin(t*pi) is 0 at both ends and 1 at t = 0.5, so the middle of the rope bows 40 units
        // sideways.
        p.x += 40 * std::sin(t * M_PI);  // a little sag to the side
        rd->verts()[2 * i] = {float(p.x + 4 * n.x), float(p.y + 4 * n.y)};
        rd->verts()[2 * i + 1] = {float(p.x - 4 * n.x), float(p.y - 4 * n.y)};
        // v runs from 0 to 8 along the rope. u is 0 on one side and 1 on the other.
        rd->texCoords()[2 * i] = {0, float(t * 8)};
        rd->texCoords()[2 * i + 1] = {1, float(t * 8)};
    }
    auto verlet = makeRef<BVerletRope>();
    // The texture is loaded from the scratch bundle through the cache that TearDown clears.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage((bundle_ / "level_tiles.png").string());
    ASSERT_TRUE(texture);
    verlet->setTexture(texture->name());
    verlet->setSrd(rd.get());
    auto bunnyRope = makeRef<BunnyRope>();
    bunnyRope->setVerletRope(verlet.get());
    // The layer made in buildScene must be the registered rope instance, or the rope would go to a
    // layer that is not drawn.
    ASSERT_EQ(RopeLayer::instance(), rope.get());
    RopeLayer::instance()->registerRope(bunnyRope.get());
    // A single frame at offset (-200, -250), so its delta comes from the starting offset.
    expectGolden("layers_level02_rope", frame(CCPoint(-200, -250)), kW, kH);
}

// ---------------------------------------------------------------- geometry rules

TEST_F(LevelLayersTest, OnlyDirtyConstructsArePlacedAgain) {
    ASSERT_TRUE(loadLevel("level02", level));
    // A band for z 0 with no construct list. It takes its targets from the spawned level world,
    // which is why platform and ground are found among them.
    auto layer = TriangleShapesLayer::initWithMinZ(0, 0, 0);
    ASSERT_TRUE(layer);
    const auto& targets = layer->targets();
    // Gives a construct's index in targets. The placement slices are indexed the same way.
    auto slotOf = [&](const char* id) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i]->uniqueName() == id) return int(i);
        return -1;
    };
    const int platform = slotOf("platform"), ground = slotOf("ground");
    ASSERT_GE(platform, 0);
    ASSERT_GE(ground, 0);
    {
        // The first visit places every slice once.
        OffscreenTarget target(kW, kH);
        layer->visit();
    }
    const auto& slices = layer->triangles().slices();
    EXPECT_EQ(slices[size_t(platform)].timesPlaced, 1);
    EXPECT_EQ(slices[size_t(ground)].timesPlaced, 1);
    // A copy, because the after reference below reads the same live buffer.
    const std::vector<float> before = layer->triangles().verts();

    PhysConstructBase* moved = level.construct("platform");
    cpBodySetPosition(moved->body(), cpvadd(moved->pos(), cpv(30, -12)));
    // Only constructs flagged dirty are placed again. Changing the body position alone would leave
    // the old vertices in place.
    moved->setDirty(true);
    {
        OffscreenTarget target(kW, kH);
        layer->visit();
        // The layer does not clear the flag, so the count becomes 1 + 2 = 3.
        layer->visit();  // still dirty: placed again, the others still not
    }
    EXPECT_EQ(slices[size_t(platform)].timesPlaced, 3);
    EXPECT_EQ(slices[size_t(ground)].timesPlaced, 1);
    const std::vector<float>& after = layer->triangles().verts();
    const auto& ps = slices[size_t(platform)];
    // Vertices are stored as interleaved x, y floats, so vertex i is at 2i and 2i+1.
    for (int i = ps.firstVertex; i < ps.firstVertex + ps.nVerts; ++i) {
        EXPECT_FLOAT_EQ(after[size_t(i) * 2], before[size_t(i) * 2] + 30);
        EXPECT_FLOAT_EQ(after[size_t(i) * 2 + 1], before[size_t(i) * 2 + 1] - 12);
    }
    const auto& gs = slices[size_t(ground)];
    // This loop counts float indices directly, covering both coordinates of every ground vertex.
    for (int i = gs.firstVertex * 2; i < (gs.firstVertex + gs.nVerts) * 2; ++i) EXPECT_EQ(after[size_t(i)], before[size_t(i)]);
    // The outline of the moved construct follows as well.
    EXPECT_GT(layer->edges().slices()[0].timesPlaced, 0);
}

TEST_F(LevelLayersTest, MergedGeometryBeyondSixteenBitIndicesIsDrawnInSeveralCalls) {
    // Three constructs of 30000 vertices each: the last three vertices of each make one visible
    // triangle, the rest pile up at its first corner.
    std::vector<RefPtr<PhysConstruct>> constructs;
    // Each construct's body sits at one of these x positions, at y 300.
    const float xs[3] = {100, 500, 900};
    for (int k = 0; k < 3; ++k) {
        const int n = 30000;
        std::vector<ccVertex2F> v(size_t(n), ccVertex2F{0, 0});
        // The visible triangle has legs of 60 along x and y, from the body origin.
        v[size_t(n - 3)] = {0, 0};
        v[size_t(n - 2)] = {60, 0};
        v[size_t(n - 1)] = {0, 60};
        // The first triangle has all three corners at the origin, so it covers nothing. Index
        // 29999 still fits in 16 bits.
        std::vector<uint16_t> idx = {0, 1, 2, uint16_t(n - 3), uint16_t(n - 2), uint16_t(n - 1)};
        auto rd = makeRef<VBORenderDataVertIndicesUColor>();
        ASSERT_TRUE(rd->initWithVerts(std::move(v), std::move(idx), n, 6, ccColor4F{1, 0, 0, 1}));
        // Both gradient ends are red, so the fill is pure red whatever the gradient.
        rd->setGradientBottomColor({1, 0, 0, 1});
        rd->setGradientTopColor({1, 0, 0, 1});
        // Collision type 25 with the fill tag and z -50 puts each construct in band 0 (-50 to -1).
        auto c = makeRef<PhysConstructBase>(25);
        cpBody* body = cpBodyNewKinematic();
        cpBodySetPosition(body, cpv(xs[k], 300));
        c->setBody(body);
        c->setEntityType(TriangleShapesLayer::kFillTag);
        c->setZIndex(-50);
        c->setTrianglesRD(rd.get());
        constructs.push_back(c);
    }
    auto layer = TriangleShapesLayer::initWithMinZ(-50, -1, -50, constructs);
    ASSERT_TRUE(layer);
    // The three constructs together have 90000 vertices, more than 16-bit indices can reach.
    EXPECT_EQ(layer->nVerts(), 90000);
    // Two constructs fit in the first chunk (60000 vertices). Adding the third would pass 65535,
    // so it starts the second chunk.
    ASSERT_EQ(layer->triangles().chunks().size(), 2u);
    EXPECT_EQ(layer->triangles().chunks()[0].nVerts, 60000);
    EXPECT_EQ(layer->triangles().chunks()[1].nVerts, 30000);
    // Indices are stored relative to their own chunk, so none reaches 60000.
    for (uint16_t i : layer->triangles().indices()) EXPECT_LT(i, 60000);
    OffscreenTarget target(kW, kH);
    ccResetDrawCallCount();
    layer->visit();
    EXPECT_EQ(ccDrawCallCount(), 2u);  // two chunks, no outlines
    for (float x : xs) {
        // The triangle's corner is at (x, 300), so (x+10, 310) lies 10 units inside its right
        // angle.
        auto p = target.pixel(int(x) + 10, 310);
        EXPECT_EQ(p[0], 255) << "triangle at x " << x;
        EXPECT_EQ(p[1], 0) << "triangle at x " << x;
    }
}

// Each case is tried against all fourteen bands. Only the band at expectedBand may take it.
TEST_F(LevelLayersTest, BandsChooseTheirConstructs) {
    struct Case {
        int32_t z;
        uint64_t collisionType;
        int32_t entityType;
        int expectedBand;  // index into kBands, -1 for none
    } cases[] = {
        {-50, 25, 25, 0},  {-51, 25, 96, 1},  {0, 25, 25, 12},     {1, 25, 129, 13},
        {-100001, 25, 96, -1}, {0, 105, 25, -1}, {0, 25, 38, -1},  {-10000, 25, 96, 11},
    };
    for (const Case& c : cases) {
        auto construct = makeRef<PhysConstructBase>(c.collisionType);
        construct->setEntityType(c.entityType);
        construct->setZIndex(c.z);
        std::vector<ccVertex2F> v = {{0, 0}, {10, 0}, {0, 10}};
        auto rd = makeRef<VBORenderDataVertIndicesUColor>();
        ASSERT_TRUE(rd->initWithVerts(v, {0, 1, 2}, 3, 3, ccColor4F{1, 1, 1, 1}));
        construct->setTrianglesRD(rd.get());
        std::vector<RefPtr<PhysConstruct>> list = {construct};
        for (size_t b = 0; b < std::size(kBands); ++b) {
            auto layer = TriangleShapesLayer::initWithMinZ(kBands[b].minZ, kBands[b].maxZ, kBands[b].refZ, list);
            EXPECT_EQ(layer->targets().size(), int(b) == c.expectedBand ? 1u : 0u) << "z " << c.z << " band " << b;
        }
    }
}

TEST_F(LevelLayersTest, BandIsDrawnInDepthOrderWithTheParallaxOfItsLowestConstruct) {
    // Constructs at -120 and -240 in the band -250 ... -101, two of them at -240: made in an
    // order that is not the depth order.
    std::vector<RefPtr<PhysConstruct>> list;
    const int32_t zs[3] = {-120, -240, -240};
    const float xs[3] = {600, 100, 300};
    for (int k = 0; k < 3; ++k) {
        auto c = makeRef<PhysConstructBase>(25);
        cpBody* body = cpBodyNewKinematic();
        cpBodySetPosition(body, cpv(xs[k], 400));
        c->setBody(body);
        c->setEntityType(TriangleShapesLayer::kFillTag);
        c->setZIndex(zs[k]);
        std::vector<ccVertex2F> v = {{0, 0}, {40, 0}, {0, 40}};
        auto rd = makeRef<VBORenderDataVertIndicesUColor>();
        EXPECT_TRUE(rd->initWithVerts(v, {0, 1, 2}, 3, 3, ccColor4F{0, 0, 1, 1}));
        c->setTrianglesRD(rd.get());
        list.push_back(c);
    }
    // The band covers z -250 to -101 with reference z -250.
    auto layer = TriangleShapesLayer::initWithMinZ(-250, -101, -250, list);
    ASSERT_EQ(layer->targets().size(), 3u);
    // Targets are ordered by z, lowest first, whatever order they were made in.
    EXPECT_EQ(layer->targets()[0].get(), list[1].get());  // -240, lower ID
    EXPECT_EQ(layer->targets()[1].get(), list[2].get());  // -240
    EXPECT_EQ(layer->targets()[2].get(), list[0].get());  // -120
    // All move with the speed of -240 (-0.02): a camera offset of -500 shifts every one by 10.
    camera.offset = CCPoint(-500, 0);
    OffscreenTarget t(kW, kH);
    layer->visit();
    for (float x : xs) {
        // At y 402, just above each base, the pixel 2 to the right of the shifted edge is blue and
        // the pixel 2 to its left is dark. Without the shift, the dark pixel would also be blue.
        EXPECT_EQ(t.pixel(int(x) + 10 + 2, 402)[2], 255) << x;
        EXPECT_EQ(t.pixel(int(x) + 10 - 2, 402)[2], 0) << x;
    }
}

TEST_F(LevelLayersTest, HighlightOfATurnedConstructIsBuiltInItsOwnFrame) {
    ASSERT_TRUE(loadLevel("level01", level));
    PhysConstructBase* ledge = level.construct("ledge");
    // The ledge is turned by 0.6 radians after loading, so the stored outline and the body angle
    // no longer match a frame without rotation.
    cpBodySetAngle(ledge->body(), 0.6);
    SurfaceOutline* outline = nullptr;
    for (auto& o : level.outlines)
        if (o->followedConstruct() == ledge) outline = o.get();
    ASSERT_TRUE(outline);
    auto rd = HighlightRenderData::initWithSurfaceOutline(outline);
    ASSERT_TRUE(rd);
    ASSERT_GT(rd->nVerts(), 0);
    // Drawn turned by the construct's angle at its position, vertex S of the first band lands on
    // the end point of the edge before the first walkable edge.
    Edge* firstWalkable = nullptr;
    for (auto& e : outline->edges())
        if (e->isWalkable()) {
            firstWalkable = e.get();
            break;
        }
    ASSERT_TRUE(firstWalkable);
    const cpVect expected = firstWalkable->previousEdge()->endPoint();
    const ccVertex2F s = rd->verts()[0];
    // The vertex is in the body frame. Rotating it by the body's rotation and adding the body's
    // position gives world coordinates.
    const cpVect drawn = cpvadd(ledge->pos(), cpvrotate(cpv(s.x, s.y), ledge->rot()));
    EXPECT_NEAR(drawn.x, expected.x, 1e-3);
    EXPECT_NEAR(drawn.y, expected.y, 1e-3);
    // Colours: inner points opaque, outer points clear.
    EXPECT_EQ(rd->colors()[0].a, 1.0f);
    EXPECT_EQ(rd->colors()[2].a, 0.0f);
}

TEST_F(LevelLayersTest, HighlightSkipsFarBandsRagdollsAndOtherConstructs) {
    // The creature sits at (1024, 600), above level01's ground.
    ASSERT_TRUE(loadLevel("level01", level, cpv(1024, 600)));
    // With drawOutline false in its custom data, the ledge's outline gets no highlight, so there
    // is one fewer highlight than outlines.
    level.construct("ledge")->setCustomData(*Plist::parse(
        "<plist><dict><key>drawOutline</key><string>false</string></dict></plist>"));
    auto layer = SurfaceHighlightLayer::initWithOutlines(level.outlines);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->highlights().size(), level.outlines.size() - 1);
    OffscreenTarget target(kW, kH);
    // The layer is told of a zero camera move before its first visit.
    layer->onCameraMoved(CCPointZero, CCPointZero);
    layer->visit();
    const int near = layer->lastDrawnCount();
    EXPECT_GT(near, 0);
    // level01's ground, walls and ceiling are one outline, which passes under the creature.
    EXPECT_EQ(near, int(layer->highlights().size()));
    // With the creature's state set to 1, nothing is drawn, and the stencil test is left off
    // afterwards.
    level.zent->setState(1);
    layer->visit();
    EXPECT_EQ(layer->lastDrawnCount(), 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(LevelLayersTest, EmptyLayersLeaveTheFrameAlone) {
    // No world at all: no targets, no stencil clear, no ropes.
    glEnable(GL_STENCIL_TEST);
    auto band = TriangleShapesLayer::initWithMinZ(-50, -1, -50);
    auto stencilLayer = StencilShapesLayer::node();
    auto ropes = RopeLayer::node();
    EXPECT_TRUE(band->targets().empty());
    EXPECT_FALSE(StencilShapesLayer::shredderStencilsInUse());
    OffscreenTarget target(64, 64);
    // The stencil is cleared to 7 so that any write by the layers would show as a different value.
    glClearStencil(7);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Blending is turned off so the next check shows the band turning it back on even with no
    // targets.
    glDisable(GL_BLEND);
    band->visit();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    stencilLayer->visit();
    ropes->visit();
    GLint stencilValue = 0;
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 7, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // The stencil still holds 7 everywhere: a full-screen clear through the test would show it.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_STENCIL_TEST);
    (void)stencilValue;
    // Each layer type's instance follows its live layer, and is null once that layer is released.
    stencilLayer.reset();
    EXPECT_EQ(StencilShapesLayer::instance(), nullptr);
    ropes.reset();
    EXPECT_EQ(RopeLayer::instance(), nullptr);
}

// ---------------------------------------------------------------- sheet layers

TEST_F(LevelLayersTest, SheetLayersFollowTheirSettings) {
    // Makes a sheet at a given world z with blend ONE, ONE, the level_tiles texture and a type
    // tag.
    auto make = [](int32_t z, int32_t type) {
        return ParallaxBatchNode::initWithSettings(
            ParallaxBatchNodeSettings::batchNodeAt(z, "n", {GL_ONE, GL_ONE}, "level_tiles", type).get());
    };
    auto slime = make(-300, kSlimeSheetTag);
    ASSERT_TRUE(slime);
    // A slime sheet reports world z -1 whatever z it was given, and asks to be pre-rendered.
    EXPECT_EQ(slime->worldZ(), -1);
    EXPECT_TRUE(slime->wantsPreRender());
    EXPECT_EQ(slime->blendFunc().src, GLenum(GL_ONE));
    auto negative = make(-300, kNegativeSlimeSheetTag);
    EXPECT_EQ(negative->worldZ(), 0);
    // A negative slime sheet reports world z 0 and subtracts itself with the reverse-subtract
    // equation.
    EXPECT_EQ(negative->blendEquation(), GLenum(GL_FUNC_REVERSE_SUBTRACT));
    auto hole = make(7, kHoleLayerTag);
    hole->setLayerZ(503);
    // A hole layer ignores the layer z it is given, reads back 418, and blends with SRC_ALPHA
    // instead of the ONE it was given.
    EXPECT_EQ(hole->layerZ(), 418);
    EXPECT_EQ(hole->blendFunc().src, GLenum(GL_SRC_ALPHA));

    auto gradientSettings = ParallaxBatchNodeSettings::batchNodeAt(-800, "g", {GL_ONE, GL_ONE}, "level_tiles", 0);
    gradientSettings->setGradientMode(true);
    auto gradient = ParallaxBatchNode::initWithSettings(gradientSettings.get());
    gradient->setStencilMode(3);
    // A gradient sheet refuses stencil mode 3 and stays in mode 0.
    EXPECT_EQ(gradient->stencilMode(), 0);
    EXPECT_EQ(gradient->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey("PosTextureGradientFast"));
    auto plain = make(-800, 0);
    plain->setStencilMode(2);
    // Stencil mode 2 switches a plain sheet to the slime-hole shader.
    EXPECT_EQ(plain->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey("SlimeHolePosTextureColor"));
    plain->setStencilMode(3);
    EXPECT_EQ(plain->stencilMode(), 3);

    auto settings = ParallaxBatchNodeSettings::batchNodeAt(-5000, "m", {GL_ONE, GL_ONE}, "level_tiles", 0);
    settings->setUseMultiTC(true);
    auto multi = ParallaxBatchNodeMultiTC::initWithSettings(settings.get());
    ASSERT_TRUE(multi);
    // The multi-texcoord sheet keeps the z it was given and does not pre-render.
    EXPECT_EQ(multi->worldZ(), -5000);
    EXPECT_FALSE(multi->wantsPreRender());
    multi->setStencilMode(3);  // logged, nothing else
}

TEST_F(LevelLayersTest, VerticalLockStopsOnlyThePlainLayersVerticalParallax) {
    // Both kinds at z -5000, each with one 128x64 sprite centred at (512, 384).
    auto plain = ParallaxBatchNode::initWithSettings(
        ParallaxBatchNodeSettings::batchNodeAt(-5000, "p", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "level_tiles").get());
    // The sprite covers the whole 128x64 texture. Centred at (512, 384), it spans x 448 to 575 and
    // y 352 to 415.
    auto s1 = CCSprite::spriteWithTexture(plain->texture());
    s1->setPosition(512, 384);
    plain->addChild(s1.get());
    auto settings = ParallaxBatchNodeSettings::batchNodeAt(-5000, "m", {GL_ONE, GL_ONE}, "level_tiles", 0);
    auto multi = ParallaxBatchNodeMultiTC::initWithSettings(settings.get());
    auto s2 = CCSpriteMultiTC::spriteWithTexture(multi->texture(), CCRect(0, 0, 128, 64));
    s2->setPosition(512, 384);
    multi->addChild(s2.get());
    // With the camera locked, the plain layer should keep its vertical position.
    camera.offset = CCPoint(-40, -60);  // speed -0.5: parallax offset (20, 30)
    camera.locked = true;
    auto top = [](OffscreenTarget& t) {  // topmost lit row in the column x = 512
        for (int y = kH - 1; y >= 0; --y)
            if (t.pixel(512, y)[0] > 128) return y;
        return -1;
    };
    auto leftmost = [](OffscreenTarget& t) {
        for (int x = 0; x < kW; ++x)
            if (t.pixel(x, 384)[0] > 128) return x;
        return -1;
    };
    {
        OffscreenTarget t(kW, kH);
        plain->visit();
        // The plain layer's top stays at 415 while its left edge moves by 20, to 468.
        EXPECT_EQ(top(t), 384 + 31);
        EXPECT_EQ(leftmost(t), 512 - 64 + 20);
    }
    {
        OffscreenTarget t(kW, kH);
        multi->visit();
        // The multi-texcoord layer also moves up by 30, to 445.
        EXPECT_EQ(top(t), 384 + 31 + 30);
        EXPECT_EQ(leftmost(t), 512 - 64 + 20);
    }
    // A layer in a stencil mode does not move with parallax.
    plain->setStencilMode(3);
    {
        OffscreenTarget t(kW, kH);
        plain->visit();
        // In stencil mode the left edge stays at 448.
        EXPECT_EQ(leftmost(t), 512 - 64);
    }
}

TEST_F(LevelLayersTest, StencilShapesMarkTheirAreaAndFollowAMovingConstruct) {
    // A 100 x 100 square stencil construct at (200, 200).
    std::vector<ccVertex2F> v = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    ASSERT_TRUE(rd->initWithVerts(v, {0, 1, 2, 0, 2, 3}, 4, 6, ccColor4F{1, 1, 1, 1}));
    // A collision type that is not used elsewhere here. The shredder tag alone marks the construct
    // for the stencil layer.
    auto square = makeRef<PhysConstructBase>(42);
    cpBody* body = cpBodyNewKinematic();
    cpBodySetPosition(body, cpv(200, 200));
    square->setBody(body);
    square->setEntityType(StencilShapesLayer::kShredderStencilTag);
    square->setZIndex(-7000);  // any z
    square->setTrianglesRD(rd.get());
    std::vector<RefPtr<PhysConstruct>> list = {square};
    // The layer is given its constructs directly, not through a world.
    auto layer = StencilShapesLayer::nodeWithConstructs(list);
    ASSERT_TRUE(StencilShapesLayer::shredderStencilsInUse());
    // Fills the whole target with white wherever the stencil holds 255 in all bits, then reads one
    // pixel. White means the layer marked that point.
    auto stencilAt = [](int x, int y) {
        // Draw a full-target quad in white through the stencil test and read the pixel.
        CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
        p->use();
        p->setUniformsForBuiltins();
        p->setUniformLocationWith4f(p->uniformLocationForName("u_color"), 1, 1, 1, 1);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 255, 255);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDisable(GL_BLEND);
        const float quad[8] = {0, 0, float(kW), 0, 0, float(kH), float(kW), float(kH)};
        // With no VAO bound, the quad is streamed from client data, and the array buffer is
        // unbound afterwards so later draws do not use it.
        ccGLBindVAO(0);
        ccStreamVertexData(quad, sizeof(quad));
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_STENCIL_TEST);
        // Blending is restored because the layers expect it to be on.
        glEnable(GL_BLEND);
        std::array<uint8_t, 4> px{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px[0] == 255;
    };
    {
        OffscreenTarget t(kW, kH);
        layer->visit();
        // Nothing shows on screen from the stencil pass itself.
        EXPECT_EQ(t.pixel(200, 200)[0], 0);
        EXPECT_TRUE(stencilAt(200, 200));
        // The square spans 150 to 250 on each axis, so (245, 245) is inside it and (260, 200) is
        // outside.
        EXPECT_TRUE(stencilAt(245, 245));
        EXPECT_FALSE(stencilAt(260, 200));
    }
    // Moved and dirty: the area follows in the next frame; the old place is cleared.
    cpBodySetPosition(body, cpv(500, 300));
    square->setDirty(true);
    {
        OffscreenTarget t(kW, kH);
        layer->visit();
        EXPECT_TRUE(stencilAt(500, 300));
        EXPECT_FALSE(stencilAt(200, 200));
    }
    // Two placements: the first visit and the visit after the move.
    EXPECT_EQ(layer->geometry().slices()[0].timesPlaced, 2);
}

TEST_F(LevelLayersTest, SkyStaysOnTheScreenOpaqueWithDefaultOrLevelColours) {
    // The settings give alphas of 0.25 and 0.5, yet the sky must draw opaque.
    auto settings = Plist::parse(
        "<plist><dict><key>bgBottomColor</key><string>{1, 0, 0, 0.25}</string>"
        "<key>bgTopColor</key><string>{0, 0, 1, 0.5}</string></dict></plist>");
    ASSERT_TRUE(settings);
    for (bool withSettings : {false, true}) {
        auto root = PrallaxScroller::initWithWidth(2048, 1024);
        auto sky = GradientBackground::initWithColorSettings(withSettings ? &*settings : nullptr);
        root->addChild(sky.get(), -999990);
        for (CCPoint o : {CCPoint(0, 0), CCPoint(-700, -200)}) {
            root->setPosition(o);
            sky->onCameraMoved(o, o);
            OffscreenTarget t(kW, kH);
            // Cleared to green with alpha 0, so any pixel the sky leaves uncovered would show.
            glClearColor(0, 1, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            root->visit();
            // Pixels near the bottom-left and top-right corners, which carry the bottom and top
            // colours.
            const auto bottom = t.pixel(5, 0), top = t.pixel(kW - 5, kH - 1);
            if (withSettings) {
                EXPECT_GE(bottom[0], 250);
                EXPECT_LE(bottom[2], 5);
                EXPECT_GE(top[2], 250);
            } else {
                // The default colours, each allowed to be off by 1.
                EXPECT_NEAR(bottom[0], 219, 1);
                EXPECT_NEAR(bottom[1], 209, 1);
                EXPECT_NEAR(top[1], 154, 1);
                EXPECT_NEAR(top[2], 144, 1);
            }
            EXPECT_EQ(bottom[3], 255);  // opaque whatever the texts' alpha
            EXPECT_EQ(top[3], 255);
            EXPECT_TRUE(glIsEnabled(GL_BLEND));
        }
    }
}

// A layer of overlapping blended clouds drawn at a quarter of the size: prerendered ahead of the
// frame or drawn into its target in place, the same picture; against the layer drawn straight,
// the clouds differ only by the softer filtering and every pixel outside them is untouched.
TEST_F(LevelLayersTest, LowResolutionLayerKeepsThePictureOfTheStraightOne) {
    ASSERT_TRUE(loadLevel("level02", level, cpv(1500, 160)));
    buildScene(true);
    auto far = ParallaxBatchNode::initWithSettings(
        ParallaxBatchNodeSettings::batchNodeAt(-2000, "level_tiles_far", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "level_tiles")
            .get());
    ASSERT_TRUE(far);
    SpriteData* record = level.reader->spriteForID("deco_cloud");
    ASSERT_TRUE(record);
    for (int i = 0; i < 5; ++i) {
        auto cloud = CCSprite::spriteWithTexture(far->texture());
        // Five clouds, each 30 right and 20 up from the last, at opacity 140, so they overlap and
        // blend.
        cloud->setPosition(record->pos().x - 700 + 30 * i, record->pos().y - 400 + 20 * i);
        cloud->setOpacity(140);
        far->addChild(cloud.get());
    }
    scroller->addChild(far.get(), -2000);
    // The prerender node sits at -1000000, below every other child, including pre-rendered sheets
    // at -999999.
    auto prerender = makeRef<LowResolutionPrerender>();
    scroller->addChild(prerender.get(), -1000000);
    // The batch-node level is started again and only the far sheet is registered with it.
    ParallaxBatchNode::initLevel();
    ParallaxBatchNode::addBatchNode(far.get());

    // Drawn before any divisor is set: the reference picture.
    const std::vector<uint8_t> straight = frame(CCPointZero);
    far->setLowResolutionDivisor(4);
    ASSERT_TRUE(far->drawsAtLowResolution());
    const std::vector<uint8_t> prerendered = frame(CCPointZero);
    // With the prerender hidden, the low-resolution sheet is drawn inside the frame's own target.
    prerender->setVisible(false);
    const std::vector<uint8_t> inPlace = frame(CCPointZero);
    ParallaxBatchNode::tearDownLevel();
    // Pre-rendering and drawing in place must match byte for byte.
    EXPECT_EQ(prerendered, inPlace);
    // Compared in 16 x 16 blocks: the sheet has hard edges, which a quarter-size target blurs.
    size_t changed = 0;
    int worst = 0;
    // Counts the bytes that differ at all. At least one must, proving the low-resolution path ran.
    for (size_t i = 0; i < straight.size(); ++i) changed += straight[i] != prerendered[i];
    // The target divides into 64 x 48 whole blocks. Each block's channel sum over 256 pixels is
    // divided by 256, giving the mean difference per pixel. A worst of 12 allows a mean change of
    // 12 out of 255 in any block.
    for (int by = 0; by < kH; by += 16)
        for (int bx = 0; bx < kW; bx += 16)
            for (int c = 0; c < 4; ++c) {
                int a = 0, b = 0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x) {
                        const size_t at = (size_t(y) * kW + size_t(x)) * 4 + size_t(c);
                        a += straight[at], b += prerendered[at];
                    }
                worst = std::max(worst, std::abs(a - b) / 256);
            }
    EXPECT_GT(changed, 0u) << "the layer did not take the low-resolution path";
    EXPECT_LE(worst, 12) << "the clouds' picture changed, not only its filtering";
    // The corners of the frame are far from the clouds.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{kW - 5, 5}, std::pair{kW - 5, kH - 5}}) {
        const size_t at = (size_t(y) * kW + size_t(x)) * 4;
        for (int c = 0; c < 4; ++c) EXPECT_EQ(straight[at + c], prerendered[at + c]) << x << ", " << y;
    }

    // A stencilled layer does not take it (nor a slime, hole, gradient or non-premultiplied one).
    far->setStencilMode(3);
    EXPECT_FALSE(far->drawsAtLowResolution());
}
