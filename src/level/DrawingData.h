#pragma once
// A drawing record of a level file: textured triangles with an appear delay per vertex.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class LevelDataReader;

// One rendering of a drawing: per vertex a position, a texture coordinate and an appear delay,
// all 32-bit floats, drawn with the texture of `spriteFrameName` (white, alpha 0).
struct DrawingRendering {
    std::string spriteFrameName;
    std::vector<float> verts;      // x, y per vertex
    std::vector<float> texCoords;  // u, v per vertex
    std::vector<float> appearDelays;
    uint32_t texture = 0;  // GL texture name, 0 until loaded
    // The same vertices as drawable render data: positions, texture coordinates, appear delays,
    // the colour (1, 1, 1, 0) on every vertex, animation times 0, and the texture.
    RefPtr<SimpleRenderDataWithTextureAndAnim> renderData;
    size_t nVerts() const { return appearDelays.size(); }
};

class DrawingData : public Ref {
public:
    static RefPtr<DrawingData> initWithData(const PlistValue& data, LevelDataReader* reader);

    const std::string& ID() const { return ID_; }
    const std::vector<DrawingRendering>& renderDatas() const { return renderDatas_; }
    std::vector<DrawingRendering>& renderDatas() { return renderDatas_; }
    const PlistValue& customData() const { return customData_; }
    float animLength() const { return animLength_; }
    float animDelay() const { return animDelay_; }
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    int zOrder() const { return zOrder_; }
    const std::optional<std::string>& includedIfString() const { return includedIfString_; }
    void setIncludedIfString(std::optional<std::string> s) { includedIfString_ = std::move(s); }
    void setID(std::string s) { ID_ = std::move(s); }

private:
    std::string ID_;
    std::vector<DrawingRendering> renderDatas_;
    PlistValue customData_;
    float animLength_ = 0, animDelay_ = 0;
    int type_ = 0;
    int zOrder_ = 0;
    std::optional<std::string> includedIfString_;
};
