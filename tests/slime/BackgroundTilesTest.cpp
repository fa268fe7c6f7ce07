// The background's hue wheel and tile grid, and the tickable sprite's life.
#include <gtest/gtest.h>

#include "effects/BackgroundLoader.h"
#include "effects/TickableSprite.h"

// Going past either end jumps to the other end instead of wrapping by the overshoot. For example,
// 10 − 20 = −10 gives 359 and 350 + 15 = 365 gives 0, while fractions are cut off: 237 + 1.9 gives
// 238 and 0 − 0.5 stays 0.
TEST(BackgroundTilesTest, HueWrapsAroundTheWheel) {
    struct Case {
        int start;
        float amount;
        int hue;
    };
    for (const Case& c : {Case{10, -20, 359}, Case{350, 15, 0}, Case{237, 1.9f, 238}, Case{0, -0.5f, 0}, Case{359, 1, 0}}) {
        // Reset before each case so the start value is added to a hue of 0.
        BackgroundLoader::reset();
        BackgroundLoader::addBackgroundHue(float(c.start));
        ASSERT_EQ(BackgroundLoader::backgroundHue(), c.start);
        BackgroundLoader::addBackgroundHue(c.amount);
        EXPECT_EQ(BackgroundLoader::backgroundHue(), c.hue) << c.start << " + " << c.amount;
    }
    BackgroundLoader::reset();
    EXPECT_EQ(BackgroundLoader::backgroundHue(), 0);
}

TEST(BackgroundTilesTest, TilesCoverTheSize) {
    struct Case {
        int w, h, columns, rows;
    };
    // The cases match ceil(size / 256) per axis, with zero or negative sizes giving 0. For
    // example, a width of 600 gives 3 columns and a height of 256 gives 1 row.
    for (const Case& c : {Case{600, 300, 3, 2}, Case{512, 256, 2, 1}, Case{1, 1, 1, 1}, Case{0, 500, 0, 2}, Case{-5, 256, 0, 1}}) {
        const auto [columns, rows] = BackgroundLoader::tileGrid(c.w, c.h);
        EXPECT_EQ(columns, c.columns) << c.w;
        EXPECT_EQ(rows, c.rows) << c.h;
    }
}

TEST(BackgroundTilesTest, TickableSpriteIsFinishedWhileItsTimeLasts) {
    RefPtr<TickableSprite> t = TickableSprite::initWithSprite(nullptr);
    EXPECT_TRUE(t->isFinished()) << "a new one (time to live 0) is finished at once";
    // A negative time to live keeps the sprite unfinished, and it is not ticked while paused.
    t->setTimeToLive(-1);
    EXPECT_FALSE(t->isFinished());
    EXPECT_FALSE(t->tickInPausedMode());
    t->onRemoveInWorld(nullptr);  // no sprite: nothing to take off
}
