#pragma once
// The roads of the world map between level nodes: textured ribbons of a width along polylines
// (level-line records, tag 119). TexturedLevelLine builds one ribbon's mesh; TexturedLevelLines joins
// the ribbons of one line texture into one vertex and index buffer drawn with one call;
// LevelLinesLayer owns the lines of a set, groups them by texture, ticks them and draws them with
// one colour or with the caller's shader (the map's "BrushedLine", which shows a line only where
// brush strokes have painted the tile mask's alpha).
//
// The texture repeats along a line at one pixel per map unit, centred across it. Lines made to
// animate draw themselves in from their start with a soft front; the map's lines do not animate.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "framework/CCVertexBuffer.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "worldmap/brush/BrushBox.h"

class CCGLProgram;
class TexturedLevelLines;

class TexturedLevelLine : public Ref {
public:
    // The line texture of a record: its path, GL name and size in pixels (none when it cannot be had).
    struct Texture {
        std::string path;
        GLuint name = 0;
        float width = 1, height = 1;
    };
    static Texture lineTexture(const std::string& textureName);

    // `texture` stands in for the record's "lineTexture" (tests); without it the texture is loaded.
    static RefPtr<TexturedLevelLine> initWithData(const PlistValue& data, bool animate,
                                                  const std::optional<Texture>& texture = std::nullopt);

    // Opacity of point i's two vertices in the draw-in animation.
    float opacityForNdx(int ndx) const;
    void tick(float dt);
    void addToParent(TexturedLevelLines* parent, int startNdx, int indicesStartNdx);
    void updateParentsRD();
    void updateParentColors();

    const std::string& textureName() const { return textureName_; }
    const Texture& texture() const { return texture_; }
    TexturedLevelLines* parentLayer() const { return parentLayer_; }
    int nVerts() const { return nVerts_; }
    int nIndices() const { return nIndices_; }
    const BrushBox& bb() const { return bb_; }
    bool eraseWithLocks() const { return eraseWithLocks_; }
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    float length() const { return length_; }
    const std::vector<ccVertex2F>& lineVerts() const { return lineVerts_; }
    const std::vector<ccTex2F>& texCoords() const { return texCoords_; }
    const std::vector<uint16_t>& indices() const { return indices_; }
    const std::vector<ccColor4F>& lineColors() const { return lineColors_; }

private:
    int startNdx_ = 0, indicesStartNdx_ = 0;
    TexturedLevelLines* parentLayer_ = nullptr;
    int nVerts_ = 0, nIndices_ = 0;
    std::vector<ccVertex2F> lineVerts_;
    std::vector<ccColor4F> lineColors_;
    std::vector<float> distances_;
    std::vector<ccTex2F> texCoords_;
    std::vector<uint16_t> indices_;
    std::string textureName_;
    Texture texture_;
    float brushSpeed_ = 0, fadeLength_ = 0, length_ = 0;
    bool animating_ = false;
    float animTimer_ = 0;
    BrushBox bb_;
    bool eraseWithLocks_ = false;
    float alpha_ = 1;
};

class TexturedLevelLines : public Ref {
public:
    // The whole group must stay below 65536 vertices (16-bit indices); lines beyond that are left out.
    static constexpr int kMaxVerts = 65535;

    static RefPtr<TexturedLevelLines> initWithTexFile(const std::string& texturePath,
                                                      const std::vector<RefPtr<TexturedLevelLine>>& lines);
    void tick(float dt);
    void updateColors();
    // Binds the texture and draws every triangle; with the flag the mask coordinates go to attribute 3.
    void draw(bool withFadeCoords);

    const std::vector<RefPtr<TexturedLevelLine>>& levelLines() const { return levelLines_; }
    std::vector<ccVertex2F> lineVerts;
    std::vector<ccColor4F> lineColors;
    std::vector<ccTex2F> texCoords;
    std::vector<ccTex2F> fadeTexCoords;
    std::vector<uint16_t> indices;
    GLuint texture = 0;
    int nVerts = 0, nIndices = 0;
    bool colorsChanged = true;

private:
    std::vector<RefPtr<TexturedLevelLine>> levelLines_;
    std::vector<float> packed_;
    CCVertexBuffer geometry_;
    CCVertexBuffer colorBuffer_;
    CCVertexBuffer indexBuffer_{GL_ELEMENT_ARRAY_BUFFER};
};

class LevelLinesLayer : public CCNode {
public:
    static RefPtr<LevelLinesLayer> initWithLines(const std::vector<PlistValue>& lines);
    void setLines(const std::vector<RefPtr<TexturedLevelLine>>& lines);
    void tick(float dt);
    void drawWithColor(const ccColor4F& color);
    void drawWithExternalShader();

    const std::vector<RefPtr<TexturedLevelLines>>& levelLinesLayers() const { return levelLinesLayers_; }
    const std::vector<RefPtr<TexturedLevelLine>>& allLines() const { return allLines_; }
    std::optional<BrushBox> linesBB() const { return bbInited_ ? std::optional<BrushBox>(linesBB_) : std::nullopt; }
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }

private:
    bool bbInited_ = false;
    std::vector<RefPtr<TexturedLevelLines>> levelLinesLayers_;
    std::vector<RefPtr<TexturedLevelLine>> allLines_;
    BrushBox linesBB_;
    GLint colorLoc_ = -1;
    float alpha_ = 0.5f;
};
