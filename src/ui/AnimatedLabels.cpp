/*
 * Factories for the sprite and the labels that carry animation data. Each one makes the object,
 * runs its own init and answers null when that init fails, so callers test the result before using
 * it. The system-font label is laid out with zero dimensions and then keeps the size it measured.
 * translated() builds its label from the localisation table's text, font and size.
 */
#include "app/Localisations.h"
#include "ui/CCLabelBMFonWithAnimData.h"
#include "ui/CCLabelTTFWithAnimData.h"
#include "ui/CCSpriteWithAnimData.h"

RefPtr<CCSpriteWithAnimData> CCSpriteWithAnimData::spriteWithFile(const std::string& file) {
    auto sprite = makeRef<CCSpriteWithAnimData>();
    // On a failed load the half-made sprite is not returned, and the caller gets null.
    return sprite->initWithFile(file) ? sprite : nullptr;
}

RefPtr<CCLabelBMFonWithAnimData> CCLabelBMFonWithAnimData::labelWithString(const std::string& text,
                                                                           const std::string& fntFile) {
    auto label = makeRef<CCLabelBMFonWithAnimData>();
    return label->initWithString(text, fntFile, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero) ? label
                                                                                                            : nullptr;
}

RefPtr<CCLabelTTFWithAnimData> CCLabelTTFWithAnimData::labelWithString(const std::string& text,
                                                                       const std::string& fontName, float fontSize) {
    auto label = makeRef<CCLabelTTFWithAnimData>();
    return label->initWithString(text, fontName, fontSize) ? label : nullptr;
}

bool CCLabelTTFWithAnimData::initWithString(const std::string& text, const std::string& fontName, float fontSize) {
    if (!CCLabelTTF::initWithString(text, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, fontName,
                                    fontSize))
        return false;
    // This must come after the base init, because the content size is only known once the text has
    // been laid out with zero dimensions.
    setDimensions(contentSizeInPixels());
    return true;
}

RefPtr<CCLabelTTFWithAnimData> CCLabelTTFWithAnimData::translated(std::string_view text, int fontSize) {
    // The translation can change the font and the size as well as the text, so all three come from
    // its result.
    const LocalisedLabel shown = Localisations::instance()->translate(text, fontSize);
    return labelWithString(shown.text, shown.fontName, static_cast<float>(shown.fontSize));
}
