#pragma once
// A sprite batch node over a CCTextureAtlastMultiTC: draws its CCSpriteMultiTC descendants in
// one call with the program "A8PositionTexture2Color", the sheet on texture unit 0 and the
// shading texture on unit 1 (a 1x1 white texture until one is set, so the second sampler never
// reads an undefined unit).
#include "framework/CCSpriteBatchNode.h"
#include "render/CCSpriteMultiTC.h"
#include "render/CCTextureAtlastMultiTC.h"

class CCSpriteBatchNodeMultiTC : public CCSpriteBatchNode {
public:
    CCSpriteBatchNodeMultiTC() = default;

    static RefPtr<CCSpriteBatchNodeMultiTC> batchNodeWithTexture(CCTexture2D* texture,
                                                                 unsigned capacity = kCCDefaultSpriteBatchCapacity);
    static RefPtr<CCSpriteBatchNodeMultiTC> batchNodeWithFile(const std::string& imageFile,
                                                              unsigned capacity = kCCDefaultSpriteBatchCapacity);
    bool initWithTexture(CCTexture2D* texture, unsigned capacity) override;

    CCTextureAtlastMultiTC* textureAtlasMultiTC() const;
    // The texture on unit 1 (its red channel shades the sprites); null for plain white.
    void setSecondTexture(CCTexture2D* texture) { secondTexture_ = texture; }
    CCTexture2D* secondTexture() const { return secondTexture_.get(); }

    // Only CCSpriteMultiTC sprites are taken; one the atlas has no room for is left unparented.
    void addChild(CCNode* child, int z, int tag) override;
    using CCSpriteBatchNode::addChild;

    void appendChild(CCSprite* sprite) override;
    void insertChild(CCSprite* sprite, unsigned index) override;
    // Quads of sprites that are not children have no place here.
    void insertQuadFromSprite(CCSprite*, unsigned) override {}
    void updateQuadFromSprite(CCSprite*, unsigned) override {}
    CCSprite* addSpriteWithoutQuad(CCSprite*, int, int) { return nullptr; }

    void draw() override;

protected:
    // Grows a full atlas by a third; false (logged, the sprite left out of the atlas) when it
    // cannot grow: the quads already there stay.
    bool makeRoomForQuad(CCSprite* sprite) override;
    // The sprite's wide quad (zero second coordinates for a plain sprite).
    void insertSpriteIntoAtlas(CCSprite* sprite, unsigned index) override;
    void swapAtlasEntries(unsigned oldIndex, unsigned newIndex) override;
    // Binds the second texture (or white) to unit 1 and points the program's CC_Texture1 at it.
    void bindSecondTexture(CCGLProgram* program);

private:
    RefPtr<CCTexture2D> secondTexture_;
    RefPtr<CCTexture2D> white_;  // made on first draw without a second texture
};
