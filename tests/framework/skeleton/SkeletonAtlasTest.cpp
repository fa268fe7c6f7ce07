// Reading the text atlas: page attributes, region rectangles and texture coordinates, both the
// older (xy/size/orig/offset) and newer (bounds/offsets) region syntax, and refusal of bad text.
#include <GLES2/gl2.h>

#include "SkeletonTestSupport.h"

using skel::Atlas;

// Reads the fixture atlas and checks its single page, then each region. Texture coordinates are
// the packed rectangle divided by the page size. For example, body's u2 is (0 + 8) / 32 and its v2
// is (0 + 20) / 32.
TEST(SkeletonAtlas, FixtureRegionsAndTextureCoords) {
    auto atlas = skeltest::fixtureAtlas();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->pages().size(), 1u);
    const auto& page = atlas->pages()[0];
    EXPECT_EQ(page.name, "test_skeleton.png");
    EXPECT_EQ(page.width, 32);
    EXPECT_EQ(page.height, 32);
    EXPECT_EQ(page.minFilter, uint32_t(GL_NEAREST));
    EXPECT_EQ(page.magFilter, uint32_t(GL_NEAREST));
    EXPECT_EQ(page.wrapS, uint32_t(GL_CLAMP_TO_EDGE));

    // Each case gives the packed rectangle, the turned flag, the original size and offset, and the
    // expected page coordinates.
    struct Case {
        const char* name;
        int x, y, w, h;
        bool rotate;
        int ow, oh, ox, oy;
        float u, v, u2, v2;
    };
    const Case cases[] = {
        {"body", 0, 0, 8, 20, false, 8, 20, 0, 0, 0, 0, 8 / 32.f, 20 / 32.f},
        // Stored turned: 16x4 shown, 4x16 on the page.
        {"arm", 10, 0, 16, 4, true, 16, 4, 0, 0, 10 / 32.f, 0, 14 / 32.f, 16 / 32.f},
        {"badge", 16, 0, 6, 6, false, 8, 8, 1, 1, 16 / 32.f, 0, 22 / 32.f, 6 / 32.f},
    };
    // An exact count, so a parser that produces extra regions fails here even when every named
    // region matches.
    ASSERT_EQ(atlas->regions().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const skel::AtlasRegion* r = atlas->findRegion(c.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->page, 0);
        EXPECT_EQ(r->x, c.x);
        EXPECT_EQ(r->y, c.y);
        EXPECT_EQ(r->width, c.w);
        EXPECT_EQ(r->height, c.h);
        EXPECT_EQ(r->rotate, c.rotate);
        EXPECT_EQ(r->originalWidth, c.ow);
        EXPECT_EQ(r->originalHeight, c.oh);
        EXPECT_EQ(r->offsetX, c.ox);
        EXPECT_EQ(r->offsetY, c.oy);
        // For badge the coordinates span the packed 6x6, (16 + 6) / 32, not its 8x8 original size.
        EXPECT_FLOAT_EQ(r->u, c.u);
        EXPECT_FLOAT_EQ(r->v, c.v);
        EXPECT_FLOAT_EQ(r->u2, c.u2);
        EXPECT_FLOAT_EQ(r->v2, c.v2);
    }
    EXPECT_EQ(atlas->findRegion("nothing"), nullptr);
}

// The text mixes line endings. A blank "\r\n" line ends the first page, and the second page uses
// CRLF throughout, so both forms have to separate lines.
TEST(SkeletonAtlas, SeveralPagesNewerSyntaxAndDefaults) {
    const char* text =
        "first.png\n"
        "size: 64,32\n"
        "filter: MipMapLinearLinear,MipMapLinearLinear\n"
        "repeat: xy\n"
        "a\n"
        "  bounds: 2,4,10,6\n"
        "  offsets: 1,2,12,9\n"
        "  rotate: 90\n"
        "b\n"
        "  xy: 20, 0\n"
        "  size: 4, 4\n"
        "\r\n"
        "second.png\r\n"
        "c\r\n"
        "  xy: 0, 0\r\n"
        "  size: 5, 7\r\n";
    std::string error;
    auto atlas = Atlas::parse(text, &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages().size(), 2u);
    const auto& p0 = atlas->pages()[0];
    EXPECT_EQ(p0.minFilter, uint32_t(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(p0.magFilter, uint32_t(GL_LINEAR));  // magnification never takes mipmaps
    // "repeat: xy" sets both wrap axes.
    EXPECT_EQ(p0.wrapS, uint32_t(GL_REPEAT));
    EXPECT_EQ(p0.wrapT, uint32_t(GL_REPEAT));

    // bounds is x, y, width, height: 2, 4, 10, 6. offsets is offset x, offset y, original width,
    // original height. "rotate: 90" counts as turned.
    const auto* a = atlas->findRegion("a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->rotate);
    EXPECT_EQ(a->width, 10);
    EXPECT_EQ(a->height, 6);
    EXPECT_EQ(a->originalWidth, 12);
    EXPECT_EQ(a->originalHeight, 9);
    EXPECT_EQ(a->offsetX, 1);
    EXPECT_EQ(a->offsetY, 2);
    // Rotated: the page holds 6 wide x 10 high.
    EXPECT_FLOAT_EQ(a->u2, 8 / 64.f);
    // The height 10 runs across the page columns and the width 6 runs down, so u2 is (2 + 6) / 64
    // and v2 is (4 + 10) / 32.
    EXPECT_FLOAT_EQ(a->v2, 14 / 32.f);

    const auto* b = atlas->findRegion("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->originalWidth, 4);  // no orig line: the region's own size
    EXPECT_EQ(b->originalHeight, 4);

    // The second page has no size line yet: its size (and coordinates) come from its image.
    const auto* c = atlas->findRegion("c");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->page, 1);
    // A width of 0 means the page's size is still unknown at parse time.
    EXPECT_EQ(atlas->pages()[1].width, 0);
    EXPECT_EQ(atlas->pages()[1].name, "second.png");
}

// Blank input gives an atlas with no pages and no regions, not a failure.
TEST(SkeletonAtlas, EmptyTextIsAnEmptyAtlas) {
    for (const char* text : {"", "\n\n", "\r\n"}) {
        auto atlas = Atlas::parse(text);
        ASSERT_TRUE(atlas);
        EXPECT_TRUE(atlas->pages().empty());
        EXPECT_TRUE(atlas->regions().empty());
    }
}

// Each text must fail, and the error it returns must contain the listed reason.
TEST(SkeletonAtlas, MalformedTextIsRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The explicit length 40 keeps the NUL as the last character, after "size: 2,2"; building from
    // a C string would stop before it.
    const std::string nul = std::string("p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 2,2\0\n", 40);
    // A region must lie inside its page. For example, xy 7 with width 2 reaches column 9 of an
    // 8-wide page.
    const Case cases[] = {
        {"size: 8,8\np.png\n", "expected a page image name"},
        {"p.png\nsize: a,b\n", "bad size"},
        {"p.png\nsize: 0,8\n", "bad size"},
        {"p.png\nsize: 8,8\nfilter: Blurry,Linear\n", "bad filter"},
        {"p.png\nsize: 8,8\nrepeat: sometimes\n", "bad repeat"},
        {"p.png\nsize: 8,8\nr\n  rotate: maybe\n  xy: 0,0\n  size: 2,2\n", "bad rotate"},
        {"p.png\nsize: 8,8\nr\n  xy: 0\n  size: 2,2\n", "bad xy"},
        {"p.png\nsize: 8,8\nr\n  xy: 99999999999,0\n  size: 2,2\n", "bad xy"},
        {"p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 2,2,2\n", "bad size"},
        {"p.png\nsize: 8,8\nr\n  xy: 0,0\n", "missing or empty size"},
        {"p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: -2,2\n", "missing or empty size"},
        {"p.png\nsize: 8,8\nr\n  xy: 7,0\n  size: 2,2\n", "does not fit"},
        {"p.png\nsize: 8,8\nr\n  xy: -1,0\n  size: 2,2\n", "does not fit"},
        // Turned, a 2x6 region needs 6 columns on the page.
        {"p.png\nsize: 8,8\nr\n  rotate: true\n  xy: 4,0\n  size: 2,6\n", "does not fit"},
        {"p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 2,2\n  orig: 0,-3\n", "bad original size"},
        {"p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 2,2\n  offsets: 1,2,3\n", "bad offsets"},
        {nul.c_str(), "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // The NUL case is found by pointer identity and passed as the whole std::string, because
        // viewing its c_str would cut the text at the NUL.
        const std::string_view text = c.text == nul.c_str() ? std::string_view(nul) : std::string_view(c.text);
        EXPECT_FALSE(Atlas::parse(text, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// updateMeshUVs maps mesh coordinates given in the region's 0..1 image space onto the page's
// texture coordinates.
TEST(SkeletonAtlas, MeshUVsFollowTurnedRegions) {
    auto atlas = skeltest::fixtureAtlas();
    ASSERT_TRUE(atlas);
    // Image corners (x right, y down, 0..1): top-left, top-right, bottom-right.
    skel::Attachment mesh;
    // Flattened x, y pairs: three corners.
    mesh.regionUVs = {0, 0, 1, 0, 1, 1};
    mesh.updateMeshUVs(*atlas->findRegion("body"));
    // Unturned, each pair scales straight into the body's rectangle: (1, 1) becomes (8/32, 20/32).
    EXPECT_EQ(mesh.uvs, (std::vector<float>{0, 0, 8 / 32.f, 0, 8 / 32.f, 20 / 32.f}));
    // The arm was packed a quarter turn counter-clockwise: its top-left corner is at the packed
    // rectangle's bottom-left, its top-right at the packed top-left.
    mesh.updateMeshUVs(*atlas->findRegion("arm"));
    // The bottom-right corner (1, 1) goes to the packed top-right, (10 + 4) / 32 and 0.
    EXPECT_EQ(mesh.uvs, (std::vector<float>{10 / 32.f, 16 / 32.f, 10 / 32.f, 0, 14 / 32.f, 0}));
}
