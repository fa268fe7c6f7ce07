#pragma once
// The particle system drawn as one textured quad per live particle, all in one draw call: a
// quad array rebuilt on the CPU by each update, uploaded once per update (postStep) into a
// vertex buffer that a vertex-array object binds together with a static 16-bit index buffer.
//
// When the director has GL switched off (GL-free tests) the quads are still written but no
// buffer is made, uploaded or drawn.
#include <GLES2/gl2.h>

#include "framework/CCParticleSystem.h"
#include "framework/CCTextureAtlas.h"

class CCParticleSystemQuad : public CCParticleSystem {
public:
    CCParticleSystemQuad() = default;
    ~CCParticleSystemQuad() override;

    // A system from a particle property list; empty (and logged) when the file is missing or
    // malformed, never null.
    static RefPtr<CCParticleSystemQuad> particleWithFile(const std::string& plistFile);
    // A system with room for `n` particles and default parameters, for code that sets them.
    static RefPtr<CCParticleSystemQuad> particleWithTotalParticles(unsigned n);

    // Particle room plus quads, indices, vertex buffers and the textured-colour program.
    bool initWithTotalParticles(unsigned numberOfParticles) override;

    // Sets the texture and points every quad at the whole of it.
    void setTexture(CCTexture2D* texture) override;
    // Points every quad at `rect` (texture pixels, y down) of the texture.
    virtual void initTexCoordsWithRect(const CCRect& rect);

    // Writes the particle's quad at index particleIdx_: a square of the particle's size around
    // `newPosition`, turned clockwise by its rotation, in its colour.
    void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition) override;
    // Uploads the quads written by the last update.
    void postStep() override;
    // Draws the quads of the last update.
    void draw() override;

    // Within the allocated room only the budget changes; above it the particle, quad and index
    // arrays grow (live particles kept) and the vertex buffers are rebuilt. Either way the
    // system is reset.
    void setTotalParticles(unsigned n) override;

    ccV3F_C4B_T2F_Quad* quads() const { return quads_; }
    const GLushort* indices() const { return indices_; }
    GLuint vaoName() const { return VAOname_; }
    GLuint vertexBuffer() const { return buffersVBO_[0]; }
    GLuint indexBuffer() const { return buffersVBO_[1]; }

protected:
    // Allocates quads_ and indices_ for allocatedParticles_ (zeroed); false, with nothing kept,
    // when memory is short.
    virtual bool allocMemory();
    // Two triangles (0, 1, 2) and (3, 2, 1) per quad.
    virtual void initIndices();
    // Builds the vertex buffer, the index buffer and the vertex-array object over them.
    virtual void initVAO();
    // Deletes the buffers and the vertex-array object.
    void releaseBuffers();
    // Points the attribute arrays at the bound vertex buffer.
    void setupVertexAttribs();
    // The node's program with its built-in uniforms, the texture, the blend function, and the
    // first `n` quads as triangles in one call.
    void drawParticleQuads(unsigned n);

    ccV3F_C4B_T2F_Quad* quads_ = nullptr;
    GLushort* indices_ = nullptr;
    GLuint VAOname_ = 0;
    GLuint buffersVBO_[2] = {0, 0};  // vertices, indices
};
