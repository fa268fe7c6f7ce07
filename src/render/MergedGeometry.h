#pragma once
// The triangles of many constructs merged into one set of buffers, as the shape layers draw them.
// Each construct's local vertices get a slice of the merged position array; the slice is placed
// in world coordinates from the construct's position and rotation when asked. Indices are 16-bit,
// so the merged set is cut into chunks of whole constructs that each address at most 65536
// vertices; every chunk is one draw call from the same buffers (the attribute pointers start at
// the chunk's first vertex).
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class PhysConstructBase;

class MergedGeometry {
public:
    static constexpr int kMaxChunkVerts = 65536;

    struct Chunk {
        int firstVertex = 0;
        int nVerts = 0;
        int firstIndex = 0;
        int nIndices = 0;
    };
    struct Slice {
        int firstVertex = 0;
        int nVerts = 0;
        int timesPlaced = 0;  // how often the slice was re-transformed (for tests and figures)
    };

    MergedGeometry() = default;
    MergedGeometry(const MergedGeometry&) = delete;
    MergedGeometry& operator=(const MergedGeometry&) = delete;

    // Appends one construct's local triangles (colours optional, one per vertex). Returns the
    // slice number. A set whose indices name missing vertices, or of more vertices than one chunk
    // can address, is logged and given an empty slice.
    int add(const ccVertex2F* verts, int nVerts, const uint16_t* indices, int nIndices, const ccColor4F* colors);
    // Appends the triangles of every construct, in order, one slice each into `slices` (an empty
    // slice for a construct without triangles). Adds nothing and answers false when the constructs
    // have no triangles at all.
    bool addTrianglesOf(const std::vector<RefPtr<PhysConstructBase>>& constructs, std::vector<int>& slices);
    // World position = pos + (c x - s y, s x + c y), in double precision, stored as floats.
    void place(int slice, const ccVertex2F* localVerts, cpVect pos, cpVect rot);

    // Fills the buffers: positions, colours when there are any, and indices.
    void createBuffers();
    // Brings the position buffer up to date with the placed vertices (uploaded only when they
    // differ from what it holds).
    void uploadPositions();
    // Draws every chunk as indexed triangles with the program in use; enables exactly the
    // position attribute, and the colour attribute when `withColors`.
    void draw(bool withColors);

    int nVerts() const { return int(verts_.size() / 2); }
    int nIndices() const { return int(indices_.size()); }
    const std::vector<float>& verts() const { return verts_; }
    const std::vector<float>& colors() const { return colors_; }
    const std::vector<uint16_t>& indices() const { return indices_; }
    const std::vector<Chunk>& chunks() const { return chunks_; }
    const std::vector<Slice>& slices() const { return slices_; }
    bool hasBuffers() const { return buffersMade_; }

private:

    std::vector<float> verts_;
    std::vector<float> colors_;
    std::vector<uint16_t> indices_;
    std::vector<Chunk> chunks_;
    std::vector<Slice> slices_;
    bool anyColors_ = false;
    // Buffers of the GL context they were made in (made again in a new one).
    CCVertexBuffer positionBuffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer colorBuffer_{GL_ARRAY_BUFFER};
    CCVertexBuffer indexBuffer_{GL_ELEMENT_ARRAY_BUFFER};
    bool buffersMade_ = false;
};
