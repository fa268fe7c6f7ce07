#pragma once
// The painted pictures of the world map, revealed through the brush mask of the render-target
// tiles: a map drawing (FadingSprite) is a 1024 x 1024 picture whose image follows the opened map
// areas (its own record and its alternates, one TexturePair each: the last whose condition holds
// wins); PolyFade is a polygon of a drawing, inside which the map draws it.
//
// A picture's red, green and blue mark its background, fill and outline regions; the map's
// "FadingDrawing" shader shows each region only where the brushes of the matching layer have
// painted the tile (picture on unit 0, brush pattern on unit 1, mask on unit 2).
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "core/LogicToken.h"
#include "framework/CCGeometry.h"
#include "framework/CCVertexBuffer.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class ConstructData;
class FadingSprite;
class MapOpeningPath;
class SpriteData;

class TexturePair : public Ref {
public:
    static RefPtr<TexturePair> initWithSpriteData(const SpriteData& record);
    // From a record's custom data ("spriteFileName", "drawingEnabledInState").
    static RefPtr<TexturePair> initWithCustomData(const PlistValue& customData,
                                                  const std::optional<std::string>& forcedSpriteName = std::nullopt);
    // The picture's path in the bundle ("../sprites/map_drawings"), or its name when it is not there.
    static std::string pathOfDrawing(const std::string& name);

    std::string spriteFile;
    std::string outlineFile;
    RefPtr<LogicToken> enabledToken;
};

class PolyFade : public Ref {
public:
    static RefPtr<PolyFade> initWithSettings(const ConstructData& record, FadingSprite* parentSprite);
    // From the points of "polyVerts", three per triangle.
    static RefPtr<PolyFade> initWithPoints(const std::vector<cpVect>& points, FadingSprite* parentSprite);
    // The drawing's picture on unit 0 and the mask on unit 2; the caller's shader. The last two
    // arguments are not used.
    void drawWithFadeTexture(GLuint fadeTexture, GLuint eraserTexture = 0, cpVect offset = cpvzero);

    std::vector<ccVertex2F> verts;
    std::vector<ccTex2F> texCoords, fadeTexCoords;
    FadingSprite* parentSprite = nullptr;  // not kept: the drawing keeps its polygons
    int nVerts = 0;

private:
    std::vector<float> packed_;
    CCVertexBuffer buffer_;
};

class FadingSprite : public Ref {
public:
    static RefPtr<FadingSprite> initWithSpriteData(const SpriteData& record, const std::vector<SpriteData*>& alternates,
                                                   const std::optional<std::string>& forcedSpriteName = std::nullopt);
    // The same from a position, an ID and the custom data of the record and its alternates.
    static RefPtr<FadingSprite> initWithPosition(cpVect pos, const std::string& uniqueName, const std::vector<PlistValue>& customDatas,
                                                 const std::optional<std::string>& forcedSpriteName = std::nullopt);
    ~FadingSprite() override;

    // Chooses the image of the last state whose condition holds for the path's open areas and loads it.
    void matchTextureToMapState(const MapOpeningPath* path);
    // The index of that state; none when no condition holds.
    std::optional<size_t> stateForPath(const MapOpeningPath* path) const;
    static float width() { return 1024; }
    static float height() { return 1024; }
    void addPolyRenderArea(PolyFade* poly) { polyAreas_.push_back(RefPtr<PolyFade>(poly)); }
    // The picture on unit 0 and the mask on unit 2, as one strip; the caller's shader.
    void drawWithFadeTexture(GLuint fadeTexture);

    // The GL texture of the current image; -1 before the first choice.
    GLint texture() const { return texture_; }
    // A texture chosen by the owner instead (tests, pictures made in code).
    void setTexture(GLuint t);
    const std::vector<RefPtr<PolyFade>>& polyAreas() const { return polyAreas_; }
    cpVect pos() const { return pos_; }
    const std::string& uniqueName() const { return uniqueName_; }
    int tileX() const { return tileX_; }
    int tileY() const { return tileY_; }
    const std::vector<RefPtr<TexturePair>>& spriteStates() const { return spriteStates_; }
    const ccVertex2F* verts() const { return verts_; }
    const ccTex2F* texCoords2() const { return texCoords2_; }

private:
    void releaseTexture();

    GLint texture_ = -1;
    bool ownsTexture_ = false;
    ccVertex2F verts_[4] = {};
    ccTex2F texCoords_[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    ccTex2F texCoords2_[4] = {};
    int tileX_ = 0, tileY_ = 0;
    std::vector<RefPtr<TexturePair>> spriteStates_;
    std::vector<RefPtr<PolyFade>> polyAreas_;
    cpVect pos_ = cpvzero;
    std::string uniqueName_;
    CCVertexBuffer buffer_;
};
