#pragma once
// Text rendered with FreeType into a texture and shown as a sprite. System font names map to
// Debian's DejaVu fonts (bold names to the bold face); a name ending in ".ttf" is looked for as
// a file (path or bundle) first. Fixed dimensions wrap lines at blanks and align the text in
// that box; without dimensions the texture is as large as the text.
#include <string>

#include "framework/CCLabelBMFont.h"
#include "framework/CCSprite.h"

class CCLabelTTF : public CCSprite {
public:
    static RefPtr<CCLabelTTF> labelWithString(const std::string& text, const std::string& fontName, float fontSize);
    static RefPtr<CCLabelTTF> labelWithString(const std::string& text, const CCSize& dimensions,
                                              CCTextAlignment hAlignment, const std::string& fontName, float fontSize);
    static RefPtr<CCLabelTTF> labelWithString(const std::string& text, const CCSize& dimensions,
                                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment,
                                              const std::string& fontName, float fontSize);
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize);
    bool initWithString(const std::string& text, const CCSize& dimensions, CCTextAlignment hAlignment,
                        CCVerticalTextAlignment vAlignment, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    const CCSize& dimensions() const { return dimensions_; }
    void setDimensions(const CCSize& d);
    CCTextAlignment horizontalAlignment() const { return hAlignment_; }
    void setHorizontalAlignment(CCTextAlignment a);
    CCVerticalTextAlignment verticalAlignment() const { return vAlignment_; }
    void setVerticalAlignment(CCVerticalTextAlignment a);
    const std::string& fontName() const { return fontName_; }
    void setFontName(const std::string& name);
    float fontSize() const { return fontSize_; }
    void setFontSize(float size);

    // The font file a font name resolves to (empty when no font can be found).
    static std::string fontPathForName(const std::string& fontName);

private:
    bool updateTexture();

    std::string text_;
    std::string fontName_;
    float fontSize_ = 12;
    CCSize dimensions_;
    CCTextAlignment hAlignment_ = kCCTextAlignmentLeft;
    CCVerticalTextAlignment vAlignment_ = kCCVerticalTextAlignmentTop;
};

// The code points of the text in the order they show on screen, line by line (right-to-left runs
// reordered, Arabic letters in their joined forms). Exposed for tests.
std::u32string ccVisualOrder(const std::string& text);

// Renders text into an alpha coverage bitmap (rows top first); glyphs the font lacks come from an
// installed CJK font when there is one. Exposed for tests and tools.
struct CCTextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};
bool ccRenderText(const std::string& text, const std::string& fontPath, float fontSize, const CCSize& dimensions,
                  CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, CCTextBitmap& out);
