#pragma once
// Sprites drawn as polygons (triangle lists fitted to a frame) instead of quads:
//   PolySpriteCache        polygons per frame identifier (preloading a sheet's polygons does nothing)
//   CCPolySprite           a sprite drawing its frame through such a polygon; its factories
//                          answer plain framework sprites, which is all the game uses
//   CCPolyTextureAtlas     polygons of any length on one texture, drawn with one call
//   CCPolySpriteBatchNode  a sprite batch node over that atlas
#include <GLES2/gl2.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/CCSprite.h"
#include "framework/CCSpriteBatchNode.h"
#include "framework/CCTextureAtlas.h"

// One vertex: position, colour, texture coordinates; 20 bytes.
struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
static_assert(sizeof(ccV2F_C4B_T2F) == 20);

// A polygon: `count` vertices, every three a triangle. The vertices are owned elsewhere.
struct ccV2F_C4B_T2F_Poly {
    uint32_t count = 0;
    ccV2F_C4B_T2F* verts = nullptr;
};

class PolySpriteCache {
public:
    static PolySpriteCache* instance();
    // Does nothing: no sheet ships polygons.
    void preloadPolyShapesOfSheet(const std::string& sheetName);
    // The polygon cached under the identifier, or a new one of two triangles over the
    // rectangle's size stored under it.
    const ccV2F_C4B_T2F_Poly* polyForID(const std::string& polyID, const CCRect& rect);
    size_t size() const { return polygonsByID_.size(); }

private:
    struct Stored {
        std::vector<ccV2F_C4B_T2F> verts;
        ccV2F_C4B_T2F_Poly poly;
    };
    std::map<std::string, std::unique_ptr<Stored>> polygonsByID_;
    std::set<std::string> polygonsLoadedOfSheets_;
};

class CCPolySprite : public CCSprite {
public:
    // The game's factories: plain framework sprites of the frame (the identifier is not used).
    static RefPtr<CCSprite> spriteWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID);
    static RefPtr<CCSprite> spriteWithSpriteFrameName(const std::string& name, const std::string& polyID);
    static RefPtr<CCSprite> spriteWithName(const std::string& name);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const std::string& polyID);
    bool initWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID);
    // A polygon sprite needs its identifier: this initialiser refuses.
    bool initWithTexture(CCTexture2D*, const CCRect&, bool) override { return false; }
    using CCSprite::initWithTexture;

    void updateTransform() override;

    const ccV2F_C4B_T2F_Poly& polygon() const { return polygon_; }
    ccV2F_C4B_T2F_Poly* mutablePolygon() { return &polygon_; }

protected:
    void updateColor() override;
    void setTextureCoords(const CCRect& rect) override;

private:
    const ccV2F_C4B_T2F_Poly* untransformedPolygon_ = nullptr;  // the cache's
    std::vector<ccV2F_C4B_T2F> polygonVerts_;
    ccV2F_C4B_T2F_Poly polygon_;
    bool polygonInited_ = false;
};

class CCPolyTextureAtlas : public CCTextureAtlas {
public:
    ~CCPolyTextureAtlas() override;
    static RefPtr<CCPolyTextureAtlas> atlasWithTexture(CCTexture2D* texture, unsigned capacity);
    bool initWithFile(const std::string& file, unsigned capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned capacity) override;

    void updatePoly(const ccV2F_C4B_T2F_Poly& poly, unsigned index);
    void insertPoly(const ccV2F_C4B_T2F_Poly& poly, unsigned index);
    void removePolyAtIndex(unsigned index);
    void removeAllPolys();
    // False, with the polygons kept, when the memory cannot be had.
    bool resizePolyCapacity(unsigned polyCapacity, unsigned vertexCapacity);
    unsigned calcVertexCount() const;
    // The record array; marks the atlas dirty.
    ccV2F_C4B_T2F_Poly* polys();
    void drawPolys();
    std::string description() const;

    unsigned totalPolys() const { return totalPolys_; }
    unsigned totalVerts() const { return totalVerts_; }
    unsigned polyCapacity() const { return polyCapacity_; }
    unsigned vertexCapacity() const { return vertexCapacity_; }

private:
    std::vector<ccV2F_C4B_T2F_Poly> polys_;
    std::vector<ccV2F_C4B_T2F> upload_;
    unsigned totalPolys_ = 0, totalVerts_ = 0, polyCapacity_ = 0, vertexCapacity_ = 0;
};

class CCPolySpriteBatchNode : public CCSpriteBatchNode {
public:
    static RefPtr<CCPolySpriteBatchNode> batchNodeWithTexture(CCTexture2D* texture, unsigned capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned capacity) override;
    CCPolyTextureAtlas* polyAtlas() const { return static_cast<CCPolyTextureAtlas*>(textureAtlas_.get()); }

    // Only polygon sprites are taken.
    void addChild(CCNode* child, int z, int tag) override;
    using CCSpriteBatchNode::addChild;
    void appendChild(CCSprite* sprite) override;
    void insertChild(CCSprite* sprite, unsigned index) override;
    void insertQuadFromSprite(CCSprite*, unsigned) override {}
    void updateQuadFromSprite(CCSprite*, unsigned) override {}
    // Grows to a third more polygons and vertices than asked; false when it cannot.
    bool increaseAtlasCapacity(unsigned polys, unsigned nVerts);

    void draw() override;
    void draw2() {}

protected:
    // The atlas holds the sprites' polygons.
    bool makeRoomForQuad(CCSprite* sprite) override;
    void insertSpriteIntoAtlas(CCSprite* sprite, unsigned index) override;
    void swapAtlasEntries(unsigned oldIndex, unsigned newIndex) override;
    void removeAtlasEntry(unsigned index) override;
};
