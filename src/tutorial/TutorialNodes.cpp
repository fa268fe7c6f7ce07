/*
 * Builds tutorial labels and pictures and sets opacity and tint on nodes. Text is a bitmap-font
 * label when the language is English and the font file is present; otherwise it is a system-font
 * label. Pictures missing from the bundle become empty sprites.
 */
#include "tutorial/TutorialNodes.h"

#include <algorithm>
#include <set>

#include "app/CrossPlatformPaths.h"
#include "app/Localisations.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCProtocols.h"
#include "platform/Log.h"

namespace tutorialnodes {

bool inEnglish() {
    Localisations* texts = Localisations::instance();
    // With no localisation instance, the language counts as English.
    return !texts || texts->inEnglish();
}

RefPtr<CCNode> makeText(const std::string& english, const std::string& font, int translatedSize) {
    // If the bitmap font file is missing or the label cannot be made, English text falls back to
    // the system font at translatedSize. Other languages use the English text as the translation
    // key.
    if (inEnglish() && CrossPlatformPaths::crossplatformPathFor(font, "")) {
        if (RefPtr<CCLabelBMFont> l = CCLabelBMFont::labelWithString(english, font)) return l;
    }
    if (inEnglish()) return CCLabelTTF::labelWithString(english, "Thonburi", float(translatedSize));
    return makeTranslated(english, translatedSize);
}

RefPtr<CCNode> makeTranslated(const std::string& key, int size) {
    // This reads the localisation instance without checking it, so the instance must exist when
    // this is called.
    const LocalisedLabel shown = Localisations::instance()->translate(key, size);
    return CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
}

RefPtr<CCSprite> makeImage(const std::string& file) {
    if (CrossPlatformPaths::crossplatformPathFor(file, ""))
        if (RefPtr<CCSprite> s = CCSprite::spriteWithFile(file)) return s;
    static std::set<std::string> warned;
    // Each missing file name is logged once; later calls quietly return another empty sprite.
    if (warned.insert(file).second) zlog::warn("tutorial: picture \"{}\" is not in the bundle", file);
    RefPtr<CCSprite> s = CCSprite::node();
    return s;
}

void setOpacity(CCNode* node, float opacity01) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node))
        rgba->setOpacity(static_cast<uint8_t>(std::clamp(opacity01, 0.0f, 1.0f) * 255.0f + 0.5f));
}

float opacity(CCNode* node) {
    // Nodes without colour and opacity report full opacity.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) return float(rgba->opacity()) / 255.0f;
    return 1;
}

void setColor(CCNode* node, uint8_t r, uint8_t g, uint8_t b) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) rgba->setColor(ccColor3B{r, g, b});
}

}  // namespace tutorialnodes
