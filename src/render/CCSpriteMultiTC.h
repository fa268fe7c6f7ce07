#pragma once
// A sprite whose quad carries a second texture coordinate: the corner's place in its parent
// divided by 512, taken once (when the quad is first read, in practice when the sprite joins
// its batch node) and kept for the sprite's life, so a shading pattern moves with the sprite.
// It is drawn only through a CCSpriteBatchNodeMultiTC: the framework quad, which a stand-alone
// sprite would draw, is never filled.
#include "framework/CCSprite.h"
#include "render/CCTextureAtlastMultiTC.h"

class CCSpriteMultiTC : public CCSprite {
public:
    CCSpriteMultiTC() = default;

    static RefPtr<CCSpriteMultiTC> spriteWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated = false);
    static RefPtr<CCSpriteMultiTC> spriteWithSpriteFrame(CCSpriteFrame* frame);
    static RefPtr<CCSpriteMultiTC> spriteWithSpriteFrameName(const std::string& name);

    // The designated initialiser: program "A8PositionTexture2Color", white quad, no batch node.
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) override;
    using CCSprite::initWithTexture;

    // A copy of the wide quad, with its second coordinates computed first if not yet done.
    ccV3F_C4B_T2F_T2F_Quad quadMultiTC();
    // The wide quad as it stands (no second coordinates computed).
    const ccV3F_C4B_T2F_T2F_Quad& peekQuadMultiTC() const { return quadMultiTC_; }
    bool secondTexCoordsSet() const { return secondTexCoordsSet_; }
    // Computes the second coordinates from the present place in the parent, once.
    void updateSecondTextureCoors();

    void updateTransform() override;

protected:
    void setTextureCoords(const CCRect& rect) override;
    void updateColor() override;
    void placeUntransformedQuad() override { placeUntransformed(quadMultiTC_); }

private:
    ccV3F_C4B_T2F_T2F_Quad quadMultiTC_{};
    bool secondTexCoordsSet_ = false;
};
