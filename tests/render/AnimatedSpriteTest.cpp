// Frame sequences from a sheet: naming, counting, timing at 1/60 s, the play modes, and a
// picture of chosen frames.
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "RenderTestSupport.h"
#include "framework/CCSpriteFrameCache.h"
#include "render/AnimatedSprite.h"

using namespace rendertest;

namespace {

// A bundle with the sheet "walker": frames walk0001.png .. walk0012.png (8 x 8 each, frame n
// has red 20 n and blue 255 - 20 n) and xwalk0099.png.
std::filesystem::path walkerBundle() {
    static const std::filesystem::path dir = [] {
        const auto d = scratchDir() / "anim_bundle";
        std::filesystem::create_directories(d);
        const int w = 13 * 8, h = 8;
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int n = x / 8 + 1;
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(20 * n), p[1] = uint8_t(x % 8 < 2 ? 255 : 0), p[2] = uint8_t(255 - 20 * n), p[3] = 255;
            }
        EXPECT_TRUE(Screenshot::writePng(d / "walker.png", w, h, px));
        std::ofstream plist(d / "walker.plist");
        plist << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>frames</key><dict>)";
        for (int n = 1; n <= 13; ++n) {
            const std::string name = n <= 12 ? fmt::format("walk{:04d}.png", n) : "xwalk0099.png";
            plist << "<key>" << name << "</key><dict><key>frame</key><string>{{" << (n - 1) * 8
                  << ",0},{8,8}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                     "<key>sourceSize</key><string>{8,8}</string></dict>";
        }
        plist << R"(</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>)"
                 R"(<string>walker.png</string></dict></dict></plist>)";
        return d;
    }();
    return dir;
}

}  // namespace

class AnimatedSpriteTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        oldBundle_ = Files::bundleDir();
        Files::setBundleDir(walkerBundle());
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((walkerBundle() / "walker.plist").string());
    }
    void TearDown() override {
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(oldBundle_);
        GLRenderTest::TearDown();
    }
    RefPtr<AnimatedSprite> walker(float length = 1.2f) {
        auto a = AnimatedSprite::animatedSprite("walker.png", "walk", length, 1);
        EXPECT_TRUE(a);
        return a;
    }
    // The number of the frame the sprite shows (from its rectangle).
    static int shownFrame(AnimatedSprite* a) { return int(a->sprite()->textureRect().origin.x / 8) + 1; }

    std::filesystem::path oldBundle_;
};

TEST_F(AnimatedSpriteTest, CountsAndNamesFrames) {
    auto a = walker();
    EXPECT_EQ(a->nFrames(), 12);  // xwalk0099.png reads as 0
    EXPECT_EQ(a->frameOffset(), 1);
    EXPECT_EQ(a->nameOfFrame(3), "walk0004.png");
    EXPECT_EQ(a->frameNameFormat(), "%@%04d.png");
    EXPECT_EQ(shownFrame(a.get()), 1);
    EXPECT_FALSE(a->isCurrentlyRunning());
    EXPECT_TRUE(a->isRepeating());

    auto timed = AnimatedSprite::animatedSpriteWithTimePerFrame("walker", "walk", 40, 1);
    ASSERT_TRUE(timed);
    EXPECT_FLOAT_EQ(timed->length(), 0.48f);

    // A sheet without the first frame gives no sprite.
    EXPECT_FALSE(AnimatedSprite::animatedSprite("walker.png", "run", 1, 1));
    EXPECT_FALSE(AnimatedSprite::animatedSprite("nosheet.png", "walk", 1, 1));
}

TEST_F(AnimatedSpriteTest, FrameTimingAtOneSixtiethOfASecond) {
    auto a = walker();
    a->start();
    // tick count -> frame number shown (0.1 s per frame)
    const std::pair<int, int> expected[] = {{1, 1}, {5, 1}, {7, 2}, {20, 4}, {23, 4}, {25, 5}, {65, 11}, {71, 12}};
    int ticks = 0;
    for (const auto& [at, number] : expected) {
        while (ticks < at) {
            a->tick(1 / 60.0f);
            ++ticks;
        }
        EXPECT_EQ(shownFrame(a.get()), number) << "after " << at << " ticks";
        EXPECT_EQ(a->currentFrame(), number - 1) << "after " << at << " ticks";
    }
    // Past its length it starts again (the overshoot dropped) and never finishes.
    for (; ticks < 74; ++ticks) a->tick(1 / 60.0f);
    EXPECT_LT(a->currentTime(), 0.1f);
    EXPECT_EQ(shownFrame(a.get()), 1);
    EXPECT_FALSE(a->isFinished());

    // Stopped, it keeps its frame.
    a->stop();
    for (int i = 0; i < 30; ++i) a->tick(1 / 60.0f);
    EXPECT_EQ(shownFrame(a.get()), 1);
}

TEST_F(AnimatedSpriteTest, PlayModes) {
    // Not repeating: the last frame stays and the animation is finished.
    auto once = walker();
    once->setIsRepeating(false);
    once->start();
    for (int i = 0; i < 80; ++i) once->tick(1 / 60.0f);
    EXPECT_EQ(shownFrame(once.get()), 12);
    EXPECT_TRUE(once->isFinished());
    once->restart();
    EXPECT_FALSE(once->isFinished());

    // At exactly its length the index is nFrames: nothing new shows, a single pass is finished.
    auto exact = walker(1.0f);
    exact->setIsRepeating(false);
    exact->start();
    exact->tick(0.5f);
    exact->tick(0.5f);
    EXPECT_EQ(exact->currentFrame(), 12);
    EXPECT_EQ(shownFrame(exact.get()), 7);  // index 6 from the first tick
    EXPECT_TRUE(exact->isFinished());

    // Forwards and back, then forwards again.
    auto pingPong = walker();
    pingPong->setComeBackFromEnd(true);
    pingPong->start();
    for (int i = 0; i < 73; ++i) pingPong->tick(1 / 60.0f);
    EXPECT_EQ(pingPong->direction(), -1);
    const float turnedAt = pingPong->currentTime();
    for (int i = 0; i < 30; ++i) pingPong->tick(1 / 60.0f);
    EXPECT_NEAR(pingPong->currentTime(), turnedAt - 0.5f, 1e-4);
    EXPECT_EQ(shownFrame(pingPong.get()), int(pingPong->currentTime() / 0.1f) + 1);
    EXPECT_LT(shownFrame(pingPong.get()), 9);
    for (int i = 0; i < 50; ++i) pingPong->tick(1 / 60.0f);
    EXPECT_EQ(pingPong->direction(), 1);

    // Backwards without repeating: finished once back before the start.
    pingPong->setIsRepeating(false);
    pingPong->setDirection(-1);
    pingPong->setCurrentTime(0.05f);
    EXPECT_FALSE(pingPong->isFinished());
    pingPong->tick(0.1f);
    EXPECT_TRUE(pingPong->isFinished());

    // One frame per tick, whatever the time; not repeating it counts on and shows nothing new.
    auto real = walker();
    real->setUseRealFrameRate(true);
    real->setIsRepeating(false);
    real->start();
    for (int i = 0; i < 14; ++i) real->tick(5.0f);
    EXPECT_EQ(real->currentFrame(), 14);
    EXPECT_EQ(shownFrame(real.get()), 12);
    EXPECT_TRUE(real->isFinished());
}

TEST_F(AnimatedSpriteTest, OpacityAndAnchorReachTheSprite) {
    auto a = walker();
    a->setOpacity(90);
    EXPECT_EQ(a->sprite()->opacity(), 90);
    a->setAnchorPoint(ccp(0, 1));
    EXPECT_EQ(a->sprite()->anchorPoint(), ccp(0, 1));
    EXPECT_EQ(a->anchorPoint(), ccp(0, 1));
}

// Four copies stopped at chosen frames (1, 4, 8, 12), scaled up side by side.
TEST_F(AnimatedSpriteTest, GoldenChosenFrames) {
    const float times[] = {0.05f, 0.35f, 0.75f, 1.15f};
    for (int i = 0; i < 4; ++i) {
        auto a = walker();
        a->setPosition(8 + i * 22, 32);
        a->setScale(2);
        a->start();
        a->tick(times[i]);
        a->visit();
    }
    expectGolden("animated_sprite_frames", flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight), kWidth,
                 kHeight);
}
