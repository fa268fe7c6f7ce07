#pragma once
// A sprite that carries its overlay animation's data (final and start position, final opacity).
#include <string>

#include "framework/CCSprite.h"
#include "ui/AnimData.h"

class CCSpriteWithAnimData : public CCSprite, public AnimData {
public:
    // Null (with the texture cache's logged error) when the image cannot be loaded.
    static RefPtr<CCSpriteWithAnimData> spriteWithFile(const std::string& file);
};
