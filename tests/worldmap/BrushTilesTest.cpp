// Render-target tiles and what brush layers paint into them: redirection, clearing, reading back,
// the channel masks of the layers, the eraser, forked bands confined to an area, and the same
// pixels for the same stroke. Golden pictures show each channel of a tile region as grey, side by
// side (red, green, blue, alpha), in tests/worldmap/golden/.
#include <gtest/gtest.h>

#include <cmath>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "platform/PropertyList.h"
#include "worldmap/MapGLSupport.h"
#include "worldmap/BrushTestSupport.h"
#include "worldmap/brush/BrushFork.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/MapHijackLayer.h"

using namespace brushtest;

namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr int kRegion = 128;

using maptest::golden;

// A soft round brush: white, alpha falling from the centre to the rim (premultiplied).
std::vector<uint8_t> roundBrushPixels() {
    // The 64 x 64 stamp is built row by row, four equal bytes per pixel, so the brush is white
    // with premultiplied alpha.
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // r is the distance from the grid centre (31.5, 31.5), scaled so the rim is 1. For
            // pixel (31, 31), hypot(0.5, 0.5) / 31.5 ≈ 0.022, which gives alpha ≈ 255. At the rim
            // r = 1 gives 0, and corners past the rim clamp to 0.
            const double r = std::hypot(x - 31.5, y - 31.5) / 31.5;
            const auto a = uint8_t(std::lround(255 * std::clamp(1 - r * r, 0.0, 1.0)));
            px.insert(px.end(), {a, a, a, a});
        }
    return px;
}

// Bottom-up RGBA rows of a tile region, top row first.
std::vector<uint8_t> readTile(MapHijackLayer* tile, int x, int y, int w, int h) {
    // Hijacking makes the tile's buffer current, so readRect reads the tile and not the window.
    // Stopping afterwards puts the previous buffer back before the next drawing.
    tile->startHijacking();
    std::vector<uint8_t> px = rendertest::readRect(x, y, w, h);
    tile->stopHijacking();
    // readRect gives rows bottom-up. After the flip, row 0 is the tile's top, so the tests index a
    // map y with kRegion - 1 - y.
    return rendertest::flipRows(px, w, h);
}

// The four channels of a picture as grey panels side by side.
std::vector<uint8_t> channelPanels(const std::vector<uint8_t>& px, int w, int h) {
    // The output is 4w wide and h tall. Channel c of pixel (x, y) lands at column c * w + x. For w
    // = 128, the blue channel (c = 2) of pixel (3, 0) is written at byte (256 + 3) * 4.
    std::vector<uint8_t> out(size_t(w) * 4 * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const uint8_t v = px[(size_t(y) * w + x) * 4 + c];
                uint8_t* o = &out[(size_t(y) * w * 4 + size_t(c) * w + x) * 4];
                o[0] = o[1] = o[2] = v;
                // The panel alpha is opaque, so the alpha channel shows as grey like the other
                // three.
                o[3] = 255;
            }
    return out;
}

// One GL context for every drawing test of the program (shader programs belong to their context).
class BrushTiles : public maptest::MapGLTest {
protected:
    void SetUp() override {
        MapGLTest::SetUp();
        if (HasFatalFailure()) return;
        // Tiles made by these tests use indices 0 to 7, and each test starts only when poolSize
        // equals kMapTiles.
        ASSERT_EQ(MapHijackLayer::poolSize(), MapHijackLayer::kMapTiles);
        brush_ = rendertest::makeTexture(64, 64, roundBrushPixels());
        // plainStroke writes brushFile "round", and the owner answers brushTexturesByFile with
        // this map, so every stroke finds this stamp.
        owner.textures["round"] = brush_;
    }
    void TearDown() override {
        // brush_ stays 0 when SetUp returned after a fatal failure, so there is then nothing to
        // delete.
        if (brush_) glDeleteTextures(1, &brush_);
        MapGLTest::TearDown();
    }

    // Ticks the layers and paints them into the tiles until all are finished.
    void paint(const std::vector<BrushLayer*>& layers, const std::vector<MapHijackLayer*>& tiles, int maxTicks = 600) {
        // Every layer gets the owner before its first tick.
        for (BrushLayer* l : layers) l->setParentMDL(&owner);
        for (int i = 0; i < maxTicks; ++i) {
            bool all = true;
            // tick comes before && so every layer ticks in every round. With the operands swapped,
            // a false `all` would skip the remaining layers' ticks.
            for (BrushLayer* l : layers) all = l->tick(kTick) && all;
            // Painting after each tick, the last one included, puts the final stamps in the tiles
            // before paint returns.
            BrushLayer::paintIntoTiles(layers, tiles, &owner);
            if (all) return;
        }
        // This is a non-fatal failure, so the test goes on to check whatever was painted.
        ADD_FAILURE() << "the strokes did not finish";
    }
    static RefPtr<BrushLayer> layerWith(const std::vector<RefPtr<BrushFill>>& strokes, int ndx) {
        BrushLayer::BrushesByFile byFile;
        for (const auto& s : strokes) {
            // Each stroke is activated and grouped under its brushFile; here every group is
            // "round". ndx is the brush layer constant that the layer is built with.
            s->activate();
            byFile[s->brushFile()].push_back(s);
        }
        return BrushLayer::initWithBrushesByFile(byFile, ndx);
    }
    static RefPtr<BrushFill> stroke(const std::vector<cpVect>& points, const std::string& layer, float opacity = 0.5f) {
        // The override is set after plainStroke's defaults, so it replaces "0.5". Note that
        // std::to_string(1.0f) gives "1.000000".
        return BrushFill::initWithSettings(plainStroke(points, layer, {{"brushOpacity", std::to_string(opacity)}}), "s", false,
                                           BRUSH_LINE_TAG);
    }

    GLuint brush_ = 0;
    Owner owner;
};

}  // namespace

TEST_F(BrushTiles, RedirectionAndBoxes) {
    // The offset's fraction is dropped: x 1024.7 gives a box starting at 1024, and the box is 1024
    // units on each side.
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpv(1024.7, 0), 2);
    EXPECT_EQ(tile->boundingBox(), BrushBox::of(1024, 0, 2048, 1024));
    // Overlap includes the edge: a box starting at 2048 touches the tile, one starting at 2049
    // does not.
    EXPECT_TRUE(tile->overlaps(BrushBox::of(2048, 10, 2100, 20)));  // touching the right edge
    EXPECT_FALSE(tile->overlaps(BrushBox::of(2049, 10, 2100, 20)));
    RefPtr<MapHijackLayer> first = MapHijackLayer::initWithOffset(MapHijackLayer::mapTileOffset(0), 0);
    EXPECT_FALSE(first->overlaps(BrushBox::none()));
    // These checks, together with the seam test, expect mapTileOffset(7) at (3072, 1024) and
    // mapTileOffset(2) starting at x 1024.
    EXPECT_EQ(MapHijackLayer::mapTileOffset(7).x, 3072);
    EXPECT_EQ(MapHijackLayer::mapTileOffset(7).y, 1024);

    // The buffer and the model-view matrix are recorded so that the checks after stopHijacking can
    // compare against them.
    const GLuint before = GLHelper::currentBuffer();
    const kmMat4 modelView = kmGLGetMatrix(KM_GL_MODELVIEW);
    tile->startHijacking();
    EXPECT_EQ(GLHelper::currentBuffer(), tile->textureBuffer());
    tile->startHijacking();  // a second start changes nothing
    // A single stop after two starts restores `before`.
    tile->stopHijacking();
    EXPECT_EQ(GLHelper::currentBuffer(), before);
    EXPECT_FALSE(tile->isHijacking());
    EXPECT_EQ(kmGLGetMatrix(KM_GL_MODELVIEW), modelView);
}

TEST_F(BrushTiles, PictureKeepsItsColourAndClearsItsAlpha) {
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpvzero, 3);
    std::vector<uint8_t> picture(size_t(1024) * 1024 * 4);
    // Every pixel is (200, 100, 50, 255).
    for (size_t i = 0; i < picture.size(); i += 4) picture[i] = 200, picture[i + 1] = 100, picture[i + 2] = 50, picture[i + 3] = 255;
    const GLuint texture = rendertest::makeTexture(1024, 1024, picture);
    tile->setTexture(texture);
    std::vector<uint8_t> px = readTile(tile.get(), 500, 500, 2, 2);
    // The tile shows the picture's colour, but its alpha reads as 0.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{200, 100, 50, 0}));
    tile->fillClean();
    px = readTile(tile.get(), 0, 1023, 1, 1);
    // After fillClean the alpha is 255 and the colour is kept; row 1023 is the tile's top row.
    EXPECT_EQ(px, (std::vector<uint8_t>{200, 100, 50, 255}));
    // Alpha only: colour 0, the tile's alpha; the top row comes first.
    std::optional<CCImage> alpha = tile->newCGImage(true);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->width, 1024);
    EXPECT_EQ(std::vector<uint8_t>(alpha->data.begin(), alpha->data.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    // clean zeroes all four channels.
    tile->clean();
    EXPECT_EQ(readTile(tile.get(), 10, 10, 1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The tile goes back to its own texture before the picture's texture is deleted on the next
    // line.
    tile->setTextureToNdx(3);
    glDeleteTextures(1, &texture);
}

TEST_F(BrushTiles, ReadBackHasTheTopRowFirst) {
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpvzero, 4);
    // The stroke runs at full opacity along y = 10, near the bottom of the tile in map
    // coordinates.
    RefPtr<BrushLayer> layer = layerWith({stroke({{10, 10}, {40, 10}}, "BRUSH_ALL", 1)}, BRUSH_ALL);
    paint({layer.get()}, {tile.get()});
    std::optional<CCImage> image = tile->newCGImage(false);
    ASSERT_TRUE(image);
    // Rows are counted from the top, so map y 10 is row 1023 - 10 = 1013.
    auto at = [&](int x, int yFromTop) { return &image->data[(size_t(yFromTop) * 1024 + x) * 4]; };
    EXPECT_GT(at(25, 1023 - 10)[0], 100);  // painted near the bottom of the tile
    EXPECT_EQ(at(25, 10)[0], 0);
    EXPECT_EQ(at(25, 1023 - 10)[3], 255);  // without alpha the image is opaque
    EXPECT_FALSE(tile->saveCurrentScreenToFile("brush_tile_4", false));
}

TEST_F(BrushTiles, EachLayerPaintsItsChannels) {
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpv(0, 0), 0);
    // One stroke per layer, each through a band of its own; the last one crosses them all.
    RefPtr<BrushLayer> background = layerWith({stroke({{8, 16}, {120, 16}}, "BRUSH_BACKGROUND")}, BRUSH_BACKGROUND);
    RefPtr<BrushLayer> fill = layerWith({stroke({{8, 48}, {120, 48}}, "BRUSH_FILL")}, BRUSH_FILL);
    RefPtr<BrushLayer> outline = layerWith({stroke({{8, 80}, {120, 80}}, "BRUSH_OUTLINE")}, BRUSH_OUTLINE);
    RefPtr<BrushLayer> highlight = layerWith({stroke({{8, 112}, {120, 112}}, "BRUSH_HIGHLIGHT")}, BRUSH_HIGHLIGHT);
    RefPtr<BrushLayer> all =
        layerWith({stroke({{100, 8}, {100, 120}}, "BRUSH_FILL_HIGHLIGH_BACKGROUND")}, BRUSH_FILL_HIGHLIGH_BACKGROUND);
    paint({background.get(), fill.get(), outline.get(), highlight.get(), all.get()}, {tile.get()});
    // The read pixels show the layers' channels: background red, fill green, outline blue,
    // highlight alpha. x 40 lies clear of the vertical stroke at x 100 that paints all of them.
    const std::vector<uint8_t> px = readTile(tile.get(), 0, 0, kRegion, kRegion);
    auto at = [&](int x, int y) { return &px[(size_t(kRegion - 1 - y) * kRegion + x) * 4]; };
    EXPECT_GT(at(40, 16)[0], 60);
    // The background band at y 16 has only red, with green, blue and alpha all at 0.
    EXPECT_EQ(at(40, 16)[1] + at(40, 16)[2] + at(40, 16)[3], 0);
    EXPECT_GT(at(40, 48)[1], 60);
    EXPECT_GT(at(40, 80)[2], 60);
    EXPECT_GT(at(40, 112)[3], 60);
    EXPECT_EQ(at(40, 112)[0] + at(40, 112)[1] + at(40, 112)[2], 0);
    // The golden picture is kRegion * 4 wide because channelPanels puts four panels side by side;
    // 2 is the tolerance.
    testsupport::expectGolden(golden("brush_channels"), kRegion * 4, kRegion, channelPanels(px, kRegion, kRegion), 2);
}

TEST_F(BrushTiles, EraserTakesFromEveryChannel) {
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpv(0, 0), 0);
    // This closed path traces the rectangle edges y 40, x 120, y 90, painting every channel at
    // full opacity.
    RefPtr<BrushLayer> all = layerWith({stroke({{8, 40}, {120, 40}, {120, 90}, {8, 90}}, "BRUSH_ALL", 1)}, BRUSH_ALL);
    paint({all.get()}, {tile.get()});
    // The eraser runs down x 30 and then diagonally to (90, 8). At y 40 the diagonal is at x ≈ 30
    // + 60 * 80 / 112 ≈ 73, far from x 110.
    RefPtr<BrushLayer> eraser = layerWith({stroke({{30, 8}, {30, 120}, {90, 8}}, "BRUSH_ERASER", 1)}, BRUSH_ERASER);
    paint({eraser.get()}, {tile.get()});
    const std::vector<uint8_t> px = readTile(tile.get(), 0, 0, kRegion, kRegion);
    auto at = [&](int x, int y) { return &px[(size_t(kRegion - 1 - y) * kRegion + x) * 4]; };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(at(30, 40)[c], 0) << "erased, channel " << c;
        EXPECT_GT(at(110, 40)[c], 200) << "kept, channel " << c;
    }
    testsupport::expectGolden(golden("brush_eraser"), kRegion * 4, kRegion, channelPanels(px, kRegion, kRegion), 2);
}

TEST_F(BrushTiles, SameStrokeSamePixels) {
    RefPtr<MapHijackLayer> a = MapHijackLayer::initWithOffset(cpv(0, 0), 5);
    RefPtr<MapHijackLayer> b = MapHijackLayer::initWithOffset(cpv(0, 0), 6);
    const std::vector<cpVect> path{{10, 10}, {110, 30}, {60, 120}};
    RefPtr<BrushLayer> first = layerWith({stroke(path, "BRUSH_ALL")}, BRUSH_ALL);
    // Tiles 5, 6 and 7 are separate, so each result comes only from its own layer.
    paint({first.get()}, {a.get()});
    // Something else paints in between, drawing random numbers of its own.
    RefPtr<MapHijackLayer> c = MapHijackLayer::initWithOffset(cpv(0, 0), 7);
    RefPtr<BrushLayer> other = layerWith({stroke({{0, 0}, {128, 128}}, "BRUSH_FILL")}, BRUSH_FILL);
    paint({other.get()}, {c.get()});
    RefPtr<BrushLayer> second = layerWith({stroke(path, "BRUSH_ALL")}, BRUSH_ALL);
    paint({second.get()}, {b.get()});
    const std::vector<uint8_t> pa = readTile(a.get(), 0, 0, kRegion, kRegion), pb = readTile(b.get(), 0, 0, kRegion, kRegion);
    // Equal pixels mean the stroke's jitter and scattering do not depend on the drawing done
    // between the two strokes.
    EXPECT_EQ(pa, pb);
    EXPECT_NE(pa, readTile(c.get(), 0, 0, kRegion, kRegion));
}

TEST_F(BrushTiles, StampsReachOnlyTheTilesTheyTouch) {
    RefPtr<MapHijackLayer> left = MapHijackLayer::initWithOffset(MapHijackLayer::mapTileOffset(0), 0);
    RefPtr<MapHijackLayer> right = MapHijackLayer::initWithOffset(MapHijackLayer::mapTileOffset(2), 2);
    // A stroke across the seam at x = 1024 paints both tiles, each at its own place.
    RefPtr<BrushLayer> layer = layerWith({stroke({{964, 64}, {1084, 64}}, "BRUSH_ALL", 1)}, BRUSH_ALL);
    paint({layer.get()}, {left.get(), right.get()});
    EXPECT_GT(readTile(left.get(), 1000, 64, 1, 1)[0], 100);
    EXPECT_GT(readTile(right.get(), 40, 64, 1, 1)[0], 100);
    // Local x 200 is map x 1224, well past the stroke's end at 1084.
    EXPECT_EQ(readTile(right.get(), 200, 64, 1, 1)[0], 0);
}

TEST_F(BrushTiles, ForkedBandStaysInItsArea) {
    // The area: a triangle over the middle of the region.
    const std::string xml = R"(<plist version="1.0"><dict><key>id</key><string>area</string>
<key>type</key><string>FORK_AREA_TAG</string><key>pos</key><string>{0, 0}</string>
<key>stationary</key><string>true</string>
<key>shapes</key><array><array><string>{10, 10}</string><string>{64, 118}</string><string>{118, 10}</string></array></array>
</dict></plist>)";
    std::optional<PlistValue> data = Plist::parse(xml);
    ASSERT_TRUE(data);
    RefPtr<LevelDataReader> reader = makeRef<LevelDataReader>();
    RefPtr<ConstructData> area = ConstructData::initWithData(*data, reader.get());
    // The fork needs the area's shape points; without them the band would have nothing to stay
    // inside.
    ASSERT_FALSE(area->shapePointLists().empty());

    PlistValue s = plainStroke({{0, 64}, {128, 64}}, "BRUSH_FILL",
                               {{"brushSpeed", "300"}, {"forkNSpikes", "12"}, {"forkWidth", "128"}, {"forkWaveSpeed", "4"},
                                {"forkWaveHeight", "6"}, {"forkWaveLength", "10"}, {"brushOpacity", "0.6"}});
    // The overrides come after the defaults, so opacity is 0.6 and speed 300. The band of twelve
    // spikes is 128 wide over a horizontal path at y 64.
    RefPtr<BrushFork> fork = BrushFork::initWithSettings(s, "band", false, area.get(), nullptr, BRUSH_LINE_TAG);
    ASSERT_EQ(fork->brushes().size(), 12u);
    EXPECT_TRUE(BrushForkSpike::validPos(cpv(64, 40), fork->shapes()));
    // (64, 40) lies inside the triangle (10, 10), (64, 118), (118, 10); (5, 100) lies outside it.
    EXPECT_FALSE(BrushForkSpike::validPos(cpv(5, 100), fork->shapes()));
    RefPtr<MapHijackLayer> tile = MapHijackLayer::initWithOffset(cpv(0, 0), 1);
    RefPtr<BrushLayer> layer = layerWith({fork}, BRUSH_FILL);
    paint({layer.get()}, {tile.get()});
    // paint returning means every brush finished, and the fork's own path must be at its end too.
    EXPECT_TRUE(fork->path()->atEnd());
    const std::vector<uint8_t> px = readTile(tile.get(), 0, 0, kRegion, kRegion);
    auto at = [&](int x, int y) { return &px[(size_t(kRegion - 1 - y) * kRegion + x) * 4]; };
    // The layer is BRUSH_FILL, so the band shows in the green channel.
    EXPECT_GT(at(64, 40)[1], 60);
    EXPECT_EQ(at(4, 124)[1], 0);  // far outside the triangle: no stamp reaches it
    testsupport::expectGolden(golden("brush_fork_area"), kRegion * 4, kRegion, channelPanels(px, kRegion, kRegion), 2);
}
