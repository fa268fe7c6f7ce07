// Map drawings, polygon fades and the fading sprite batch: placement, the image chosen for a map
// state, the batch's buffers, and drawings revealed through a painted mask (golden pictures).
#include <gtest/gtest.h>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "worldmap/BrushTestSupport.h"
#include "worldmap/FadingSprite.h"
#include "worldmap/FadingSpriteBatchNode.h"
#include "worldmap/MapGLSupport.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/brush/BrushLayer.h"

using namespace maptest;

namespace {

// A drawing without a condition gets no drawingEnabledInState key at all, so it acts as the base
// state.
PlistValue drawingData(const std::string& file, const std::string& condition = "") {
    PlistValue d = PlistValue::dict();
    d.set("spriteFileName", PlistValue(file));
    if (!condition.empty()) d.set("drawingEnabledInState", PlistValue(condition));
    return d;
}

RefPtr<MapOpeningPath> pathOf(std::initializer_list<const char*> areas) {
    RefPtr<MapOpeningPath> p = makeRef<MapOpeningPath>();
    // Each name becomes an opened area of the path, in order.
    for (const char* a : areas) p->unsafeAddPart(a);
    return p;
}

}  // namespace

TEST(FadingSprites, PlacementAndPolygonCoordinates) {
    // The sprite is 1024 square and centred on the given point. Its corner is (1536 - 512, 600 -
    // 512) = (1024, 88), which is tile x 1024 / 1024 = 1 and tile y 0. The texture is -1 until one
    // is set.
    RefPtr<FadingSprite> s = FadingSprite::initWithPosition(cpv(1536, 600), "drawing", {drawingData("forest")});
    EXPECT_EQ(s->pos().x, 1024);
    EXPECT_EQ(s->pos().y, 88);
    EXPECT_EQ(s->tileX(), 1);
    EXPECT_EQ(s->tileY(), 0);
    EXPECT_EQ(s->texture(), -1);
    // The opposite corner is pos + 1024 = (2048, 1112).
    EXPECT_EQ(s->verts()[3].x, 2048);
    EXPECT_EQ(s->verts()[3].y, 1112);
    // The fourth point cannot complete a triangle, so only the first three are used.
    RefPtr<PolyFade> poly = PolyFade::initWithPoints({{1100, 100}, {1200, 100}, {1100, 300}, {5, 5}}, s.get());
    ASSERT_EQ(poly->nVerts, 3);  // whole triangles only
    // Drawing coordinates are relative to the sprite: u = (1100 - 1024) / 1024 ≈ 0.0742 and v = 1
    // - (100 - 88) / 1024 ≈ 0.9883.
    EXPECT_NEAR(poly->texCoords[0].u, 0.0742, 1e-4);
    EXPECT_NEAR(poly->texCoords[0].v, 0.9883, 1e-4);
    EXPECT_NEAR(poly->fadeTexCoords[0].u, 0.0742, 1e-4);
    // Fade coordinates are relative to the tile mask: v = 100 / 1024 ≈ 0.0977, with no flip.
    EXPECT_NEAR(poly->fadeTexCoords[0].v, 0.0977, 1e-4);
}

TEST(FadingSprites, LaterAlternatesWinWhenTheirConditionHolds) {
    RefPtr<FadingSprite> s = FadingSprite::initWithPosition(
        cpv(512, 512), "drawing", {drawingData("base"), drawingData("alt_a", "F"), drawingData("alt_b", "M")});
    EXPECT_EQ(s->stateForPath(pathOf({})), std::optional<size_t>(0));
    // The last state whose condition holds wins. With {T, F} only alt_a's "F" holds, which gives
    // 1; adding M gives 2.
    EXPECT_EQ(s->stateForPath(pathOf({"T", "F"})), std::optional<size_t>(1));
    EXPECT_EQ(s->stateForPath(pathOf({"T", "F", "M"})), std::optional<size_t>(2));
    // M alone is enough for alt_b; the conditions of earlier states are not needed.
    EXPECT_EQ(s->stateForPath(pathOf({"M"})), std::optional<size_t>(2));
    // A forced name replaces every state's picture.
    RefPtr<FadingSprite> forced = FadingSprite::initWithPosition(cpv(0, 0), "d", {drawingData("base"), drawingData("x", "F")},
                                                                 std::string("tutorial_picture"));
    for (const auto& state : forced->spriteStates()) EXPECT_NE(state->spriteFile.find("tutorial_picture"), std::string::npos);
}

TEST(FadingSprites, SheetFramesAndQuads) {
    // This forgets frames left by earlier tests, so only this sheet's frames can be found.
    FadingSpriteBatchNode::cleanupAfterLevel();
    PlistValue sheet = PlistValue::dict();
    PlistValue meta = PlistValue::dict();
    meta.set("format", PlistValue("3"));
    meta.set("size", PlistValue("{256, 256}"));
    sheet.set("metadata", meta);
    PlistValue frames = PlistValue::dict();
    PlistValue frame = PlistValue::dict();
    frame.set("spriteSize", PlistValue("{100, 50}"));
    frame.set("spriteOffset", PlistValue("{0, 0}"));
    frame.set("spriteSourceSize", PlistValue("{100, 50}"));
    frame.set("textureRect", PlistValue("{{28, 0}, {100, 50}}"));
    frame.set("textureRotated", PlistValue(false));
    frames.set("title.png", frame);
    sheet.set("frames", frames);
    FadingSpriteBatchNode::readSheetData("sheet3.plist", sheet);
    FSTileData* data = FadingSpriteBatchNode::tileDataNamed("title.png");
    ASSERT_NE(data, nullptr);
    // For a 256 sheet, the frame at x 28 that is 100 wide spans u 28/256 to 128/256. Its 50-unit
    // height gives v from 50/256 down to 0.
    EXPECT_FLOAT_EQ(data->texCoords[0].u, 28.0f / 256);
    EXPECT_FLOAT_EQ(data->texCoords[0].v, 50.0f / 256);
    EXPECT_FLOAT_EQ(data->texCoords[4].u, 128.0f / 256);
    EXPECT_FLOAT_EQ(data->texCoords[4].v, 0);
    // Other formats give no frames.
    meta.set("format", PlistValue("2"));
    sheet.set("metadata", meta);
    frames.set("other.png", frame);
    sheet.set("frames", frames);
    // With format "2" the sheet is read, but other.png gets no frame.
    FadingSpriteBatchNode::readSheetData("sheet2.plist", sheet);
    EXPECT_EQ(FadingSpriteBatchNode::tileDataNamed("other.png"), nullptr);

    RefPtr<FSpriteTile> tile = FSpriteTile::initWithTileName("title.png", cpv(200, 100), cpv(1, 0), cpv(1, 1));
    // The 100 x 50 frame is centred on (200, 100), giving 150..250 by 75..125; verts[4] is the far
    // corner (250, 125).
    EXPECT_EQ(tile->boundingBox(), BrushBox::of(150, 75, 250, 125));
    EXPECT_FLOAT_EQ(tile->verts()[4].x, 250);
    EXPECT_FLOAT_EQ(tile->verts()[4].y, 125);
    RefPtr<FSpriteTile> unknown = FSpriteTile::initWithTileName("nothing.png", cpv(5, 5), cpv(1, 0), cpv(1, 1));
    // An unknown name gives an empty box at the tile's position.
    EXPECT_EQ(unknown->boundingBox(), BrushBox::of(5, 5, 5, 5));

    // The level teardown forgets the frames.
    FadingSpriteBatchNode::cleanupAfterLevel();
    EXPECT_EQ(FadingSpriteBatchNode::tileDataNamed("title.png"), nullptr);
    FadingSpriteBatchNode::readSheetData("sheet3.plist", sheet);  // read again (now of format 2)
}

TEST(FadingSprites, BatchGrowsRewritesAndRemoves) {
    // The batch starts with room for 2 sprites.
    RefPtr<FadingSpriteBatchNode> batch = FadingSpriteBatchNode::initWithPlist("", "", 2);
    // "sq" is a 10 x 10 frame, so each tile spans its x ± 5.
    FadingSpriteBatchNode::createTileDataWithRect(CCRect(0, 0, 10, 10), cpvzero, CCSize(10, 10), "sq", 64);
    std::vector<RefPtr<FSpriteTile>> tiles;
    for (int i = 0; i < 3; ++i) {
        tiles.push_back(FSpriteTile::initWithTileName("sq", cpv(20 * i, 0), cpv(1, 0), cpv(1, 1)));
        batch->addSprite(tiles.back().get());
    }
    // The third sprite doubles the capacity from 2 to 4. verts holds 24 entries, 6 per slot, so
    // verts[6] is the second tile's first corner: 20 - 5 = 15.
    EXPECT_EQ(batch->currentCapacity(), 4);
    EXPECT_EQ(batch->verts.size(), 24u);
    EXPECT_FLOAT_EQ(batch->verts[6].x, 15);  // the second tile's first corner, written again after growing
    // Tiles at x 0, 20 and 40 give a box from -5 to 45.
    EXPECT_EQ(*batch->boundingBox(), BrushBox::of(-5, -5, 45, 5));
    // An invisible tile keeps its slot; its alpha is 0 after the next tick.
    tiles[1]->isVisible = false;
    batch->tick(0);
    // colors[6] belongs to the hidden second tile: its alpha becomes 0, while its red keeps 0.5.
    EXPECT_EQ(batch->colors[6].a, 0);
    EXPECT_FLOAT_EQ(batch->colors[6].r, 0.5f);
    // Removing rewrites the rest from the start.
    tiles[0]->removeAfterDraw = true;
    batch->removeAfterDrawSprites();
    ASSERT_EQ(batch->visibleSprites().size(), 2u);
    EXPECT_EQ(tiles[0]->parent(), nullptr);
    // Tile 2 moves to slot 1, so verts[6] becomes 40 - 5 = 35, and the box shrinks to 15..45.
    EXPECT_EQ(tiles[2]->spriteNdx(), 1);
    EXPECT_FLOAT_EQ(batch->verts[6].x, 35);
    EXPECT_EQ(*batch->boundingBox(), BrushBox::of(15, -5, 45, 5));
    batch->removeSprite(tiles[0].get());  // not in the batch: only the box is recomputed
    EXPECT_EQ(batch->visibleSprites().size(), 2u);
    // The tile data "sq" created above is dropped here, so it does not reach later tests.
    FadingSpriteBatchNode::cleanupAfterLevel();
}

namespace {

// A 64 x 64 picture: background (red) on the left, fill (green) in the middle, an outline (blue)
// frame on the right part.
std::vector<uint8_t> regionPicture() {
    // Column x < 22 is red and 22..43 is green. From 44 on, blue draws a grid whose lines are 4
    // units thick every 16: (50, 2) is blue, (50, 8) is black.
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            if (x < 22) r = 255;
            else if (x < 44) g = 255;
            else b = (y % 16 < 4 || x % 16 < 4) ? 255 : 0;
            px.insert(px.end(), {r, g, b, 255});
        }
    return px;
}

class FadingDrawing : public MapGLTest {
protected:
    void SetUp() override {
        MapGLTest::SetUp();
        if (HasFatalFailure()) return;
        // The drawing covers tile 0; the screen constants of a 1024-unit screen make its second
        // coordinates the tile mask's.
        Defaults::initWithDisplaySize(CCSize(1024, 1024));
        picture_ = rendertest::makeTexture(64, 64, regionPicture());
        // The pattern is a 1 x 1 white texture bound to unit 1 by useDrawingShader.
        pattern_ = rendertest::makeTexture(1, 1, {255, 255, 255, 255});
        // The stamp is a hard-edged, fully opaque white 2 x 2 texture.
        brush_ = rendertest::makeTexture(2, 2, std::vector<uint8_t>(16, 255));
        owner_.textures["round"] = brush_;
        // The centre (512, 512) puts the sprite's corner at (0, 0), over tile 0, like tile_.
        sprite_ = FadingSprite::initWithPosition(cpv(512, 512), "drawing", {drawingData("regions")});
        sprite_->setTexture(picture_);
        tile_ = MapHijackLayer::initWithOffset(cpvzero, 0);
    }
    void TearDown() override {
        // The sprite is released before the textures it draws are deleted.
        sprite_ = nullptr;
        for (GLuint t : {picture_, pattern_, brush_}) glDeleteTextures(1, &t);
        Defaults::initWithDisplaySize(CCSize(kSize, kSize));
        MapGLTest::TearDown();
    }
    // The map's drawing shader over the whole tile, shown in the window at 1/8 scale.
    CCGLProgram* useDrawingShader() {
        clearScreen();
        kmGLMatrixMode(KM_GL_PROJECTION);
        // The projection spans the tile's 1024 units. Screen pixel (10, 64) is tile point (80,
        // 512).
        kmGLLoadMatrix(kmMat4OrthographicProjection(0, 1024, 0, 1024, -1024, 1024));
        kmGLMatrixMode(KM_GL_MODELVIEW);
        CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey("FadingDrawing");
        p->use();
        p->setUniformsForBuiltins();
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture1"), 1);
        p->setUniformLocationWith1i(p->uniformLocationForName("CC_Texture2"), 2);
        // The offset is zero because tile_ sits at the map origin.
        p->setUniformLocationWith2f(p->uniformLocationForName("u_offset_vec"), 0, 0);
        p->setUniformLocationWith4f(p->uniformLocationForName("u_bg_color"), 0.9f, 0.8f, 0.6f, 1);
        p->setUniformLocationWith4f(p->uniformLocationForName("u_fill_color"), 0.3f, 0.6f, 0.3f, 1);
        p->setUniformLocationWith4f(p->uniformLocationForName("u_outline_color"), 0.1f, 0.1f, 0.3f, 1);
        ccGLBindTexture2DN(1, pattern_);
        // The blend treats the source as premultiplied alpha.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return p;
    }

    GLuint picture_ = 0, pattern_ = 0, brush_ = 0;
    brushtest::Owner owner_;
    RefPtr<FadingSprite> sprite_;
    RefPtr<MapHijackLayer> tile_;
};

}  // namespace

TEST_F(FadingDrawing, DrawingShowsOnlyWherePainted) {
    // Broad strokes of every channel over the left half of the tile.
    std::vector<RefPtr<BrushFill>> strokes;
    // Eleven strokes, at y 40, 130, … 1000, each end by x 430. That is about screen x 54, so
    // screen x 10 is painted and x 120 (tile x 960) is not.
    for (int y = 40; y < 1024; y += 90)
        strokes.push_back(BrushFill::initWithSettings(
            brushtest::plainStroke({{0, double(y)}, {430, double(y + 20)}}, "BRUSH_ALL",
                                   {{"brushScale", "1.2"}, {"brushSpacing", "20"}, {"brushOpacity", "0.6"}, {"brushScattering", "20"}}),
            "half" + std::to_string(y), false, BRUSH_LINE_TAG));
    BrushLayer::BrushesByFile byFile;
    for (auto& s : strokes) {
        s->activate();
        byFile["round"].push_back(s);
    }
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile(byFile, BRUSH_ALL);
    for (int i = 0; i < 120 && !layer->tick(1.0f / 60); ++i) BrushLayer::paintIntoTiles({layer.get()}, {tile_.get()}, &owner_);
    BrushLayer::paintIntoTiles({layer.get()}, {tile_.get()}, &owner_);

    useDrawingShader();
    sprite_->drawWithFadeTexture(tile_->texture());
    const std::vector<uint8_t> px = screen();
    // Tile x 80 is picture x 5, in the red background region, so the background colour shows.
    EXPECT_GT(at(px, 10, 64)[0], 100);  // background colour on the left
    EXPECT_EQ(at(px, 120, 64)[0] + at(px, 120, 64)[1] + at(px, 120, 64)[2], 0);  // nothing unpainted
    testsupport::expectGolden(golden("fading_sprite_half_mask"), kSize, kSize, px, 2);
}

TEST_F(FadingDrawing, PolygonFadeShowsItsTriangle) {
    // A mask painted in every channel everywhere.
    const GLuint white = rendertest::makeTexture(4, 4, std::vector<uint8_t>(64, 255));
    // A white mask has every channel painted everywhere, so only the polygon limits what is drawn.
    tile_->setTexture(white);
    RefPtr<PolyFade> poly = PolyFade::initWithPoints({{100, 100}, {512, 920}, {920, 100}}, sprite_.get());
    sprite_->addPolyRenderArea(poly.get());
    useDrawingShader();
    poly->drawWithFadeTexture(tile_->texture());
    const std::vector<uint8_t> px = screen();
    // Screen (64, 40) is tile (512, 320): inside the triangle and at picture x 32, the green fill
    // region.
    EXPECT_GT(at(px, 64, 40)[1], 100);  // fill colour inside
    // Screen (5, 120) is tile (40, 960), outside the triangle.
    EXPECT_EQ(at(px, 5, 120)[0] + at(px, 5, 120)[1], 0);
    testsupport::expectGolden(golden("polygon_fade"), kSize, kSize, px, 2);
    // The tile goes back to its own texture before the white one is deleted.
    tile_->setTextureToNdx(0);
    glDeleteTextures(1, &white);
}
