#pragma once
// One render-target tile of the painted world map: a 1024 x 1024 RGBA texture with its own
// framebuffer, at an offset in map units. Drawing can be redirected into it and back, it can be
// cleared (whole, alpha set to 1, alpha only), drawn, tested against a box and read back to an image.
//
// The class side owns the pool of tile textures with their framebuffers, made once (per GL context)
// and never freed: the world map asks for ten at every level start, the fade layers and the tutorial
// ask for one and get the existing pool. It also owns the brush pattern texture that the map's
// drawing shader multiplies into every painted area.
//
// The mask's channels, as the map uses them: red background areas, green fills, blue outlines,
// alpha highlights (level lines); the values are sums of brush stamps.
//
// Redirection is not nested across tiles: stop one tile before starting another, since each
// remembers the framebuffer bound when it started.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/CCImage.h"
#include "platform/Ref.h"
#include "worldmap/brush/BrushBox.h"

class CCGLProgram;

class MapHijackLayer : public Ref {
public:
    static constexpr int kTileSize = 1024;
    static constexpr int kMapTiles = 10;

    // Makes the pool of `count` tiles (and loads the pattern texture) on the first call in the
    // current GL context; later calls do nothing whatever their count. The flag has no effect.
    static void createTextures(int count, bool andAlphaTextures);
    // No effect: the pool lives as long as the process.
    static void freeTextures() {}
    static GLuint brushPatternTexture();
    // The number of pool entries made (0 before createTextures).
    static int poolSize();
    static GLuint poolTexture(int ndx);
    // The offset of world-map tile `ndx` (2 x column + row).
    static cpVect mapTileOffset(int ndx) { return cpv(double(kTileSize) * (ndx / 2), double(kTileSize) * (ndx % 2)); }

    // A tile on pool entry `index` at the offset, cleared. An index outside the pool gives a tile
    // without texture or framebuffer that draws nothing (logged).
    static RefPtr<MapHijackLayer> initWithOffset(cpVect offset, int index);
    ~MapHijackLayer() override;

    void setTextureToNdx(int ndx);
    // Draws into and shows that texture from now on; its alpha is cleared, its colour kept.
    void setTexture(GLuint texture);
    // Clears to (0, 0, 0, 0) (only the channels the caller's colour mask lets through).
    void clean();
    // Alpha 1 everywhere, colour kept.
    void fillClean();
    void startHijacking();
    void stopHijacking();
    // Draws the tile texture over the screen rectangle (the tutorial's single tile).
    void draw(bool unused1 = false, bool unused2 = false);
    // The boxes intersect (touching edges count).
    bool overlaps(const BrushBox& box) const { return boundingBox_.intersects(box); }
    // The tile's pixels, top row first: colour with alpha 255, or (alpha only) colour 0 with the
    // tile's alpha. None when the buffers cannot be had.
    std::optional<CCImage> newCGImage(bool alphaOnly);
    // Writes the tile's pixels (colour with alpha 255, or alpha only; top row first, as the map's
    // texture loader reads them back) as "<fileName>.png" into the save folder (the bundle's
    // folder unless one is set); NO when it cannot.
    bool saveCurrentScreenToFile(const std::string& fileName, bool alphaChannel);
    static void setSaveFolder(const std::filesystem::path& folder);
    static std::filesystem::path savedFilePath(const std::string& fileName);

    GLuint texture() const { return texture_; }
    GLuint textureBuffer() const { return textureBuffer_; }
    int hijackLayerNdx() const { return hijackLayerNdx_; }
    const BrushBox& boundingBox() const { return boundingBox_; }
    bool isHijacking() const { return isHijacking_; }
    cpVect offset() const { return offset_; }
    // Does not move the box.
    void setOffset(cpVect o) { offset_ = o; }
    CCGLProgram* shader() const { return shader_; }

private:
    GLuint texture_ = 0;
    GLuint textureBuffer_ = 0;
    int hijackLayerNdx_ = 0;
    BrushBox boundingBox_;
    bool isHijacking_ = false;
    cpVect offset_ = cpvzero;
    GLuint previousBuffer_ = 0;
    CCGLProgram* shader_ = nullptr;
};
