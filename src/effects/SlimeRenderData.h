#pragma once
// Geometry of the slime areas' drawing:
//  - SurfacePointDataWrap: the last pair of strip points written for one outline corner, handed to
//    the next corner;
//  - SlimeRenderData: one area's soft edge strip, two vertices (inner, outer) per outline corner,
//    in the area's own frame, with edge-texture coordinates whose v runs from the inner to the
//    outer side;
//  - SlimeMeshSet: the strips or fills of many areas merged into one set of buffers. Indices are
//    16-bit, so the set is cut into chunks of whole parts that each address at most 65536
//    vertices; every chunk is one draw call from the same buffers.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCSprite.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class Edge;
class PhysConstruct;
class SurfaceOutline;

class SurfacePointDataWrap : public Ref {
public:
    static RefPtr<SurfacePointDataWrap> initWithNdx(int index, CCPoint p1, CCPoint p2);
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }
    CCPoint p1() const { return p1_; }
    void setP1(CCPoint p) { p1_ = p; }
    CCPoint p2() const { return p2_; }
    void setP2(CCPoint p) { p2_ = p; }

private:
    int index_ = 0;
    CCPoint p1_;  // inner strip point
    CCPoint p2_;  // outer strip point
};

class SlimeRenderData : public Ref {
public:
    // How far the outer strip points lie out from the outline (wide and narrow strips).
    static constexpr float kWideStripWidth = 58.0f;
    static constexpr float kFastStripWidth = 21.0f;

    // The strip along the outline; texture coordinates from the sprite's quad (all zero without a
    // sprite). An outline without edges gives an empty strip.
    static RefPtr<SlimeRenderData> initWithSurfaceOutline(SurfaceOutline* outline, CCSprite* sprite, bool fastMode);
    // Writes the pair of vertex `ndx` for the corner at the start of `edge`; answers the pair record
    // for the next corner.
    RefPtr<SurfacePointDataWrap> addOutlinePointsWithEdge(Edge* edge, int ndx, CCPoint origo, float left, float right,
                                                          float bottom, float top, SurfacePointDataWrap* prevData);

    const std::vector<ccVertex2F>& verts() const { return verts_; }
    const std::vector<ccTex2F>& texCoords() const { return texCoords_; }
    const std::vector<uint16_t>& indices() const { return indices_; }
    int nVerts() const { return nVerts_; }
    int nIndices() const { return nIndices_; }
    PhysConstruct* pc() const { return pc_.get(); }
    void setPc(PhysConstruct* pc) { pc_ = pc; }
    bool fast() const { return fast_; }
    const ccColor4F& color() const { return color_; }
    void setColor(float r, float g, float b, float a) { color_ = {r, g, b, a}; }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccTex2F> texCoords_;
    std::vector<uint16_t> indices_;
    int nVerts_ = 0;
    int nIndices_ = 0;
    WeakRef<PhysConstruct> pc_;
    bool fast_ = false;
    ccColor4F color_{1, 1, 1, 1};
    float innerV_ = 0, outerV_ = 0;
};

class SlimeMeshSet {
public:
    static constexpr int kMaxChunkVerts = 65536;

    struct Chunk {
        int firstVertex = 0;
        int nVerts = 0;
        int firstIndex = 0;
        int nIndices = 0;
    };

    SlimeMeshSet() = default;
    SlimeMeshSet(const SlimeMeshSet&) = delete;
    SlimeMeshSet& operator=(const SlimeMeshSet&) = delete;

    // Appends a part of nVerts vertices (all streams zero) and its triangles; answers the part's
    // first vertex, or -1 (logged, nothing added) for an empty part, one that one chunk cannot
    // address, or an index naming a missing vertex.
    int addPart(int nVerts, const uint16_t* indices, int nIndices);

    // Per-vertex streams: positions (x, y), texture coordinates (u, v), second texture coordinates
    // (u, v), colours (r, g, b, a).
    std::vector<float> positions, texCoords, texCoords2, colors;

    // Draws every chunk as indexed triangles with the program in use, enabling exactly the given
    // kCCVertexAttribFlag_* streams (position always).
    void draw(unsigned attribFlags);

    int nVerts() const { return int(positions.size() / 2); }
    int nIndices() const { return int(indices_.size()); }
    bool empty() const { return indices_.empty(); }
    const std::vector<uint16_t>& indices() const { return indices_; }
    const std::vector<Chunk>& chunks() const { return chunks_; }

private:
    std::vector<uint16_t> indices_;
    std::vector<Chunk> chunks_;
    // Buffers of the GL context they were made in; each bind uploads only what changed.
    CCVertexBuffer positionBuffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer texCoordBuffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer texCoord2Buffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer colorBuffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer indexBuffer_{GL_ELEMENT_ARRAY_BUFFER};
};
