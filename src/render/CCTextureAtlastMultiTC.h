#pragma once
// A texture atlas of quads whose vertices carry a second texture coordinate (32-byte vertices):
// the first addresses the sprite's frame on texture unit 0, the second a shading texture on unit
// 1. The widened quads live in their own array; the framework atlas's quad array is only a
// one-quad placeholder, so every quad operation of the base is answered here on the wide quads.
#include <GLES2/gl2.h>

#include "framework/CCTextureAtlas.h"

// One vertex: position, colour (bytes), sheet coordinates, shading coordinates; 32 bytes.
struct ccV3F_C4B_T2F_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
    ccTex2F texCoords2;
};

// Four vertices in the order top-left, bottom-left, top-right, bottom-right.
struct ccV3F_C4B_T2F_T2F_Quad {
    ccV3F_C4B_T2F_T2F tl;
    ccV3F_C4B_T2F_T2F bl;
    ccV3F_C4B_T2F_T2F tr;
    ccV3F_C4B_T2F_T2F br;
};

static_assert(sizeof(ccV3F_C4B_T2F_T2F) == 32 && sizeof(ccV3F_C4B_T2F_T2F_Quad) == 128);

class CCTextureAtlastMultiTC : public CCTextureAtlas {
public:
    CCTextureAtlastMultiTC() { logName_ = "CCTextureAtlastMultiTC"; }
    ~CCTextureAtlastMultiTC() override;

    static RefPtr<CCTextureAtlastMultiTC> textureAtlasWithTexture(CCTexture2D* texture, unsigned capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned capacity) override;

    // The wide quads; marks the atlas dirty, as the caller is about to write through it.
    ccV3F_C4B_T2F_T2F_Quad* quadsMultiTC();
    // Replaces the array pointer (no copy, no change of ownership).
    void setQuadsMultiTC(ccV3F_C4B_T2F_T2F_Quad* quads) { quadsMultiTC_ = quads; }
    // Read access that leaves the dirty flag alone.
    const ccV3F_C4B_T2F_T2F_Quad* peekQuadsMultiTC() const { return quadsMultiTC_; }

    // Copies a quad into slot `index`; the count grows to cover it.
    void updateMultiTCQuad(const ccV3F_C4B_T2F_T2F_Quad& quad, unsigned index);
    // Puts a quad into slot `index`, moving the quads from there up one slot.
    void insertMultiTCQuad(const ccV3F_C4B_T2F_T2F_Quad& quad, unsigned index);
    void insertMultiTCQuads(const ccV3F_C4B_T2F_T2F_Quad* quads, unsigned index, unsigned amount);

    // Framework quads put into this atlas get zero second coordinates.
    void updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) override;
    void insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned index) override;
    void insertQuads(const ccV3F_C4B_T2F_Quad* quads, unsigned index, unsigned amount) override;
    void insertQuadFromIndex(unsigned fromIndex, unsigned newIndex) override;
    void removeQuadAtIndex(unsigned index) override;
    void removeQuadsAtIndex(unsigned index, unsigned amount) override;
    // Reallocates for `newCapacity` quads. When the memory cannot be had (or the capacity is over
    // the limit of 16-bit indices) the atlas keeps its quads and capacity and answers false.
    bool resizeCapacity(unsigned newCapacity) override;
    void moveQuadsFromIndex(unsigned oldIndex, unsigned amount, unsigned newIndex) override;
    void moveQuadsFromIndex(unsigned index, unsigned newIndex) override;
    void fillWithEmptyQuadsFromIndex(unsigned index, unsigned amount) override;

    // Texture on unit 0 (the caller binds unit 1 and sets program and blending); uploads the
    // quads by orphaning the vertex buffer when they changed.
    void drawNumberOfQuads(unsigned n, unsigned start) override;
    using CCTextureAtlas::drawNumberOfQuads;

    void setupVBOandVAO() override;
    void mapBuffers() override;

protected:
    void setupVertexAttribs() override;

private:
    static void vertexAttribPointers();

    ccV3F_C4B_T2F_T2F_Quad* quadsMultiTC_ = nullptr;  // capacity_ slots, malloc'd
};

// A framework quad widened with zero second coordinates.
ccV3F_C4B_T2F_T2F_Quad ccWidenQuad(const ccV3F_C4B_T2F_Quad& quad);
