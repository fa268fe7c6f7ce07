#pragma once
// A bitmap-font label that carries its overlay animation's data (final and start position, final
// opacity).
#include <string>

#include "framework/CCLabelBMFont.h"
#include "ui/AnimData.h"

class CCLabelBMFonWithAnimData : public CCLabelBMFont, public AnimData {
public:
    // Automatic width, left alignment, no image offset. Null when the font cannot be loaded.
    static RefPtr<CCLabelBMFonWithAnimData> labelWithString(const std::string& text, const std::string& fntFile);
};
