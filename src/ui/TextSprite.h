#pragma once
// The text node of a hint text: a bitmap-font label in the small game font, placed once at a point in
// pixels. It stays where it was put: the construct that shows it does not move it with its body.
#include <chipmunk/chipmunk.h>

#include <string>

#include "framework/CCLabelBMFont.h"
#include "render/BodyFollowingSprite.h"

class TextSprite : public CCLabelBMFont, public BodyFollowingSpriteProtocol {
public:
    static constexpr const char* kFontFile = "existence_font.fnt";

    // Null (with the label's logged error) when the font cannot be loaded.
    static RefPtr<TextSprite> initWithText(const std::string& text, cpVect at);

    // The node stays where it was placed.
    void tick(float dt, PhysConstruct* parent) override { (void)dt, (void)parent; }

    int z() const { return z_; }
    void setZ(int z) { z_ = z; }

private:
    int z_ = 0;
};
