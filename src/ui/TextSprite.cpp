/*
 * Creates the label in kFontFile at the given pixel point, or returns null when initialisation
 * fails.
 */
#include "ui/TextSprite.h"

RefPtr<TextSprite> TextSprite::initWithText(const std::string& text, cpVect at) {
    RefPtr<TextSprite> sprite = makeRef<TextSprite>();
    if (!sprite->initWithString(text, kFontFile)) return nullptr;
    sprite->setPositionInPixels(CCPoint(static_cast<float>(at.x), static_cast<float>(at.y)));
    return sprite;
}
