// The scroller's ratio layers under camera motion, and the tiled image strips.
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTestSupport.h"
#include "core/VectorWrapper.h"
#include "framework/CCSprite.h"
#include "render/AnimatedSprite.h"
#include "render/ParallaxLoader.h"
#include "render/PrallaxScroller.h"

using namespace rendertest;

class ParallaxScrollerTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        previousBundle_ = Files::bundleDir();
        // Each SetUp writes three white 400 x 8 images under their own names, so the strips have a
        // known width of 400 per image.
        auto bundle = scratchDir() / "strip-bundle";
        std::filesystem::create_directories(bundle);
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            std::vector<uint8_t> px(400 * 8 * 4, 255);
            ASSERT_TRUE(Screenshot::writePng(bundle / name, 400, 8, px));
        }
        Files::setBundleDir(bundle);
        // The scroller is 1024 x 768, which gives the 0..1024 span the repeating strip must keep
        // covered.
        scroller = PrallaxScroller::initWithWidth(1024, 768);
    }
    void TearDown() override {
        scroller.reset();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(previousBundle_);
        GLRenderTest::TearDown();
    }
    // The camera moves the scroller by dp and tells it so.
    void pan(CCPoint dp) {
        // camera_ adds up every move, the scroller sits at the camera position, and then it is
        // told both the step and the new total, in that order.
        camera_ = camera_ + dp;
        scroller->setPosition(camera_);
        scroller->onCameraMoved(dp, camera_);
    }
    // Where a layer's origin is on the screen.
    CCPoint onScreen(ParallaxLayer* layer) { return scroller->position() + layer->position(); }
    std::vector<int> shownXs(ParallaxLayer* layer) {
        std::vector<int> xs;
        for (auto& s : layer->currentSprites()) xs.push_back(int(s->position().x));
        return xs;
    }

    RefPtr<PrallaxScroller> scroller;
    CCPoint camera_;
    std::filesystem::path previousBundle_;
};

TEST_F(ParallaxScrollerTest, RatioLayersUnderCameraMotion) {
    EXPECT_EQ(scroller->contentSize().width, 1024);
    EXPECT_TRUE(scroller->ignoreAnchorPointForPosition());
    auto fixed = CCNode::node(), world = CCNode::node(), half = CCNode::node();
    // The arguments are z, the x ratio, the y ratio and the starting offset. The offset (5, 6) is
    // kept separately, and the layer's position still starts at 0.
    scroller->addSprite(fixed.get(), 417, 1, 1, CCPoint(5, 6));
    scroller->addSprite(world.get(), 550, 0, 0, CCPointZero);
    scroller->addSprite(half.get(), 10, 0.5f, 0, CCPointZero);
    ASSERT_EQ(scroller->layers().size(), 3u);
    ParallaxLayer* l1 = scroller->layers()[0].get();
    ParallaxLayer* l2 = scroller->layers()[1].get();
    ParallaxLayer* l3 = scroller->layers()[2].get();
    EXPECT_EQ(fixed->parent(), l1);
    EXPECT_EQ(l1->parent(), scroller.get());
    EXPECT_EQ(l1->zOrder(), 417);
    EXPECT_EQ(l1->parentParallaxScroller(), scroller.get());
    EXPECT_EQ(l1->offset().x, 5);
    EXPECT_EQ(l1->position().x, 0);

    // The moves add up to (-77.5, -12). A ratio of 1 ends with the layer at (77.5, 12) against the
    // scroller, ratio 0 stays at 0, and the half ratio ends with x at 38.75.
    const CCPoint moves[] = {{-100, 0}, {0, -40}, {30, 25}, {-7.5, 3}};
    for (CCPoint dp : moves) pan(dp);
    // Ratio 1 keeps its screen place, ratio 0 its world place, (0.5, 0) half of x only.
    EXPECT_NEAR(onScreen(l1).x, 0, 1e-9);
    EXPECT_NEAR(onScreen(l1).y, 0, 1e-9);
    EXPECT_NEAR(l2->position().x, 0, 1e-9);
    EXPECT_NEAR(l2->position().y, 0, 1e-9);
    EXPECT_NEAR(l3->position().x, -0.5 * camera_.x, 1e-9);
    EXPECT_NEAR(l3->position().y, 0, 1e-9);
    // The offset changes by exactly the moves of the position.
    EXPECT_NEAR(l1->offset().x - 5, l1->position().x, 1e-9);
    EXPECT_NEAR(l1->offset().y - 6, l1->position().y, 1e-9);

    // No change of the clamped offset: nothing moves. A later layer sees only later moves.
    const CCPoint before = l3->position();
    // A zero step with the same camera position leaves the layer where it is.
    scroller->onCameraMoved(CCPointZero, camera_);
    EXPECT_EQ(l3->position().x, before.x);
    auto late = CCNode::node();
    // The layer added after the camera has already moved only sees the later pan of -10. Its
    // position becomes 10 and its offset becomes 1 + 10 = 11.
    scroller->addSprite(late.get(), 11, 1, 1, CCPoint(1, 1));
    pan(CCPoint(-10, 0));
    EXPECT_NEAR(scroller->layers()[3]->offset().x, 11, 1e-9);
    EXPECT_NEAR(scroller->layers()[3]->position().x, 10, 1e-9);

    // A layer with its own velocity moves by v x dt on tick.
    l2->setV(VectorWrapper::wrap(cpv(20, -10)).get());
    scroller->tick(0.5f);
    EXPECT_NEAR(l2->position().x, 10, 1e-9);
    EXPECT_NEAR(l2->position().y, -5, 1e-9);
    // A wrapping layer never tiles.
    EXPECT_FALSE(l1->canSpawnToEndIn(scroller.get()));
    EXPECT_TRUE(l1->stripVisible());
    EXPECT_EQ(l1->width(), 0);
}

TEST_F(ParallaxScrollerTest, NonRepeatingStripDropsWhatLeavesTheScroller) {
    std::map<std::string, SpriteConfiguration> config{{"a.png", {}}, {"b.png", {}}, {"c.png", {}}};
    // Three 400-wide images laid side by side make a 1200 x 8 strip, placed at x 0, 400 and 800
    // inside the layer.
    ParallaxLayer* strip = scroller->addLayer({"a.png", "b.png", "c.png"}, config, 3, 1, 0, false, CCPointZero);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width(), 1200);
    EXPECT_EQ(strip->height(), 8);
    EXPECT_EQ(shownXs(strip), (std::vector<int>{0, 400, 800}));
    EXPECT_EQ(strip->childrenCount(), 3u);
    // After -300 the first image covers -300..100 and stays. After a further -101 it ends at -1,
    // entirely left of the scroller, so it is dropped and the first shown index becomes 1.
    scroller->moveLayer(strip, CCPoint(-300, 0));
    EXPECT_EQ(strip->currentSprites().size(), 3u);
    scroller->moveLayer(strip, CCPoint(-101, 0));
    EXPECT_EQ(shownXs(strip), (std::vector<int>{400, 800}));
    EXPECT_EQ(strip->currentFirstSpriteNdx(), 1);
    EXPECT_EQ(strip->childrenCount(), 2u);
}

TEST_F(ParallaxScrollerTest, LitImagesAreCascadingSpritesWithTheirTargetTexture) {
    // Configuration {true, 42} makes image "b.png" a cascading sprite with buffer 42. The other
    // images stay plain sprites, and the layout does not change.
    std::map<std::string, SpriteConfiguration> config{{"a.png", {}}, {"b.png", {true, 42}}, {"c.png", {}}};
    ParallaxLayer* strip = scroller->addLayer({"a.png", "b.png", "c.png"}, config, 3, 1, 0, false, CCPointZero);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->currentSprites().size(), 3u);
    auto* lit = dynamic_cast<CascadingSprite*>(strip->currentSprites()[1].get());
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->cascadeBuffer(), 42u);
    EXPECT_EQ(lit->anchorPoint(), CCPointZero);
    EXPECT_EQ(lit->position().x, 400);
    EXPECT_FALSE(dynamic_cast<CascadingSprite*>(strip->currentSprites()[0].get()));
    EXPECT_EQ(strip->width(), 1200);
}

TEST_F(ParallaxScrollerTest, RepeatingStripKeepsTheScrollerCovered) {
    std::map<std::string, SpriteConfiguration> config{{"a.png", {}}, {"b.png", {}}, {"c.png", {}}};
    ParallaxLayer* strip = scroller->addLayer({"a.png", "b.png", "c.png"}, config, 3, 1, 0, true, CCPointZero);
    ASSERT_TRUE(strip);
    // Twenty steps of -173 and then twenty of +251 run the strip well past its 1200 width in both
    // directions. After every step it must still span 0..1024, with images 400 apart in file
    // order.
    for (int step = 0; step < 40; ++step) {
        scroller->moveLayer(strip, CCPoint(step < 20 ? -173 : 251, 0));
        ASSERT_FALSE(strip->currentSprites().empty());
        EXPECT_LE(strip->left(), 0) << "step " << step;
        EXPECT_GE(strip->right(), 1024) << "step " << step;
        // Neighbours follow each other in file order.
        for (size_t i = 1; i < strip->currentSprites().size(); ++i)
            EXPECT_EQ(strip->currentSprites()[i]->position().x,
                      strip->currentSprites()[i - 1]->position().x + 400);
    }
    // With three files the index wraps around: -1 gives 2, 4 gives 1, and 0 stays 0.
    EXPECT_EQ(strip->limitSpriteIndex(-1), 2);
    EXPECT_EQ(strip->limitSpriteIndex(4), 1);
    EXPECT_EQ(strip->limitSpriteIndex(0), 0);
}

TEST_F(ParallaxScrollerTest, LoaderReadsTheLevelsDescription) {
    // Of the five entries only the first yields a layer. The stretch entry, the empty image list,
    // the missing list and the plain string are all skipped.
    const char* brd = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>layers</key><array>
  <dict><key>z_index</key><integer>-3</integer><key>speed_x</key><real>0.5</real><key>speed_y</key><string>0</string>
    <key>offset</key><string>(10, 20)</string><key>repeating</key><string>YES</string>
    <key>layout_type</key><string>tiling</string>
    <key>images</key><array><dict><key>file_name</key><string>a.png</string></dict>
                            <dict><key>file_name</key><string>b.png</string></dict></array>
    <key>is_moving</key><true/><key>v_x</key><integer>-30</integer><key>v_y</key><integer>0</integer></dict>
  <dict><key>layout_type</key><string>stretch</string>
    <key>images</key><array><dict><key>file_name</key><string>a.png</string></dict></array></dict>
  <dict><key>layout_type</key><string>tiling</string><key>images</key><array/></dict>
  <dict><key>layout_type</key><string>tiling</string></dict>
  <string>not a layer</string>
</array></dict></plist>)";
    // The description is written into the bundle directory under the level name, so
    // initWithLevel("cave") finds it there.
    std::ofstream(Files::bundleDir() / "cave.brd") << brd;
    auto loader = ParallaxLoader::initWithLevel("cave", 1024, 768);
    ASSERT_TRUE(loader->scroller());
    EXPECT_EQ(loader->loadParallax(), loader->scroller());
    ASSERT_EQ(loader->scroller()->layers().size(), 1u);
    ParallaxLayer* layer = loader->scroller()->layers()[0].get();
    EXPECT_EQ(layer->zIndex(), -3);
    // speed_x becomes the x ratio, and the string "YES" is read as repeating. The velocity entries
    // become a v of (-30, 0).
    EXPECT_FLOAT_EQ(layer->ratioX(), 0.5f);
    EXPECT_TRUE(layer->isRepeating());
    EXPECT_EQ(layer->offset().x, 10);
    EXPECT_EQ(layer->spriteFiles(), (std::vector<std::string>{"a.png", "b.png"}));
    ASSERT_TRUE(layer->v());
    EXPECT_EQ(layer->v()->v().x, -30);
    EXPECT_FALSE(layer->currentSprites().empty());

    // No file: an empty scroller of the size asked for.
    auto none = ParallaxLoader::initWithLevel("no-such-level", 800, 600);
    ASSERT_TRUE(none->scroller());
    EXPECT_TRUE(none->scroller()->layers().empty());
    EXPECT_EQ(none->scroller()->contentSize().width, 800);
}
