/*
 * Builds a label from a bitmap font. The font description is found and cached, and its page image
 * is loaded through the texture cache. Each change of text, width or alignment lays the text out
 * again and rebuilds one sprite per visible glyph. createFontChars works in two passes: it first
 * places glyphs on lines with kerning and wraps at blanks, then turns each glyph into a sprite
 * positioned inside the label's content size. Colour, opacity and the opacity-modifies-colour mode
 * live on the label and are pushed to every glyph sprite after each rebuild, so they survive text
 * changes.
 */
#include "framework/CCLabelBMFont.h"

#include <cmath>
#include <filesystem>

#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// A font file given by path is read from there; a bare name comes from the bundle.
CCBMFontConfiguration* loadConfiguration(const std::string& fntFile, std::string& imagePath) {
    // The error code keeps the filesystem checks from throwing, so a missing or unreadable path
    // simply counts as not a regular file.
    std::error_code ec;
    CCBMFontConfiguration* conf = nullptr;
    std::string dir;
    if (std::filesystem::is_regular_file(fntFile, ec)) {
        // Fonts read from disk stay cached for the life of the process, keyed by the path exactly
        // as given, so two spellings of one file are parsed twice. A file that fails to parse is
        // not stored and is read again on the next call.
        static std::unordered_map<std::string, RefPtr<CCBMFontConfiguration>> byPath;
        auto it = byPath.find(fntFile);
        if (it != byPath.end()) {
            conf = it->second.get();
        } else {
            auto text = Files::readText(fntFile);
            std::string why;
            auto parsed = text ? CCBMFontConfiguration::parse(*text, &why) : std::nullopt;
            if (!parsed) {
                zlog::error("CCLabelBMFont: font {} is unreadable or malformed: {}", fntFile, why);
                return nullptr;
            }
            auto ref = makeRef<CCBMFontConfiguration>(std::move(*parsed));
            byPath[fntFile] = ref;
            conf = ref.get();
        }
        dir = std::filesystem::path(fntFile).parent_path().string();
    } else {
        conf = CCBMFontConfiguration::configurationWithFNTFile(fntFile);
        if (!conf) return nullptr;
    }
    // The page image is looked for beside a font read from disk, under the file name part of the
    // atlas name only. Otherwise, or for bundle fonts where dir is empty, the bare file name goes
    // to the texture cache, so any directory in the atlas name is dropped.
    const std::string leaf = std::filesystem::path(conf->atlasName).filename().string();
    const std::string beside = dir.empty() ? std::string() : (std::filesystem::path(dir) / leaf).string();
    imagePath = !beside.empty() && std::filesystem::is_regular_file(beside, ec) ? beside : leaf;
    return conf;
}

}  // namespace

RefPtr<CCLabelBMFont> CCLabelBMFont::labelWithString(const std::string& text, const std::string& fntFile) {
    return labelWithString(text, fntFile, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero);
}

RefPtr<CCLabelBMFont> CCLabelBMFont::labelWithString(const std::string& text, const std::string& fntFile, float width,
                                                     CCTextAlignment alignment, const CCPoint& imageOffset) {
    auto l = makeRef<CCLabelBMFont>();
    if (!l->initWithString(text, fntFile, width, alignment, imageOffset)) return nullptr;
    return l;
}

bool CCLabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                   CCTextAlignment alignment, const CCPoint& imageOffset) {
    std::string imagePath;
    CCBMFontConfiguration* conf = loadConfiguration(fntFile, imagePath);
    if (!conf) return false;
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(imagePath);
    if (!tex) {
        zlog::error("CCLabelBMFont: page image {} of font {} cannot be loaded", imagePath, fntFile);
        return false;
    }
    // The capacity is the text's byte count, at least 1. Each code point takes at least one byte,
    // so it is never below the number of glyph sprites.
    if (!initWithTexture(tex, unsigned(std::max<size_t>(text.size(), 1)))) return false;
    configuration_ = conf;
    fntFile_ = fntFile;
    width_ = width;
    alignment_ = alignment;
    imageOffset_ = imageOffset;
    // A premultiplied page image turns the mode on, and updateChildrenColor passes it on to every
    // glyph sprite.
    opacityModifyRGB_ = tex->hasPremultipliedAlpha();
    // The base class setter is called directly, so the override's equality check is skipped.
    CCSpriteBatchNode::setAnchorPoint(ccp(0.5, 0.5));
    // setString does the first layout; configuration_ must already be set here, or createFontChars
    // would build nothing.
    setString(text);
    return true;
}

void CCLabelBMFont::setString(const std::string& text) {
    text_ = text;
    createFontChars();
}

void CCLabelBMFont::setAlignment(CCTextAlignment a) {
    alignment_ = a;
    createFontChars();
}

void CCLabelBMFont::setWidth(float width) {
    width_ = width;
    createFontChars();
}

// Only a changed anchor reaches the batch node. Glyphs are not rebuilt, because their positions
// depend on the content size, not on the anchor.
void CCLabelBMFont::setAnchorPoint(const CCPoint& p) {
    if (p == anchorPoint_) return;
    CCSpriteBatchNode::setAnchorPoint(p);
}

void CCLabelBMFont::createFontChars() {
    // Every glyph sprite is dropped and recreated on each call, and tags restart at 0. Before
    // initWithString has set a configuration, the label just stays empty.
    removeAllChildrenWithCleanup(true);
    if (!configuration_) return;
    const CCBMFontConfiguration& conf = *configuration_;
    CCTexture2D* tex = texture();

    // Lay the text out in lines of glyph runs.
    struct Glyph {
        const ccBMFontDef* def;
        double x;
    };
    struct Line {
        std::vector<Glyph> glyphs;
        double width = 0;
    };
    std::vector<Line> lines(1);
    const auto cps = ccUTF8ToCodepoints(text_);
    double pen = 0;
    // prev is the last placed code point and is used for kerning. A glyph the font lacks does not
    // update it, so kerning pairs across the skipped character.
    uint32_t prev = 0;
    size_t lastBreak = 0;  // glyph index after the last blank on the current line
    for (uint32_t cp : cps) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            prev = 0;
            lastBreak = 0;
            continue;
        }
        const ccBMFontDef* def = conf.definition(cp);
        if (!def) {
            zlog::warn("CCLabelBMFont: font {} has no glyph for U+{:04X}", fntFile_, cp);
            continue;
        }
        pen += conf.kerningAmount(prev, cp);
        Line* line = &lines.back();
        // Wrapping needs a positive width, a non-blank glyph that would overrun it, and a blank
        // earlier on the line; a word with no blank before it stays and overflows. Example: width
        // 100, advances 30, text "ab cd". a goes at 0, b at 30, and the blank at 60 sets lastBreak
        // 3 and pen 90. c would end at 120; shift is 90, so c lands at 0 on a new line and d at
        // 30.
        if (width_ > 0 && cp != ' ' && pen + def->xAdvance > width_ && lastBreak > 0) {
            // Move the word after the last blank to a new line.
            Line next;
            // Everything after the last blank moves; when the blank ended the line, only the
            // glyph being placed does.
            const double shift = lastBreak < line->glyphs.size() ? line->glyphs[lastBreak].x : pen;
            for (size_t i = lastBreak; i < line->glyphs.size(); ++i)
                next.glyphs.push_back({line->glyphs[i].def, line->glyphs[i].x - shift});
            // Blanks before the break stay at the end of the old line, where they do not count
            // towards its width.
            line->glyphs.resize(lastBreak);
            pen -= shift;
            lines.push_back(std::move(next));
            line = &lines.back();
            lastBreak = 0;
        }
        line->glyphs.push_back({def, pen});
        pen += def->xAdvance;
        if (cp == ' ') lastBreak = line->glyphs.size();
        prev = cp;
    }
    double maxWidth = 0;
    for (auto& line : lines) {
        double w = 0;
        for (size_t i = 0; i < line.glyphs.size(); ++i) {
            const auto& g = line.glyphs[i];
            // Trailing blanks do not count towards the line's width.
            if (g.def->charID != ' ') w = std::max(w, g.x + g.def->xAdvance);
        }
        line.width = w;
        maxWidth = std::max(maxWidth, w);
    }
    const double lineHeight = conf.commonHeight;
    const double totalHeight = lineHeight * double(lines.size());
    setContentSize(CCSize(std::ceil(maxWidth), totalHeight));

    int tag = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        double shift = 0;
        // Lines align within the widest line; centring rounds down to whole points.
        if (alignment_ == kCCTextAlignmentCenter) shift = std::floor((maxWidth - line.width) / 2);
        if (alignment_ == kCCTextAlignmentRight) shift = maxWidth - line.width;
        const double top = totalHeight - lineHeight * double(li);
        for (const Glyph& g : line.glyphs) {
            const ccBMFontDef& d = *g.def;
            // Glyphs with an empty rect, such as a blank, take up space but get no sprite.
            if (d.rect.size.width <= 0 || d.rect.size.height <= 0) continue;
            CCRect rect(d.rect.origin.x + imageOffset_.x, d.rect.origin.y + imageOffset_.y, d.rect.size.width,
                        d.rect.size.height);
            // After imageOffset is added, the rect must lie wholly inside the page image's pixel
            // size; otherwise the glyph is left out.
            if (rect.origin.x < 0 || rect.origin.y < 0 || rect.maxX() > tex->pixelsWide() ||
                rect.maxY() > tex->pixelsHigh()) {
                zlog::warn("CCLabelBMFont: glyph U+{:04X} of {} lies outside its page image", d.charID, fntFile_);
                continue;
            }
            auto sprite = CCSprite::spriteWithTexture(tex, rect);
            if (!sprite) continue;
            sprite->setPosition(ccp(shift + g.x + d.xOffset + rect.size.width / 2,
                                    top - d.yOffset - rect.size.height / 2));
            // Tags number the sprites from 0 in layout order, line by line.
            addChild(sprite.get(), 0, tag++);
        }
    }
    // The new sprites take on the label's stored colour, opacity and mode here.
    updateChildrenColor();
}

void CCLabelBMFont::updateChildrenColor() {
    // Only children that are CCSprite are touched; any other child is left as it is.
    for (auto& child : children_) {
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) {
            s->setOpacityModifyRGB(opacityModifyRGB_);
            s->setColor(color_);
            s->setOpacity(opacity_);
        }
    }
}

// The value is kept on the label as well, so glyph sprites created by later rebuilds receive it
// too.
void CCLabelBMFont::setColor(const ccColor3B& color) {
    color_ = color;
    updateChildrenColor();
}

void CCLabelBMFont::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateChildrenColor();
}

void CCLabelBMFont::setOpacityModifyRGB(bool modify) {
    opacityModifyRGB_ = modify;
    updateChildrenColor();
}
