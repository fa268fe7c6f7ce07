// The map's screen-corner vignettes (shown by its menu bar while control is taken away) at three
// window shapes: they shade the window right up to its edges in all four corners, with no unshaded
// band along an edge. Compared with committed pictures
// (tests/worldmap/golden/map_vignettes_<w>x<h>.png; ZENT_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "ui/Vignettes.h"
#include "worldmap/MapAppFixture.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace {

struct Shape {
    int w, h;
};

class VignetteCover : public testsupport::MapAppFixture, public ::testing::WithParamInterface<Shape> {
protected:
    VignetteCover() : MapAppFixture("vignette-cover") {}
};

// The brightness (sum of the colour channels) of a window pixel, x from the left, y from the top.
int brightness(const std::vector<uint8_t>& px, int w, int x, int y) {
    const size_t i = (size_t(y) * w + x) * 4;
    return px[i] + px[i + 1] + px[i + 2];
}

}  // namespace

TEST_P(VignetteCover, CornersShadeTheWindowToItsEdges) {
    const int w = GetParam().w, h = GetParam().h;
    ASSERT_NO_FATAL_FAILURE(openMap(w, h, "half_the_levels.data"));
    MapDrawingLayer* map = testsupport::runningMap();
    ASSERT_TRUE(map && map->menuWidget() && map->menuWidget()->vignettes());
    Vignettes* v = map->menuWidget()->vignettes();
    steps(30);
    v->setVignetteOpacity(0);
    const std::vector<uint8_t> clear = grab();
    v->setVignetteOpacity(1);
    const std::vector<uint8_t> shaded = grab();

    // Along every edge, within a corner's reach (a sixth of the window), the vignettes darken the
    // picture from the very first pixel: a band they leave would show the map unshaded.
    const int reachX = w / 6, reachY = h / 6;
    int unshaded = 0, checked = 0;
    auto check = [&](int x, int y) {
        const int before = brightness(clear, w, x, y), after = brightness(shaded, w, x, y);
        if (before < 60) return;  // too dark to tell
        ++checked;
        if (after > before * 0.8) ++unshaded;
    };
    for (int d = 0; d < std::min(reachX, reachY); ++d) {
        for (int x : {d, w - 1 - d}) {
            check(x, 0);
            check(x, h - 1);
        }
        for (int y : {d, h - 1 - d}) {
            check(0, y);
            check(w - 1, y);
        }
    }
    // (The menu bar's icons are drawn over the lower corners: a few of their pixels stay bright.)
    EXPECT_GT(checked, 0);
    EXPECT_LE(unshaded, checked / 100) << unshaded << " of " << checked << " edge pixels near the corners are left unshaded";

    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "worldmap" / "golden" /
                                  ("map_vignettes_" + std::to_string(w) + "x" + std::to_string(h) + ".png"),
                              w, h, shaded, 8);
}

INSTANTIATE_TEST_SUITE_P(Windows, VignetteCover, ::testing::Values(Shape{1024, 768}, Shape{1920, 1080}, Shape{1280, 800}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });
