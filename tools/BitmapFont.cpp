/*
 * Turns each font spec into a bitmap font: FreeType rasterises every charset character the font
 * has into a Glyph holding its coverage and a widened border coverage, then the glyphs are
 * shelf-packed in charset order onto one page. The page is painted as white glyphs over black
 * borders and saved as a PNG. A text ".fnt" file records each glyph's place, offsets and advance
 * on that page. writeFonts runs this for every entry of allFonts with the default font file.
 */
#include "BitmapFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "ContentFiles.h"
#include "platform/Log.h"

namespace content {
namespace {

// One rendered character. w and h include b pixels of border on each side, and fill and outline
// are both w*h, row by row.
struct Glyph {
    uint32_t code;
    int w = 0, h = 0;          // with the border
    int xoff = 0, yoff = 0, advance = 0;
    std::vector<uint8_t> fill;     // glyph coverage, w*h
    std::vector<uint8_t> outline;  // border coverage, w*h
    int x = 0, y = 0;              // place on the page
};

// The characters of the fonts: printable ASCII and Latin-1 (enough for the European translations).
std::vector<uint32_t> charset() {
    std::vector<uint32_t> cs;
    for (uint32_t c = 32; c < 127; ++c) cs.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cs.push_back(c);
    return cs;
}

}  // namespace

std::vector<FontSpec> allFonts() {
    return {
        {"existence_font", 36, 2},   {"existence_14_b1", 14, 1}, {"existence_18_b1", 18, 1},
        {"existence_20_b1", 20, 1},  {"existence_20_b2", 20, 2}, {"existence_22_b1", 22, 1},
        {"existence_24_b1", 24, 1},  {"existence_32_b1", 32, 1}, {"existence_54_b1", 54, 1},
    };
}

bool writeBitmapFont(const std::filesystem::path& dir, const FontSpec& spec, const std::filesystem::path& ttf) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    if (FT_New_Face(lib, ttf.c_str(), 0, &face) != 0) {
        zlog::error("cannot open font {}", ttf.string());
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.pixelSize));
    const int b = spec.border;
    // FreeType metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels.
    const int base = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);

    std::vector<Glyph> glyphs;
    for (uint32_t c : charset()) {
        // Characters the face lacks are left out entirely, so the "chars count" in the .fnt counts
        // only the glyphs actually rendered.
        if (FT_Get_Char_Index(face, c) == 0) continue;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        Glyph gl;
        gl.code = c;
        int bw = int(g->bitmap.width), bh = int(g->bitmap.rows);
        // Blank glyphs such as the space get a 0x0 box but keep their advance.
        gl.w = bw > 0 ? bw + 2 * b : 0;
        gl.h = bh > 0 ? bh + 2 * b : 0;
        gl.xoff = g->bitmap_left - b;
        // yoff runs down from the top of the line. Example: base 28, bitmap_top 20 and b 1 give 28
        // - 20 - 1 = 7.
        gl.yoff = base - g->bitmap_top - b;
        gl.advance = int(g->advance.x >> 6);
        gl.fill.assign(size_t(gl.w) * gl.h, 0);
        gl.outline.assign(size_t(gl.w) * gl.h, 0);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                gl.fill[size_t(y + b) * gl.w + x + b] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        // the border: the coverage spread over a disc of radius b
        for (int y = 0; y < gl.h; ++y) {
            for (int x = 0; x < gl.w; ++x) {
                int best = 0;
                for (int dy = -b; dy <= b; ++dy) {
                    for (int dx = -b; dx <= b; ++dx) {
                        // The slack of +b rounds out the disc. For b=1 the limit is 2, so all
                        // eight neighbours count. For b=2 the limit is 6, so (2,1) counts but the
                        // corner (2,2) does not.
                        if (dx * dx + dy * dy > b * b + b) continue;
                        int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= gl.w || sy >= gl.h) continue;
                        // The outline takes the largest fill coverage in the disc, so it covers
                        // the glyph itself as well as its rim.
                        best = std::max<int>(best, gl.fill[size_t(sy) * gl.w + sx]);
                    }
                }
                gl.outline[size_t(y) * gl.w + x] = uint8_t(best);
            }
        }
        glyphs.push_back(std::move(gl));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // shelf packing in code order
    int pageW = spec.pixelSize > 40 ? 1024 : 512;
    // A 1-pixel gap is kept at the page edges and between glyphs and shelves.
    int x = 1, y = 1, shelf = 0;
    for (auto& g : glyphs) {
        if (x + g.w + 1 > pageW) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        g.x = x;
        g.y = y;
        x += g.w + 1;
        shelf = std::max(shelf, g.h);
    }
    // The smallest power of two from 16 that fits the last shelf plus its margin. Example: y 100
    // and shelf 40 need 141, so the page is 256 high.
    int pageH = 16;
    while (pageH < y + shelf + 1) pageH *= 2;

    Canvas page(pageW, pageH);
    // Cairo requires a flush before writing raw pixels and mark_dirty after, or it may use stale
    // contents.
    cairo_surface_flush(page.surface());
    unsigned char* data = cairo_image_surface_get_data(page.surface());
    int stride = cairo_image_surface_get_stride(page.surface());
    for (const auto& g : glyphs) {
        for (int yy = 0; yy < g.h; ++yy) {
            for (int xx = 0; xx < g.w; ++xx) {
                double f = g.fill[size_t(yy) * g.w + xx] / 255.0, o = g.outline[size_t(yy) * g.w + xx] / 255.0;
                // The fill is laid over the outline. Colour comes only from the fill, so pixels
                // with only outline are black and glyph edges blend from white to black.
                double a = f + o * (1 - f);
                uint32_t A = uint32_t(std::lround(a * 255)), C = uint32_t(std::lround(f * 255));  // premultiplied white
                *reinterpret_cast<uint32_t*>(data + (g.y + yy) * stride + (g.x + xx) * 4) =
                    (A << 24) | (C << 16) | (C << 8) | C;
            }
        }
    }
    cairo_surface_mark_dirty(page.surface());

    std::string fnt;
    fnt += fmt::format(
        "info face=\"existence\" size={} bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=1,1 outline={}\n",
        spec.pixelSize, b);
    fnt += fmt::format("common lineHeight={} base={} scaleW={} scaleH={} pages=1 packed=0\n", lineHeight, base, pageW,
                       pageH);
    fnt += fmt::format("page id=0 file=\"{}.png\"\n", spec.name);
    fnt += fmt::format("chars count={}\n", glyphs.size());
    for (const auto& g : glyphs) {
        fnt += fmt::format(
            "char id={} x={} y={} width={} height={} xoffset={} yoffset={} xadvance={} page=0 chnl=15\n", g.code, g.x,
            g.y, g.w, g.h, g.xoff, g.yoff, g.advance);
    }
    bool ok = page.writePng(dir / (spec.name + ".png"));
    // The "&& ok" after the call makes the .fnt get written even when the PNG failed.
    ok = writeFile(dir / (spec.name + ".fnt"), fnt) && ok;
    return ok;
}

bool writeFonts(const std::filesystem::path& dir) {
    bool ok = true;
    // Each font is attempted even after a failure, and the result is false if any font failed.
    for (const auto& f : allFonts()) ok = writeBitmapFont(dir, f) && ok;
    return ok;
}

}  // namespace content
