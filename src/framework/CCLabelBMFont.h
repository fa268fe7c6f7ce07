#pragma once
// Text drawn with a bitmap font: one sprite per glyph in a batch node on the font's page image.
// Lines break at '\n' and, with a width set, at blanks before the width is passed.
#include <string>

#include "framework/CCBMFontConfiguration.h"
#include "framework/CCProtocols.h"
#include "framework/CCSpriteBatchNode.h"

enum CCTextAlignment {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};

enum CCVerticalTextAlignment {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

constexpr float kCCLabelAutomaticWidth = -1;

class CCLabelBMFont : public CCSpriteBatchNode, public CCRGBAProtocol {
public:
    // Null (with a logged error) when the font description or its page image cannot be loaded.
    static RefPtr<CCLabelBMFont> labelWithString(const std::string& text, const std::string& fntFile);
    static RefPtr<CCLabelBMFont> labelWithString(const std::string& text, const std::string& fntFile, float width,
                                                 CCTextAlignment alignment, const CCPoint& imageOffset = CCPointZero);
    bool initWithString(const std::string& text, const std::string& fntFile, float width = kCCLabelAutomaticWidth,
                        CCTextAlignment alignment = kCCTextAlignmentLeft, const CCPoint& imageOffset = CCPointZero);

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setAlignment(CCTextAlignment a);
    CCTextAlignment alignment() const { return alignment_; }
    // Line width in points for wrapping; kCCLabelAutomaticWidth for no wrapping.
    void setWidth(float width);
    float width() const { return width_; }
    const std::string& fntFile() const { return fntFile_; }
    CCBMFontConfiguration* configuration() const { return configuration_.get(); }

    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return opacity_; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }
    void setAnchorPoint(const CCPoint& p) override;

private:
    void createFontChars();
    void updateChildrenColor();

    std::string text_;
    std::string fntFile_;
    RefPtr<CCBMFontConfiguration> configuration_;
    float width_ = kCCLabelAutomaticWidth;
    CCTextAlignment alignment_ = kCCTextAlignmentLeft;
    CCPoint imageOffset_;
    ccColor3B color_ = ccWHITE;
    uint8_t opacity_ = 255;
    bool opacityModifyRGB_ = true;
};
