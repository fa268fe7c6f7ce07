#pragma once
// A system-font label that carries its overlay animation's data (final and start position, final
// opacity). Its dimensions are fixed to the size its text took, so a later text keeps the box.
#include <string>
#include <string_view>

#include "framework/CCLabelTTF.h"
#include "ui/AnimData.h"

class CCLabelTTFWithAnimData : public CCLabelTTF, public AnimData {
public:
    static RefPtr<CCLabelTTFWithAnimData> labelWithString(const std::string& text, const std::string& fontName,
                                                          float fontSize);
    // The label of a shown text in the player's language: the text table's translation in its
    // system font at the size adjusted for the language.
    static RefPtr<CCLabelTTFWithAnimData> translated(std::string_view text, int fontSize);
    // Left and top aligned with no dimensions, then the dimensions set to the content size.
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize);
};
