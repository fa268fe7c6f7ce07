// The small effect classes, one visible behaviour each: the fade to grey, the spike layer, the
// light source, the fog cloud, the opacity action and the mock highlight.
#include <filesystem>

#include "RenderTestSupport.h"
#include "core/EventSystem.h"
#include "effects/SlimeLayer.h"
#include "framework/CCSprite.h"
#include "physics/SimpleConstruct.h"
#include "render/AnimatedSprite.h"
#include "render/BlackAndWhiteFade.h"
#include "render/CCFadeBy.h"
#include "render/Light.h"
#include "render/MockSurfaceHighlightLayer.h"
#include "render/ParallaxBatchNode.h"
#include "render/SpikeLayer.h"
#include "render/VBORenderData.h"

using namespace rendertest;

namespace {

// A bundle with an 8 x 8 opaque white "mock_outline.png" and "fog.png".
std::filesystem::path effectsBundle() {
    // The lambda runs once, on the first call, so the PNG files are written a single time and
    // every later call returns the same directory. Each file holds 8 x 8 texels of four bytes, all
    // 255, which is opaque white.
    static const std::filesystem::path dir = [] {
        const auto d = scratchDir() / "effects_bundle";
        std::filesystem::create_directories(d);
        std::vector<uint8_t> px(8 * 8 * 4, 255);
        EXPECT_TRUE(Screenshot::writePng(d / "mock_outline.png", 8, 8, px));
        EXPECT_TRUE(Screenshot::writePng(d / "fog.png", 8, 8, px));
        return d;
    }();
    return dir;
}

// A drawing layer of the level's table: a node with sprites at a world z.
class TestLayer : public CCNode, public ParallaxBatchNodeProtocol {
public:
    // A member of the layer table whose layerNode is the node itself, so that the table reaches
    // the sprites added to it. Its layer z is fixed at 0, and setLayerZ ignores what the sort
    // gives it.
    TestLayer(std::string name, int32_t z) : name_(std::move(name)), z_(z) {}
    const std::string& name() const override { return name_; }
    const std::string& uniqueName() const override { return name_; }
    int32_t worldZ() const override { return z_; }
    int32_t layerZ() const override { return 0; }
    void setLayerZ(int32_t) override {}
    bool wantsPreRender() const override { return false; }
    CCNode* layerNode() override { return this; }

private:
    std::string name_;
    int32_t z_;
};

}  // namespace

class MinorEffectsTest : public GLRenderTest {
protected:
    // The bundle directory is switched before anything loads "fog.png" or "mock_outline.png". The
    // event system and the layer table are started so that the effects can subscribe and register.
    void SetUp() override {
        GLRenderTest::SetUp();
        oldBundle_ = Files::bundleDir();
        Files::setBundleDir(effectsBundle());
        EventSystem::initializeEventSystem();
        ParallaxBatchNode::initLevel();
    }
    void TearDown() override {
        ParallaxBatchNode::tearDownLevel();
        EventSystem::teardown();
        // Dropping the cached textures keeps the scratch bundle's "fog.png" from being handed to a
        // later test that uses a different bundle under the same file name.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(oldBundle_);
        GLRenderTest::TearDown();
    }
    std::filesystem::path oldBundle_;
};

TEST_F(MinorEffectsTest, FadeToGreyAtTheFeast) {
    // Two layers share world z -3000 and one sits in front at 200. This lets the test separate the
    // layers by depth and by name.
    auto far = makeRef<TestLayer>("far_hills", -3000);
    auto smoke = makeRef<TestLayer>("smoke_far", -3000);
    auto front = makeRef<TestLayer>("front", 200);
    for (TestLayer* l : {far.get(), smoke.get(), front.get()}) {
        auto s = CCSprite::spriteWithFile("fog.png");
        // Pure red leaves green at 0, so a green of 0 marks a colour the fade has not touched. The
        // faded grey has r == g == b.
        s->setColor({255, 0, 0});
        l->addChild(s.get());
        ParallaxBatchNode::addBatchNode(l);
    }
    auto colourOf = [](TestLayer* l) { return static_cast<CCSprite*>(l->children()[0].get())->color(); };

    auto fade = makeRef<BlackAndWhiteFade>();
    // The slime colour is first set to transparent black, so the next check proves that
    // onBirthInWorld puts back the default.
    SlimeLayer::setSlimeColor({0, 0, 0, 0});
    fade->onBirthInWorld(nullptr);
    EXPECT_EQ(SlimeLayer::currentSlimeColor(), SlimeLayer::defaultSlimeColor());
    EXPECT_EQ(BlackAndWhiteFade::colorMultiplier(), 1.0f);
    fade->tick(0.1f);  // nothing before the event
    EXPECT_EQ(colourOf(far.get()).g, 0);

    EventSystem::fire("EATING_STARTED");
    // Fifteen ticks of 1/60 s are 0.25 s, and after them the multiplier stands half-way, at 0.5.
    for (int i = 0; i < 15; ++i) fade->tick(1 / 60.0f);
    EXPECT_NEAR(BlackAndWhiteFade::colorMultiplier(), 0.5f, 1e-4);
    // A second event during the fade keeps the running timer at 0.25 instead of starting it again
    // from 0.
    EventSystem::fire("EATING_STARTED");  // does not restart
    EXPECT_NEAR(fade->fadeTimer(), 0.25f, 1e-4);
    // Twenty more ticks bring the total to about 0.58 s. The multiplier has then reached 0 and
    // stays there rather than going negative.
    for (int i = 0; i < 20; ++i) fade->tick(1 / 60.0f);
    EXPECT_EQ(BlackAndWhiteFade::colorMultiplier(), 0);
    const ccColor4F slime = SlimeLayer::currentSlimeColor();
    EXPECT_NEAR(slime.r, 0.3f, 1e-6);
    EXPECT_NEAR(slime.g, 0.3f, 1e-6);
    EXPECT_NEAR(slime.b, 0.3f, 1e-6);
    EXPECT_EQ(slime.a, 1);
    const ccColor3B grey = colourOf(far.get());
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    // "smoke_far" has the same world z as "far_hills" and still keeps its red. The exclusion
    // therefore goes by the layer's name, not by its depth.
    EXPECT_EQ(colourOf(smoke.get()).g, 0);  // smoke keeps its colour
    EXPECT_EQ(colourOf(front.get()).g, 0);  // in front of the world: untouched
    SlimeLayer::setSlimeColor(SlimeLayer::defaultSlimeColor());
}

TEST_F(MinorEffectsTest, SpikeLayerDrawsOnlyWhenAsked) {
    // The body sits at (48, 32) and the quad spans -10..10 around it. So pixel (48, 32) falls
    // inside the quad and pixel (20, 32), 28 units to the left, falls outside.
    cpBody* body = cpBodyNew(1, 1);
    cpBodySetPosition(body, cpv(48, 32));
    auto spikes = makeRef<SimpleConstruct>(38, body, std::vector<cpShape*>{}, nullptr);
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    ASSERT_TRUE(rd->initWithVerts({{-10, -10}, {10, -10}, {-10, 10}, {10, 10}}, {0, 1, 2, 2, 1, 3}, 4, 6,
                                  {1, 1, 1, 1}));
    spikes->setTrianglesRD(rd.get());
    auto layer = SpikeLayer::node();
    ASSERT_TRUE(layer);
    auto scene = CCNode::node();
    scene->addChild(layer.get());
    scene->visit();
    // The scene's visit leaves the background value of 64 in place. The layer paints nothing
    // during a normal traversal.
    EXPECT_EQ(readRect(48, 32, 1, 1)[0], 64);  // nothing as part of a scene
    // Only the explicit call draws the construct's triangles, which turns the centre pixel
    // strongly red and keeps its green low.
    layer->drawTrianglesOf(spikes.get());
    const auto px = readRect(48, 32, 1, 1);
    EXPECT_GT(px[0], 150);
    EXPECT_LT(px[1], 100);
    EXPECT_EQ(readRect(20, 32, 1, 1)[0], 64);
}

TEST_F(MinorEffectsTest, LightAndFogCloud) {
    auto light = Light::initAt(cpv(5, 6));
    LightSource* source = light.get();
    // A light made with initAt gets a scale of 40 on both axes by default.
    EXPECT_EQ(source->scale(), 40);
    EXPECT_EQ(source->scaleY(), 40);
    EXPECT_EQ(source->pos().x, 5);
    EXPECT_TRUE(source->castLight() && source->affectFog());
    EXPECT_FALSE(source->castShadow() || source->drawsLightPassSelf());
    EXPECT_FALSE(light->affectedByGravity());

    // 17 is passed through as the sprite's cascade buffer, as the next check shows.
    auto cloud = FogCloud::initWithSprite("fog.png", 17, cpv(30, 40));
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->sprite()->cascadeBuffer(), 17u);
    EXPECT_EQ(cloud->sprite()->position(), CCPoint(30, 40));
    // The sprite follows the physics body only on tick. After the body moves, the tick copies (31,
    // 45) onto the sprite.
    cpBodySetPosition(cloud->body(), cpv(31, 45));
    cloud->tick(1 / 60.0f, nullptr, false);
    EXPECT_EQ(cloud->sprite()->position(), CCPoint(31, 45));
    // A texture file that cannot be found makes the factory return null instead of a cloud without
    // an image.
    EXPECT_FALSE(FogCloud::initWithSprite("nofile.png", 1, cpvzero));
}

TEST_F(MinorEffectsTest, FadeByKeepsBetweenItsLimits) {
    auto sprite = CCSprite::spriteWithFile("fog.png");
    // Per the table, opacity falls from 255 as t grows but never drops below 0.2 x 255 = 51. At t
    // = 1 the floor of 51 holds, t = 0.5 gives 127.5 cut to 127, and t = 0.25 gives 191.
    auto fade = CCFadeBy::actionWithDuration(1.0f, -1, 0.2f, 1, 1);
    fade->startWithTarget(sprite.get());
    const std::pair<double, int> table[] = {{0, 255}, {0.5, 127}, {1, 51}, {0.25, 191}};
    for (const auto& [t, opacity] : table) {
        // The last row goes back to an earlier t after t = 1. This shows that update recomputes
        // from t alone and does not build on the previous call.
        fade->update(t);
        EXPECT_EQ(sprite->opacity(), opacity) << "t " << t;
    }
}

TEST_F(MinorEffectsTest, MockHighlightTakesTheClampedCameraPosition) {
    auto layer = MockSurfaceHighlightLayer::node();
    ASSERT_TRUE(layer && layer->outline());
    // A new layer shows its outline at opacity 51 and scale 2 in x.
    EXPECT_EQ(layer->outline()->opacity(), 51);
    EXPECT_EQ(layer->outline()->scaleX(), 2);
    // The second point passed in becomes the layer's offset unchanged; the first is not stored
    // there.
    layer->onCameraMoved(CCPoint(1, 2), CCPoint(30, 20));
    EXPECT_EQ(layer->offset(), CCPoint(30, 20));
    layer->visit();  // no creature: the outline stays where it is
    EXPECT_EQ(layer->outline()->position(), CCPointZero);
}
