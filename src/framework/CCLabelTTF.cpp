/*
 * Rasterises text with FreeType into an 8-bit coverage bitmap and uses it as the texture of a
 * sprite label. ccRenderText reorders right-to-left lines and lays the text out with kerning,
 * wrapping at blanks or between CJK characters. It takes glyphs the label's font lacks from
 * fallback faces, sizes the bitmap, and draws each glyph's coverage at its aligned position.
 * CCLabelTTF stores the text, font, size, box and alignments, and each setter that changes one of
 * them renders the whole label again into a new white, premultiplied texture. The FreeType library
 * and every opened face are shared by all labels for the life of the process.
 */
#include "framework/CCLabelTTF.h"

#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "framework/CCBMFontConfiguration.h"
#include "framework/CCImage.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Directory of the DejaVu faces that fontPathForName falls back to.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Neither side of the rendered bitmap may exceed this many pixels; larger text fails to render.
constexpr int kMaxTextureSide = 4096;

FT_Library library() {
    // Started once on first use. A failed start is logged once and leaves null, and faceFor then
    // treats every font as unopenable.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) zlog::error("CCLabelTTF: FreeType cannot start");
        return l;
    }();
    return lib;
}

FT_Face faceFor(const std::string& path) {
    // Faces are keyed by path and never closed. A path that fails to open is stored as null too,
    // so it is logged once and never retried. Pixel size is state of the shared face, so every
    // user sets it before loading glyphs.
    static std::unordered_map<std::string, FT_Face> faces;
    if (auto it = faces.find(path); it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!library() || FT_New_Face(library(), path.c_str(), 0, &face) != 0) {
        zlog::error("CCLabelTTF: cannot open font {}", path);
        face = nullptr;
    }
    faces[path] = face;
    return face;
}

bool containsNoCase(const std::string& s, const char* what) {
    // Only the subject is lowered, so what must already be in lower case.
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(what) != std::string::npos;
}

// Fonts asked for a glyph the label's own font lacks (Chinese, Japanese and Korean text, for
// which DejaVu has none), in this order; those not installed are passed over.
constexpr const char* kFallbackFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

// The face that has a glyph for the code point (the label's own first) and its glyph index; the
// label's face with index 0 (its "missing" glyph) when none has it.
std::pair<FT_Face, FT_UInt> glyphFor(FT_Face face, uint32_t cp) {
    if (FT_UInt index = FT_Get_Char_Index(face, cp)) return {face, index};
    // ASCII characters never go to the fallbacks; they get the label's own missing glyph.
    if (cp < 0x80) return {face, 0};
    std::error_code ec;
    for (const char* path : kFallbackFonts) {
        // Which fallbacks are installed is checked again on every lookup of a non-ASCII character
        // the label's face lacks.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        FT_Face fallback = faceFor(path);
        if (!fallback) continue;
        if (FT_UInt index = FT_Get_Char_Index(fallback, cp)) return {fallback, index};
    }
    return {face, 0};
}

// Ideographs, kana, hangul and their punctuation: text written without blanks, which may break
// between any two of its characters.
bool breaksAnywhere(uint32_t cp) {
    // The ranges cover CJK radicals through unified ideographs (kana included), hangul syllables,
    // compatibility ideographs, halfwidth and fullwidth forms, and the supplementary ideographic
    // plane.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Each line of the text in the order it is read on screen: a line holding right-to-left
// characters (a Hebrew or Arabic name) is reordered from the order it is stored in, Arabic
// letters joined in their connected forms. Lines without any keep their code points as they are.
std::vector<uint32_t> visualOrderOf(const std::vector<uint32_t>& logical) {
    std::vector<uint32_t> out;
    out.reserve(logical.size());
    size_t start = 0;
    // Using <= lets the loop visit the empty segment after a final newline and handle empty text.
    // Example: "ab\n" gives segment "ab", a newline, then an empty segment at 3 that adds nothing,
    // so the output equals the input.
    while (start <= logical.size()) {
        size_t end = start;
        while (end < logical.size() && logical[end] != '\n') ++end;
        std::vector<FriBidiChar> line(logical.begin() + long(start), logical.begin() + long(end));
        const bool rtl = std::any_of(line.begin(), line.end(), [](FriBidiChar c) {
            return FRIBIDI_IS_RTL(fribidi_get_bidi_type(c));
        });
        if (rtl && !line.empty()) {
            std::vector<FriBidiChar> visual(line.size());
            // FRIBIDI_PAR_ON lets FriBidi take the line's direction from its first strong
            // character. If log2vis fails, the line stays in logical order.
            FriBidiParType base = FRIBIDI_PAR_ON;
            if (fribidi_log2vis(line.data(), FriBidiStrIndex(line.size()), &base, visual.data(), nullptr, nullptr,
                                nullptr))
                line = std::move(visual);
            // Joining can merge a pair of letters into one form and leave a zero-width mark.
            line.erase(std::remove(line.begin(), line.end(), FriBidiChar(0xFEFF)), line.end());
        }
        out.insert(out.end(), line.begin(), line.end());
        // A newline is put back only between segments, so the number of lines is kept.
        if (end < logical.size()) out.push_back('\n');
        start = end + 1;
    }
    return out;
}

struct LaidGlyph {
    FT_Face face;
    FT_UInt index;
    // Both positions are whole pixels with kerning already applied, and end minus x is the glyph's
    // advance.
    int x;    // pen position in pixels
    int end;  // pen position after the glyph
    bool blank;
};
struct LaidLine {
    std::vector<LaidGlyph> glyphs;
    int width = 0;

    // The width up to the end of the last glyph that is not a blank.
    void measure() {
        width = 0;
        for (const LaidGlyph& g : glyphs)
            if (!g.blank) width = g.end;
    }
};

}  // namespace

// A name ending in ".ttf" in any case, and longer than that suffix, is tried as a file path, then
// in the bundle. Any other name, or a .ttf found in neither place, gets DejaVu Sans, or the bold
// face when "bold" appears anywhere in the name (e.g. "Arial Bold"). The result is empty when that
// face is not installed, and ccRenderText refuses empty paths.
std::string CCLabelTTF::fontPathForName(const std::string& fontName) {
    std::error_code ec;
    if (fontName.size() > 4 && containsNoCase(fontName.substr(fontName.size() - 4), ".ttf")) {
        if (std::filesystem::is_regular_file(fontName, ec)) return fontName;
        if (auto p = Files::bundlePath(fontName)) return p->string();
    }
    const bool bold = containsNoCase(fontName, "bold");
    std::string path = std::string(kFontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    if (std::filesystem::is_regular_file(path, ec)) return path;
    return {};
}

bool ccRenderText(const std::string& text, const std::string& fontPath, float fontSize, const CCSize& dimensions,
                  CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, CCTextBitmap& out) {
    FT_Face face = fontPath.empty() ? nullptr : faceFor(fontPath);
    if (!face) return false;
    // Sizes must be in (0, 512]; the negated comparison also rejects NaN.
    if (!(fontSize > 0) || fontSize > 512) {
        zlog::error("CCLabelTTF: font size {} out of range", fontSize);
        return false;
    }
    // The size is rounded to whole pixels, halves away from zero: 12.5 becomes 13.
    const FT_UInt pixelSize = FT_UInt(std::lround(fontSize));
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    // FreeType metrics are 26.6 fixed point; shifting right by 6 keeps whole pixels.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);
    // A box width of 0 or less means no wrapping, and the bitmap is as wide as the text.
    const int boxWidth = dimensions.width > 0 ? int(dimensions.width) : 0;

    std::vector<LaidLine> lines(1);
    int pen = 0;
    FT_Face prevFace = nullptr;
    FT_UInt prevIndex = 0;
    uint32_t prevCp = 0;
    size_t lastBreak = 0;
    for (uint32_t cp : visualOrderOf(ccUTF8ToCodepoints(text))) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            prevIndex = 0;
            prevCp = 0;
            lastBreak = 0;
            continue;
        }
        const auto [glyphFace, index] = glyphFor(face, cp);
        // Fallback faces are shared with other labels and sizes, so the pixel size is set every
        // time one is used.
        if (glyphFace != face) FT_Set_Pixel_Sizes(glyphFace, 0, pixelSize);
        // A glyph that fails to load is dropped, and the prev values keep pointing at the last
        // placed glyph.
        if (FT_Load_Glyph(glyphFace, index, FT_LOAD_DEFAULT) != 0) continue;
        const int advance = int(glyphFace->glyph->advance.x >> 6);
        // Kerning applies only between two glyphs of the same face, and never to the first glyph
        // of a line.
        if (prevIndex && prevFace == glyphFace && FT_HAS_KERNING(glyphFace)) {
            FT_Vector k;
            if (FT_Get_Kerning(glyphFace, prevIndex, index, FT_KERNING_DEFAULT, &k) == 0) pen += int(k.x >> 6);
        }
        LaidLine* line = &lines.back();
        // Between two characters of text written without blanks the line may break too.
        if (!line->glyphs.empty() && (breaksAnywhere(cp) || breaksAnywhere(prevCp))) lastBreak = line->glyphs.size();
        // Without any break point on the line, overflowing text stays where it is and is clipped
        // when drawn.
        if (boxWidth > 0 && cp != ' ' && pen + advance > boxWidth && lastBreak > 0) {
            LaidLine next;
            // Everything after the last break moves; when the break is right here, only the
            // glyph being placed does.
            const int shift = lastBreak < line->glyphs.size() ? line->glyphs[lastBreak].x : pen;
            for (size_t i = lastBreak; i < line->glyphs.size(); ++i) {
                LaidGlyph g = line->glyphs[i];
                g.x -= shift;
                g.end -= shift;
                next.glyphs.push_back(g);
            }
            line->glyphs.resize(lastBreak);
            // Both lines are measured again, because the moved glyphs carried the old line's width
            // and blanks now at its end no longer count.
            line->measure();
            next.measure();
            pen -= shift;
            lines.push_back(std::move(next));
            line = &lines.back();
            lastBreak = 0;
        }
        line->glyphs.push_back({glyphFace, index, pen, pen + advance, cp == ' '});
        pen += advance;
        // Only non-blank glyphs extend the width; a blank instead marks the break point after
        // itself.
        if (cp != ' ') line->width = pen;
        else lastBreak = line->glyphs.size();
        prevFace = glyphFace;
        prevIndex = index;
        prevCp = cp;
    }
    int textWidth = 0;
    for (auto& l : lines) textWidth = std::max(textWidth, l.width);
    const int textHeight = lineHeight * int(lines.size());
    // A given box size is used even when the text is smaller or larger; with no box, empty text
    // still gets a 1x1 bitmap.
    out.width = boxWidth > 0 ? boxWidth : std::max(textWidth, 1);
    out.height = dimensions.height > 0 ? int(dimensions.height) : std::max(textHeight, 1);
    if (out.width > kMaxTextureSide || out.height > kMaxTextureSide) {
        zlog::error("CCLabelTTF: text of {}x{} pixels is too large", out.width, out.height);
        return false;
    }
    out.alpha.assign(size_t(out.width) * out.height, 0);
    int top = 0;
    // top is negative when the text is taller than the box. The rows outside the bitmap are
    // skipped by the bounds checks below.
    if (vAlignment == kCCVerticalTextAlignmentCenter) top = (out.height - textHeight) / 2;
    if (vAlignment == kCCVerticalTextAlignmentBottom) top = out.height - textHeight;
    for (size_t li = 0; li < lines.size(); ++li) {
        const LaidLine& line = lines[li];
        int shift = 0;
        // The shift is negative for a line wider than the box, and centring uses integer division.
        if (hAlignment == kCCTextAlignmentCenter) shift = (out.width - line.width) / 2;
        if (hAlignment == kCCTextAlignmentRight) shift = out.width - line.width;
        // Bitmap y runs downward from the top row, so each baseline is the line's top plus the
        // ascender.
        const int baseline = top + int(li) * lineHeight + ascender;
        for (const LaidGlyph& g : line.glyphs) {
            if (g.face != face) FT_Set_Pixel_Sizes(g.face, 0, pixelSize);
            // Glyphs are loaded again, now rendered, at the same pixel size as during layout.
            if (FT_Load_Glyph(g.face, g.index, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bm = g.face->glyph->bitmap;
            // bitmap_left and bitmap_top place the glyph image relative to the pen position and
            // the baseline.
            const int x0 = shift + g.x + g.face->glyph->bitmap_left;
            const int y0 = baseline - g.face->glyph->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = y0 + int(r);
                if (y < 0 || y >= out.height) continue;
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int x = x0 + int(c);
                    if (x < 0 || x >= out.width) continue;
                    uint8_t& dst = out.alpha[size_t(y) * out.width + x];
                    // Overlapping glyphs keep the larger coverage rather than the sum, so a shared
                    // pixel never goes past 255.
                    dst = std::max(dst, bm.buffer[r * unsigned(bm.pitch) + c]);
                }
            }
        }
    }
    return true;
}

std::u32string ccVisualOrder(const std::string& text) {
    // Gives the same code point order that ccRenderText lays out.
    const std::vector<uint32_t> v = visualOrderOf(ccUTF8ToCodepoints(text));
    return std::u32string(v.begin(), v.end());
}

RefPtr<CCLabelTTF> CCLabelTTF::labelWithString(const std::string& text, const std::string& fontName, float fontSize) {
    auto l = makeRef<CCLabelTTF>();
    return l->initWithString(text, fontName, fontSize) ? l : nullptr;
}

RefPtr<CCLabelTTF> CCLabelTTF::labelWithString(const std::string& text, const CCSize& dimensions,
                                               CCTextAlignment hAlignment, const std::string& fontName,
                                               float fontSize) {
    return labelWithString(text, dimensions, hAlignment, kCCVerticalTextAlignmentTop, fontName, fontSize);
}

RefPtr<CCLabelTTF> CCLabelTTF::labelWithString(const std::string& text, const CCSize& dimensions,
                                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment,
                                               const std::string& fontName, float fontSize) {
    auto l = makeRef<CCLabelTTF>();
    return l->initWithString(text, dimensions, hAlignment, vAlignment, fontName, fontSize) ? l : nullptr;
}

bool CCLabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize) {
    // CCSizeZero means no wrapping and a bitmap sized to the text.
    return initWithString(text, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, fontName, fontSize);
}

bool CCLabelTTF::initWithString(const std::string& text, const CCSize& dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment, const std::string& fontName, float fontSize) {
    if (!CCSprite::init()) return false;
    dimensions_ = dimensions;
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    fontName_ = fontName;
    fontSize_ = fontSize;
    text_ = text;
    return updateTexture();
}

bool CCLabelTTF::updateTexture() {
    CCTextBitmap bm;
    // On failure the sprite keeps its previous texture, while the new settings stay stored.
    if (!ccRenderText(text_, fontPathForName(fontName_), fontSize_, dimensions_, hAlignment_, vAlignment_, bm)) {
        zlog::error("CCLabelTTF: cannot render \"{}\" in font {}", text_, fontName_);
        return false;
    }
    // White text, premultiplied: the label's colour tints it.
    CCImage img;
    img.width = bm.width;
    img.height = bm.height;
    img.hasAlpha = true;
    img.data.resize(bm.alpha.size() * 4);
    // Each coverage byte goes into all four channels, which gives white premultiplied by its
    // alpha.
    for (size_t i = 0; i < bm.alpha.size(); ++i) std::fill_n(img.data.begin() + long(i * 4), 4, bm.alpha[i]);
    auto tex = makeRef<CCTexture2D>();
    if (!tex->initWithImage(img, kCCTexture2DPixelFormat_RGBA8888)) return false;
    setTexture(tex.get());
    // The texture rect covers the whole bitmap, so the sprite's size follows the rendered size.
    setTextureRect(CCRect(0, 0, bm.width, bm.height));
    return true;
}

void CCLabelTTF::setString(const std::string& text) {
    // Setters render only when the value actually changes. A failed render is only logged, and the
    // new value is kept anyway.
    if (text == text_) return;
    text_ = text;
    updateTexture();
}

void CCLabelTTF::setDimensions(const CCSize& d) {
    if (d == dimensions_) return;
    dimensions_ = d;
    updateTexture();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment a) {
    if (a == hAlignment_) return;
    hAlignment_ = a;
    updateTexture();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment a) {
    if (a == vAlignment_) return;
    vAlignment_ = a;
    updateTexture();
}

void CCLabelTTF::setFontName(const std::string& name) {
    if (name == fontName_) return;
    fontName_ = name;
    updateTexture();
}

void CCLabelTTF::setFontSize(float size) {
    // The size is compared exactly, so any other float value renders again.
    if (size == fontSize_) return;
    fontSize_ = size;
    updateTexture();
}
