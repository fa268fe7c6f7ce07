#pragma once
// The slime drawing pipeline of a level scene, built by hand at a small screen size: a striped
// backdrop, the slime sheet holding free balls (fired from the level's pool of balls, drawn with
// the bundle's ball sprite), slime areas with their fills
// and outlines, slime stencil polygons, and the slime layers at the level scene's z values. One
// frame is drawn into an offscreen target with a stencil buffer. Golden pictures live in
// tests/slime/golden/.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/PrePassSlimeStencilLayer.h"
#include "effects/SlimeAreaConstruct.h"
#include "effects/SlimeAreaLayer.h"
#include "effects/SlimeAreaStencilLayer.h"
#include "effects/SlimeBall.h"
#include "effects/SlimeCache.h"
#include "effects/SlimeLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "level/Edge.h"
#include "level/SurfaceOutline.h"
#include "level/TextureStore.h"
#include "physics/PhysConstructBase.h"
#include "render/CustomShaders.h"
#include "render/LevelLayersSupport.h"
#include "render/ParallaxBatchNode.h"
#include "render/PrallaxScroller.h"
#include "render/RenderTestSupport.h"
#include "render/VBORenderData.h"
#include "support/GoldenImage.h"
#include "support/ContentBundle.h"

namespace slimetest {

constexpr int kW = 320, kH = 240;

inline std::filesystem::path goldenPath(const std::string& name) {
    return std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "slime" / "golden" / (name + ".png");
}

// Vertical stripes of four colours, cleared with the scissor so that no program is involved.
class Backdrop : public CCNode {
public:
    void draw() override {
        static const float kColors[4][3] = {{0.2f, 0.25f, 0.3f}, {0.6f, 0.55f, 0.4f}, {0.1f, 0.1f, 0.12f}, {0.8f, 0.8f, 0.85f}};
        glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < 4; ++i) {
            glScissor(i * kW / 4, 0, kW / 4, kH);
            glClearColor(kColors[i][0], kColors[i][1], kColors[i][2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
};

// Local polygon (counter-clockwise) as triangles of a fan.
inline RefPtr<VBORenderDataVertIndicesUColor> fanTriangles(const std::vector<cpVect>& poly) {
    std::vector<ccVertex2F> verts;
    for (cpVect p : poly) verts.push_back({float(p.x), float(p.y)});
    std::vector<uint16_t> indices;
    for (size_t i = 1; i + 1 < poly.size(); ++i) indices.insert(indices.end(), {0, uint16_t(i), uint16_t(i + 1)});
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    const int nv = int(verts.size()), ni = int(indices.size());
    EXPECT_TRUE(rd->initWithVerts(std::move(verts), std::move(indices), nv, ni, ccColor4F{1, 1, 1, 1}));
    return rd;
}

// The closed outline of a counter-clockwise local polygon, outward normals, followed construct c.
inline RefPtr<SurfaceOutline> outlineOf(const std::vector<cpVect>& poly, PhysConstruct* c, const std::string& name) {
    std::vector<RefPtr<Edge>> edges;
    for (size_t i = 0; i < poly.size(); ++i) {
        const cpVect a = poly[i], b = poly[(i + 1) % poly.size()];
        const cpVect d = cpvnormalize(cpvsub(b, a));
        edges.push_back(Edge::edgeFrom(a, b, cpv(d.y, -d.x), 25));
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        edges[i]->setNextEdge(edges[(i + 1) % edges.size()].get());
        edges[i]->setPreviousEdge(edges[(i + edges.size() - 1) % edges.size()].get());
    }
    return SurfaceOutline::initWithEdges(std::move(edges), {}, name, c, false);
}

inline std::vector<cpVect> rect(double w, double h) { return {cpv(0, 0), cpv(w, 0), cpv(w, h), cpv(0, h)}; }

class SlimePipelineTest : public rendertest::GLRenderTest {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        rendertest::GLRenderTest::SetUp();
        CustomShaders::loadCustomShaders();
        EventSystem::initializeEventSystem();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        PanCamera::setInstance(&camera);
        ParallaxBatchNode::initLevel();
        previousBundle_ = Files::bundleDir();
        bundle_ = rendertest::scratchDir() / "slime-bundle";
        std::filesystem::create_directories(bundle_);
        for (const char* pattern : {"limatile256.png", "limatile256_cw.png", "slime.png", "slime.plist"})
            std::filesystem::copy_file(levellayers::contentDir() / pattern, bundle_ / pattern,
                                       std::filesystem::copy_options::overwrite_existing);
        Files::setBundleDir(bundle_);
        // Textures load in the format the game's start-up makes the default (16-bit), whatever an
        // earlier test of the program left.
        previousFormat_ = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(TextureStore::kPixelFormatRGBA4444);
        store = makeRef<TextureStore>();
        TextureStore::setInstance(store.get());
        world = makeRef<GameRunner>();
        SlimeBall::initializeLevel();
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("slime.plist");
        previousColor_ = SlimeLayer::currentSlimeColor();
        SlimeLayer::setSlimeColor(SlimeLayer::defaultSlimeColor());
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        SlimeLayer::setSlimeColor(previousColor_);
        scroller.reset();
        cache.reset();
        slimeLayer.reset();
        areaLayer.reset();
        stencilLayer.reset();
        prePass.reset();
        sheet.reset();
        areas.clear();
        constructs.clear();
        world.reset();
        TextureStore::setInstance(nullptr);
        store.reset();
        ParallaxBatchNode::tearDownLevel();
        PanCamera::setInstance(nullptr);
        EventSystem::teardown();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile("slime.plist");
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(previousBundle_);
        CCTexture2D::setDefaultAlphaPixelFormat(previousFormat_);
        rendertest::GLRenderTest::TearDown();
    }

    // A slime area of the local polygon at pos (ordinary unless group2).
    SlimeAreaConstruct* addArea(const std::vector<cpVect>& poly, cpVect pos, const std::string& name) {
        cpBody* body = cpBodyNewKinematic();
        cpBodySetPosition(body, pos);
        RefPtr<SlimeAreaConstruct> a = SlimeAreaConstruct::initWithBody(body, {}, {}, {});
        a->setUniqueName(name);
        a->setTrianglesRD(fanTriangles(poly).get());
        outlines.push_back(outlineOf(poly, a.get(), name + "_outline"));
        areas.push_back(a);
        world->spawnPhysConstruct(a.get());
        return a.get();
    }

    // A slime stencil polygon (type 127, or 128 when firm) at pos.
    PhysConstructBase* addStencil(const std::vector<cpVect>& poly, cpVect pos, bool firm) {
        const uint64_t type = firm ? 128 : 127;
        auto c = makeRef<PhysConstructBase>(type);
        cpBody* body = cpBodyNewKinematic();
        cpBodySetPosition(body, pos);
        c->setBody(body);
        c->setEntityType(int32_t(type));
        c->setUniqueName(firm ? "firm" + std::to_string(constructs.size()) : "stencil" + std::to_string(constructs.size()));
        c->setTrianglesRD(fanTriangles(poly).get());
        world->spawnPhysConstruct(c.get());
        constructs.push_back(c);
        return c.get();
    }

    // The level scene's slime layers at their z values, over the backdrop.
    void buildScene() {
        scroller = PrallaxScroller::initWithWidth(float(kW), float(kH));
        scroller->addChild(makeRef<Backdrop>().get(), -999990);
        auto settings = ParallaxBatchNodeSettings::batchNodeAt(-1, "slime", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, "slime",
                                                               kSlimeSheetTag);
        sheet = ParallaxBatchNode::initWithSettings(settings.get());
        ASSERT_TRUE(sheet);
        ParallaxBatchNode::addBatchNode(sheet.get());
        scroller->addChild(sheet.get(), -999999);
        cache = SlimeCache::initWithNMaxSlimes(20, sheet.get());
        slimeLayer = SlimeLayer::node();
        std::vector<RefPtr<PhysConstruct>> all(world->constructs().begin(), world->constructs().end());
        areaLayer = SlimeAreaLayer::initWithOutlines(outlines, nullptr, areas);
        ASSERT_TRUE(areaLayer);
        scroller->addChild(areaLayer.get(), -999998);
        prePass = PrePassSlimeStencilLayer::node();
        stencilLayer = SlimeAreaStencilLayer::nodeWithConstructs(all);
        ASSERT_TRUE(stencilLayer);
        prePass->setSasLayer(stencilLayer.get());
        scroller->addChild(prePass.get(), 406);
        scroller->addChild(stencilLayer.get(), 408);
        scroller->addChild(slimeLayer.get(), 408);
    }

    // A ball of the pool fired at p: its sprite enters the slime sheet at the add flush, which
    // runs at once outside the physics step.
    void addBall(cpVect p) {
        SlimeBall* ball = cache->initBallAt(p);
        ASSERT_TRUE(ball);
        cache->spawnBall(ball);
        ASSERT_TRUE(ball->sprite());
        EXPECT_EQ(ball->sprite()->parent(), sheet.get());
    }

    // One frame at camera offset o into a fresh target (top row first).
    std::vector<uint8_t> frame(CCPoint o = CCPoint(0, 0)) {
        const CCPoint dp = o - camera.offset;
        camera.offset = o;
        scroller->setPosition(o);
        scroller->onCameraMoved(dp, o);
        slimeLayer->onCameraMoved(dp, o);
        areaLayer->onCameraMoved(dp, o);
        levellayers::OffscreenTarget target(kW, kH);
        EXPECT_TRUE(target.complete());
        scroller->visit();
        return target.pixelsTopDown();
    }

    levellayers::TestCamera camera;
    RefPtr<TextureStore> store;
    RefPtr<GameRunner> world;
    std::vector<RefPtr<SlimeAreaConstruct>> areas;
    std::vector<RefPtr<SurfaceOutline>> outlines;
    std::vector<RefPtr<PhysConstructBase>> constructs;
    RefPtr<PrallaxScroller> scroller;
    RefPtr<ParallaxBatchNode> sheet;
    RefPtr<SlimeCache> cache;
    RefPtr<SlimeLayer> slimeLayer;
    RefPtr<SlimeAreaLayer> areaLayer;
    RefPtr<PrePassSlimeStencilLayer> prePass;
    RefPtr<SlimeAreaStencilLayer> stencilLayer;
    std::filesystem::path previousBundle_, bundle_;
    ccColor4F previousColor_{};
    int previousFormat_ = 0;
};

}  // namespace slimetest
