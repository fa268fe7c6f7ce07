#pragma once
// Small node helpers shared by the tutorial screens: texts in the bundle's bitmap font (English) or
// translated system-font labels, pictures that may be missing from the bundle, and opacity and tint
// on any node that has them.
#include <string>

#include "framework/CCNode.h"
#include "framework/CCSprite.h"

namespace tutorialnodes {

bool inEnglish();
// The English text in the bitmap font, or the translated text at the size.
RefPtr<CCNode> makeText(const std::string& english, const std::string& font, int translatedSize);
// The translated text of a key at the size (other languages).
RefPtr<CCNode> makeTranslated(const std::string& key, int size);
// The bundle picture, or an empty sprite (logged once) when the bundle lacks it.
RefPtr<CCSprite> makeImage(const std::string& file);
void setOpacity(CCNode* node, float opacity01);
float opacity(CCNode* node);
void setColor(CCNode* node, uint8_t r, uint8_t g, uint8_t b);

}  // namespace tutorialnodes
