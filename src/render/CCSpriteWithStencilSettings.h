#pragma once
// A sprite that takes part in stencil masking:
//   mode 0: drawn only where the stencil's two low bits hold 1 (GL_EQUAL, 1, mask 3);
//   mode 1: drawn only where the stencil's low bit is not 1 (GL_NOTEQUAL, 1, mask 1);
//   mode 2: drawn everywhere, writing 1 where drawn (GL_ALWAYS, 1, 1; replace), with the
//           alpha-test program so transparent texels are discarded and write no stencil.
// Any other mode leaves the stencil function and operations as they were. The sprite never
// clears the stencil buffer; writers must be drawn before the sprites that test against them.
#include <string>

#include "framework/CCSprite.h"

class CCSpriteWithStencilSettings : public CCSprite {
public:
    // Null (logged) when the image cannot be had.
    static RefPtr<CCSpriteWithStencilSettings> spriteWithFile(const std::string& file, int stencilMode);
    bool initWithFile(const std::string& file, int stencilMode);
    using CCSprite::initWithFile;

    // Enables the stencil test with the mode's settings, draws as a sprite, disables the test.
    void draw() override;

    int stencilMode() const { return stencilMode_; }
    // Only the value: the program chosen at creation stays.
    void setStencilMode(int mode) { stencilMode_ = mode; }

private:
    int stencilMode_ = 0;
};
