#include "framework/CCLabelTTF.h"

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

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr int kMaxTextureSide = 4096;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) zlog::error("CCLabelTTF: FreeType cannot start");
        return l;
    }();
    return lib;
}

FT_Face faceFor(const std::string& path) {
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
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find(what) != std::string::npos;
}

struct LaidGlyph {
    FT_UInt index;
    int x;  // pen position in pixels
};
struct LaidLine {
    std::vector<LaidGlyph> glyphs;
    int width = 0;
};

}  // namespace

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
    if (!(fontSize > 0) || fontSize > 512) {
        zlog::error("CCLabelTTF: font size {} out of range", fontSize);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(fontSize)));
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);
    const int boxWidth = dimensions.width > 0 ? int(dimensions.width) : 0;

    std::vector<LaidLine> lines(1);
    int pen = 0;
    FT_UInt prevIndex = 0;
    size_t lastBreak = 0;
    for (uint32_t cp : ccUTF8ToCodepoints(text)) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            prevIndex = 0;
            lastBreak = 0;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        const int advance = int(face->glyph->advance.x >> 6);
        if (prevIndex && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, prevIndex, index, FT_KERNING_DEFAULT, &k) == 0) pen += int(k.x >> 6);
        }
        LaidLine* line = &lines.back();
        if (boxWidth > 0 && cp != ' ' && pen + advance > boxWidth && lastBreak > 0) {
            LaidLine next;
            // Everything after the last blank moves; when the blank ended the line, only the
            // glyph being placed does.
            const int shift = lastBreak < line->glyphs.size() ? line->glyphs[lastBreak].x : pen;
            for (size_t i = lastBreak; i < line->glyphs.size(); ++i)
                next.glyphs.push_back({line->glyphs[i].index, line->glyphs[i].x - shift});
            line->glyphs.resize(lastBreak);
            pen -= shift;
            lines.push_back(std::move(next));
            line = &lines.back();
            lastBreak = 0;
        }
        line->glyphs.push_back({index, pen});
        pen += advance;
        if (cp != ' ') line->width = pen;
        else lastBreak = line->glyphs.size();
        prevIndex = index;
    }
    int textWidth = 0;
    for (auto& l : lines) textWidth = std::max(textWidth, l.width);
    const int textHeight = lineHeight * int(lines.size());
    out.width = boxWidth > 0 ? boxWidth : std::max(textWidth, 1);
    out.height = dimensions.height > 0 ? int(dimensions.height) : std::max(textHeight, 1);
    if (out.width > kMaxTextureSide || out.height > kMaxTextureSide) {
        zlog::error("CCLabelTTF: text of {}x{} pixels is too large", out.width, out.height);
        return false;
    }
    out.alpha.assign(size_t(out.width) * out.height, 0);
    int top = 0;
    if (vAlignment == kCCVerticalTextAlignmentCenter) top = (out.height - textHeight) / 2;
    if (vAlignment == kCCVerticalTextAlignmentBottom) top = out.height - textHeight;
    for (size_t li = 0; li < lines.size(); ++li) {
        const LaidLine& line = lines[li];
        int shift = 0;
        if (hAlignment == kCCTextAlignmentCenter) shift = (out.width - line.width) / 2;
        if (hAlignment == kCCTextAlignmentRight) shift = out.width - line.width;
        const int baseline = top + int(li) * lineHeight + ascender;
        for (const LaidGlyph& g : line.glyphs) {
            if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int x0 = shift + g.x + face->glyph->bitmap_left;
            const int y0 = baseline - face->glyph->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = y0 + int(r);
                if (y < 0 || y >= out.height) continue;
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int x = x0 + int(c);
                    if (x < 0 || x >= out.width) continue;
                    uint8_t& dst = out.alpha[size_t(y) * out.width + x];
                    dst = std::max(dst, bm.buffer[r * unsigned(bm.pitch) + c]);
                }
            }
        }
    }
    return true;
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
    for (size_t i = 0; i < bm.alpha.size(); ++i) std::fill_n(img.data.begin() + long(i * 4), 4, bm.alpha[i]);
    auto tex = makeRef<CCTexture2D>();
    if (!tex->initWithImage(img, kCCTexture2DPixelFormat_RGBA8888)) return false;
    setTexture(tex.get());
    setTextureRect(CCRect(0, 0, bm.width, bm.height));
    return true;
}

void CCLabelTTF::setString(const std::string& text) {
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
    if (size == fontSize_) return;
    fontSize_ = size;
    updateTexture();
}
