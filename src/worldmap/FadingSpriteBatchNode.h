#pragma once
// A batch of quads cut from one sprite sheet (lock drawings, level-node drawings, the brushed titles
// of the fade layers), drawn with one call either in one colour or through a mask tile, so that a
// quad shows only where brush strokes have painted the tile.
//
// FSTileData is one frame of a sheet, FSpriteTile one quad of the batch. The class keeps the frames
// of the sheets it has read (until the level is torn down) and the sheet textures (for the process).
// Only sheets of frame format 3 give frames; a quad of an unknown frame has size 0.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCVertexBuffer.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "worldmap/brush/BrushBox.h"

class CCGLProgram;
class FadingSpriteBatchNode;

class FSTileData : public Ref {
public:
    // Frame rectangle (pixels), offset (not used), source size, sheet width (used for both axes).
    static RefPtr<FSTileData> initWithRect(const CCRect& rect, cpVect frameOffset, const CCSize& originalSize, float sheetSize);
    ccTex2F texCoords[6];
    float width = 0, height = 0;
};

class FSpriteTile : public Ref {
public:
    static RefPtr<FSpriteTile> initWithTileName(const std::string& name, cpVect pos, cpVect rot, cpVect scale);
    // Rebuilds the quad at `factor` times its size and writes it into the batch.
    void scale(float factor);
    void updateParentColors();
    void updateRenderDataAndNdx(int ndx);

    FSTileData* tileData() const { return tileData_.get(); }
    const BrushBox& boundingBox() const { return boundingBox_; }
    int spriteNdx() const { return spriteNdx_; }
    FadingSpriteBatchNode* parent() const { return parent_; }
    void setParent(FadingSpriteBatchNode* p) { parent_ = p; }
    const ccVertex2F* verts() const { return verts_; }

    bool removeAfterDraw = false, isWhite = false, dontErase = false, drawInBoth = false, drawInDW = false;
    float alpha = 0.5f;
    float dwAlha = 1;
    bool isVisible = true;

private:
    void buildQuad(float factor);

    ccVertex2F verts_[6] = {};
    ccTex2F fadeTexCoords_[6] = {};
    cpVect pos_ = cpvzero, rot_ = cpv(1, 0), scaleV_ = cpv(1, 1);
    RefPtr<FSTileData> tileData_;
    BrushBox boundingBox_;
    int spriteNdx_ = 0;
    FadingSpriteBatchNode* parent_ = nullptr;
};

class FadingSpriteBatchNode : public Ref {
public:
    static RefPtr<FadingSpriteBatchNode> initWithPlist(const std::string& plistPath, const std::string& texturePath,
                                                       int initialCapacity);
    ~FadingSpriteBatchNode() override;

    void addSprite(FSpriteTile* tile);
    void removeSprite(FSpriteTile* tile);
    void removeAfterDrawSprites();
    void recalcBoundingBox();
    void reallocCapacityIfNeeded(int n);
    void reorganizeSpritesWithMaxCapacity(int n);
    void tick(float dt);
    void drawWithColor(const ccColor4F& color);
    // The caller's shader; the sheet on unit 0 and the mask on unit 1.
    void drawWithFadeTexture(GLuint fadeTexture);

    // The frames of a sheet description (once per path until the level teardown).
    static void readSheetData(const std::string& path);
    static void readSheetData(const std::string& path, const PlistValue& description);
    static GLuint readTexture(const std::string& path);
    static void createTileDataWithRect(const CCRect& rect, cpVect frameOffset, const CCSize& originalSize,
                                       const std::string& tileName, float sheetSize);
    static FSTileData* tileDataNamed(const std::string& name);
    // Forgets the frames and the sheets read (every level teardown); textures stay.
    static void cleanupAfterLevel();

    const std::vector<RefPtr<FSpriteTile>>& visibleSprites() const { return visibleSprites_; }
    std::optional<BrushBox> boundingBox() const {
        return visibleSprites_.empty() ? std::nullopt : std::optional<BrushBox>(boundingBox_);
    }
    int currentCapacity() const { return currentCapacity_; }
    GLuint texture() const { return texture_; }
    void setTexture(GLuint t) { texture_ = t; }
    // Per quad six vertices of each.
    std::vector<ccVertex2F> verts;
    std::vector<ccTex2F> texCoords, fadeTexCoords;
    std::vector<ccColor4F> colors;
    void markDirty() { dirty_ = true; }

private:
    void makeBuffers();
    void bindBuffers(bool withFade);

    CCGLProgram* shader_ = nullptr;
    GLint colorLoc_ = -1;
    GLuint texture_ = 0;
    int currentCapacity_ = 0;
    // In the order they were added; a tile in the batch has the batch as parent.
    std::vector<RefPtr<FSpriteTile>> visibleSprites_;
    BrushBox boundingBox_;
    std::vector<float> packed_;
    CCVertexBuffer buffer_;
    bool dirty_ = true;
};
