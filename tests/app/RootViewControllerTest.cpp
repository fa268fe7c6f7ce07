/*
 * Checks how RootViewController turns an interface orientation code, the screen bounds and a scale
 * into a frame, and that a controller built for a screen size refuses every rotation but still
 * works out and keeps the frame a rotation would give.
 */
#include <gtest/gtest.h>

#include "app/RootViewController.h"

TEST(RootViewController, FrameForEachOrientation) {
    const CCSize bounds(320, 480);
    struct Case {
        int orientation;
        double scale;
        double w, h;
    } cases[] = {
        {1, 1, 320, 480}, {2, 1, 320, 480}, {3, 1, 480, 320}, {4, 1, 480, 320},
        {0, 1, 0, 0},     {5, 1, 0, 0},     {-3, 2, 0, 0},
        {1, 2, 640, 960}, {3, 2, 960, 640}, {4, 0.5, 240, 160},
    };
    // In the table, codes 1 and 2 keep the bounds as given, 3 and 4 swap width and height, and any
    // other code gives an empty frame. The scale multiplies both sides, so code 3 at scale 2 gives
    // 960x640.
    for (const auto& c : cases) {
        CCRect r = RootViewController::frameForOrientation(c.orientation, bounds, c.scale);
        EXPECT_EQ(r.origin.x, 0) << c.orientation;
        EXPECT_EQ(r.origin.y, 0) << c.orientation;
        EXPECT_EQ(r.size.width, c.w) << c.orientation << " x" << c.scale;
        EXPECT_EQ(r.size.height, c.h) << c.orientation << " x" << c.scale;
    }
}

TEST(RootViewController, NeverAutorotatesAndRemembersTheFrame) {
    RefPtr<RootViewController> c = makeRef<RootViewController>(CCSize(768, 1024));
    for (int o = 0; o <= 5; ++o) EXPECT_FALSE(c->shouldAutorotateToInterfaceOrientation(o));
    c->willRotateToInterfaceOrientation(3, 0.3);  // no GL view: only the frame is computed
    // The 768x1024 size given at construction is swapped by orientation 3, giving 1024x768.
    EXPECT_EQ(c->lastFrame().size.width, 1024);
    EXPECT_EQ(c->lastFrame().size.height, 768);
}
