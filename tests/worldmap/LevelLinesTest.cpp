// Level lines: the ribbon mesh of a line, the draw-in animation, grouping by texture into one
// buffer, and drawing with one colour (golden picture of two textures) and through the tile mask.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "worldmap/MapGLSupport.h"
#include "worldmap/TexturedLevelLine.h"

using namespace maptest;

namespace {

// Builds a level-line record as plist text: each point becomes a string such as "{100, 0}" (the
// doubled braces are fmt's escape for one brace), the width is written as text, and the pairs in
// `more` are set after the three standard keys.
PlistValue lineRecord(const std::vector<cpVect>& points, float width, const std::string& texture = "t",
                      std::initializer_list<std::pair<const char*, std::string>> more = {}) {
    PlistValue d = PlistValue::dict();
    PlistValue list = PlistValue::array();
    for (cpVect p : points) list.push(PlistValue(fmt::format("{{{}, {}}}", p.x, p.y)));
    d.set("linePoints", std::move(list));
    d.set("lineWidth", PlistValue(fmt::format("{}", width)));
    d.set("lineTexture", PlistValue(texture));
    for (const auto& [k, v] : more) d.set(k, PlistValue(v));
    return d;
}

// With GL name 0 and a 64 x 32 size, the geometry tests need no GL texture; the width and height
// are what the texture coordinates below divide by.
TexturedLevelLine::Texture fakeTexture(const std::string& path, GLuint name = 0, float w = 64, float h = 32) {
    return TexturedLevelLine::Texture{path, name, w, h};
}

}  // namespace

TEST(LevelLines, StraightLineMesh) {
    RefPtr<TexturedLevelLine> l =
        TexturedLevelLine::initWithData(lineRecord({{0, 0}, {100, 0}}, 20), false, fakeTexture("a.png"));
    ASSERT_EQ(l->nVerts(), 4);
    // Width 20 puts each point's two vertices 10 units to either side of it, the left one (+y for
    // a line running along +x) first.
    const std::vector<std::pair<float, float>> expected{{0, 10}, {0, -10}, {100, 10}, {100, -10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(l->lineVerts()[size_t(i)].x, expected[size_t(i)].first) << i;
        EXPECT_FLOAT_EQ(l->lineVerts()[size_t(i)].y, expected[size_t(i)].second) << i;
    }
    // Each segment between two point pairs makes two triangles sharing the edge 1–2.
    EXPECT_EQ(l->indices(), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    // One texel per unit along, centred across.
    EXPECT_FLOAT_EQ(l->texCoords()[2].u, 100.0f / 64);
    // Across the line v is centred on 0.5: 0.5 + 10/32 = 0.8125 on the left edge, 0.1875 on the
    // right.
    EXPECT_FLOAT_EQ(l->texCoords()[0].v, 0.5f + 10.0f / 32);
    EXPECT_FLOAT_EQ(l->texCoords()[1].v, 0.5f - 10.0f / 32);
    // The box spans the vertices, so it is widened by half the width on the y axis.
    EXPECT_EQ(l->bb(), BrushBox::of(0, -10, 100, 10));
    EXPECT_FLOAT_EQ(l->lineColors()[0].a, 1);
    // A record with no toLock key leaves eraseWithLocks false; one with a toLock key turns it on.
    EXPECT_FALSE(l->eraseWithLocks());
    EXPECT_TRUE(TexturedLevelLine::initWithData(lineRecord({{0, 0}, {1, 0}}, 2, "t", {{"toLock", "lock_f"}}), false,
                                                fakeTexture("a.png"))
                    ->eraseWithLocks());
    // One point: one pair of vertices and no triangles.
    RefPtr<TexturedLevelLine> dot = TexturedLevelLine::initWithData(lineRecord({{5, 5}}, 4), false, fakeTexture("a.png"));
    EXPECT_EQ(dot->nVerts(), 2);
    EXPECT_EQ(dot->nIndices(), 0);
}

// Vertex pairs 0–1, 2–3 and 4–5 belong to the three points, so 2 and 3 are the corner's.
TEST(LevelLines, CornerJointLiesOnTheBisector) {
    RefPtr<TexturedLevelLine> l =
        TexturedLevelLine::initWithData(lineRecord({{0, 0}, {100, 0}, {100, 100}}, 20), false, fakeTexture("a.png"));
    // At the right angle the joint vertices stand at half the width along the bisector, not widened.
    const ccVertex2F left = l->lineVerts()[2], right = l->lineVerts()[3];
    EXPECT_NEAR(std::hypot(left.x - 100, left.y), 10, 1e-4);
    EXPECT_NEAR(left.x, 100 - 10 / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(left.y, 10 / std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(right.x, 100 + 10 / std::sqrt(2.0), 1e-4);
    // The last pair takes the last edge's direction.
    EXPECT_FLOAT_EQ(l->lineVerts()[4].x, 90);
    EXPECT_FLOAT_EQ(l->lineVerts()[4].y, 100);
    // Length sums the edges: 100 + 100.
    EXPECT_FLOAT_EQ(l->length(), 200);
}

TEST(LevelLines, DrawInAnimation) {
    RefPtr<TexturedLevelLine> l = TexturedLevelLine::initWithData(
        lineRecord({{0, 0}, {40, 0}, {55, 0}, {80, 0}}, 4, "t", {{"lineBrushSpeed", "50"}, {"lineFadeLength", "10"}}), true,
        fakeTexture("a.png"));
    // With the animation flag set, the line starts fully transparent.
    EXPECT_EQ(l->lineColors()[0].a, 0);
    // Speed 50 over one second puts the head at 50 units. The points at 40, 55 and 80 units then
    // read 1, 0.5 and 0 with a fade length of 10.
    l->tick(1);  // the head at 50 units
    EXPECT_EQ(l->opacityForNdx(1), 1);
    EXPECT_FLOAT_EQ(l->opacityForNdx(2), 0.5f);
    EXPECT_EQ(l->opacityForNdx(3), 0);
    // Vertex 4 is the first of point 2's pair, so its red carries that point's 0.5.
    EXPECT_FLOAT_EQ(l->lineColors()[4].r, 0.5f);
}

TEST(LevelLines, GroupsByTextureIntoOneBuffer) {
    std::vector<RefPtr<TexturedLevelLine>> lines{
        TexturedLevelLine::initWithData(lineRecord({{0, 0}, {10, 0}}, 2), false, fakeTexture("a.png")),
        TexturedLevelLine::initWithData(lineRecord({{0, 5}, {10, 5}, {20, 5}}, 2), false, fakeTexture("b.png")),
        TexturedLevelLine::initWithData(lineRecord({{0, 9}, {10, 9}}, 2), false, fakeTexture("a.png")),
    };
    // Lines a, b, a give two groups, the a group first with both of its lines.
    RefPtr<LevelLinesLayer> layer = LevelLinesLayer::initWithLines({});
    layer->setLines(lines);
    ASSERT_EQ(layer->levelLinesLayers().size(), 2u);
    TexturedLevelLines* a = layer->levelLinesLayers()[0].get();
    ASSERT_EQ(a->levelLines().size(), 2u);
    // Two straight lines of 4 vertices and 6 indices each.
    EXPECT_EQ(a->nVerts, 8);
    EXPECT_EQ(a->nIndices, 12);
    // The second line's indices follow the first's vertices.
    EXPECT_EQ(std::vector<uint16_t>(a->indices.begin() + 6, a->indices.end()), (std::vector<uint16_t>{4, 5, 6, 5, 7, 6}));
    // Vertex 4 is the first of the third line, at y = 9 + 1 for half width 1.
    EXPECT_FLOAT_EQ(a->fadeTexCoords[4].v, (9 + 1) / 1024.0f);
    // The union of all three lines' boxes: x 0..20, y -1 (first line, half width 1) to 10 (third
    // line).
    EXPECT_EQ(*layer->linesBB(), BrushBox::of(0, -1, 20, 10));
    // The layer's alpha goes into the colours written to the group.
    layer->setAlpha(0.25f);
    // The alpha reaches the group's colours only when tick writes them.
    layer->tick(0.1f);
    EXPECT_FLOAT_EQ(a->lineColors[5].g, 0.25f);
}

class LevelLinesDrawing : public MapGLTest {};

TEST_F(LevelLinesDrawing, TwoTexturesWithOneColour) {
    // Texture A: red stripes along the line; texture B: green fading across it.
    std::vector<uint8_t> a, b;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Texture A is opaque red in its left 8 columns and clear in the rest; B's green and
            // alpha fall by 12 per row.
            const uint8_t on = x < 8 ? 255 : 0;
            a.insert(a.end(), {on, 0, 0, on});
            const auto g = uint8_t(255 - y * 12);
            b.insert(b.end(), {0, g, 0, g});
        }
    const GLuint ta = rendertest::makeTexture(16, 16, a), tb = rendertest::makeTexture(16, 16, b);
    for (GLuint t : {ta, tb}) {
        ccGLBindTexture2D(t);
        // Along a line u runs past 1 (108 units over a 16-texel width), so the textures must
        // repeat.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    std::vector<RefPtr<TexturedLevelLine>> lines{
        TexturedLevelLine::initWithData(lineRecord({{10, 30}, {118, 30}}, 16), false, fakeTexture("a", ta, 16, 16)),
        TexturedLevelLine::initWithData(lineRecord({{10, 60}, {64, 110}, {118, 60}}, 12), false, fakeTexture("b", tb, 16, 16)),
    };
    RefPtr<LevelLinesLayer> layer = LevelLinesLayer::initWithLines({});
    layer->setLines(lines);
    layer->setAlpha(1);
    layer->tick(0);
    layer->drawWithColor({1, 1, 1, 1});
    const std::vector<uint8_t> px = screen();
    // At x 12 the first line is 2 units in, which lands on a red texel. y 50 lies between the
    // first line (22..38) and the second (from 54 at x 10), so the pixel stays black.
    EXPECT_GT(at(px, 12, 30)[0], 200);
    EXPECT_EQ(at(px, 12, 50)[0] + at(px, 12, 50)[1], 0);
    // Up to 2 per channel may differ from the golden picture.
    testsupport::expectGolden(golden("level_lines_two_textures"), kSize, kSize, px, 2);

    // With the layer's alpha of 0.5, white gives half white.
    clearScreen();
    layer->setAlpha(0.5f);
    // The tick is needed again to write the new alpha into the colours before drawing.
    layer->tick(0);
    layer->drawWithColor({1, 1, 1, 1});
    EXPECT_NEAR(at(screen(), 12, 30)[0], 128, 2);
    glDeleteTextures(1, &ta);
    glDeleteTextures(1, &tb);
}
