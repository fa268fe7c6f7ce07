#pragma once
// Slime splashes drawn as blobs of living slime rather than plain sprites. Every particle is written
// twice: a fill quad drawn with the "SlimeParticle" program and an outline quad, one unit larger on
// each side, drawn with "SlimeParticleOutline". Both programs tint with the level's slime colour and
// shade with the slime pattern, which is fixed to world coordinates (it repeats every 512 points).
//
// A stencil rule lets every pixel be drawn once: a pass draws only where the stencil's two low bits
// are not yet 3 and sets them to 3. The particles layer draws the fills of all its systems first and
// the outlines after, so an outline shows only outside the fills of all slime particles together.
//
// The quad arrays hold a fixed number of particles, chosen when the system is made; a budget above
// it writes no quads past the arrays (the extra particles move but are not drawn).
#include <GLES2/gl2.h>

#include "effects/BetterParticleSystem.h"
#include "render/ScreenBounds.h"
#include "framework/CCGLProgram.h"
#include "render/CCTextureAtlastMultiTC.h"

class SlimeParticleSystem : public BetterParticleSystem {
public:
    SlimeParticleSystem() = default;
    ~SlimeParticleSystem() override;

    // The base set-up, damping 0.995 and the two slime programs with their uniforms.
    bool initWithTotalParticles(unsigned numberOfParticles) override;

    // Points the quads of both passes at the rectangle (texture pixels, y down).
    void initTexCoordsWithRect(const CCRect& rect) override;
    // Writes the particle's fill quad and its outline quad at the current particle index.
    void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition) override;
    // Writes one quad: a square of half size offset + size / 2, the particle's colour, and pattern
    // coordinates from the world position of its bottom-left corner.
    void updateQuad(ccV3F_C4B_T2F_T2F_Quad* quad, tCCParticle* particle, const CCPoint& newPosition, float offset);
    // Uploads the quads of both passes.
    void postStep() override;
    // The outline pass (the particles layer draws the fill passes).
    void draw() override;
    // Draws one pass: the outline pass when `outline` is set, else the fill pass. The pass reads
    // the screen under it: with `ownCopy` it copies just the rectangle it covers; without, the
    // caller has a DestinationReadRegion in force that covers it.
    void draSecondPass(bool outline, bool ownCopy = true);
    // The window rectangle the pass would cover under the current transform and viewport (empty
    // when it draws nothing).
    PixelRect passBounds(bool outline) const;
    // The capacity is fixed when the system is made.
    void setTotalParticles(unsigned) override {}

    CCGLProgram* outlineShader() const { return outlineShader_.get(); }
    void setOutlineShader(CCGLProgram* p);

    // Quads the arrays hold.
    unsigned capacity() const { return capacity_; }
    const ccV3F_C4B_T2F_T2F_Quad* quadsMTC() const { return quadsMTC_; }
    const ccV3F_C4B_T2F_T2F_Quad* secondPassQuadsMTC() const { return secondPassQuadsMTC_; }
    GLuint secondPassVAOname() const { return secondPassVAOname_; }
    // Quads the last pass drew (for tests and counters).
    unsigned lastDrawnQuads() const { return lastDrawnQuads_; }

protected:
    bool allocMemory() override;
    void initVAO() override;

private:
    // Uniform locations of one slime program.
    struct Uniforms {
        GLint scale = -1, color = -1, hue = -1, sat = -1, freeSlimeGlow = -1, textureStrength = -1, brightness = -1,
              glow = -1, offset = -1;
        void lookUp(CCGLProgram* p);
    };
    void releaseSlimeBuffers();
    static void makeBuffers(GLuint buffers[2], GLuint* vao, const ccV3F_C4B_T2F_T2F_Quad* quads, const GLushort* indices,
                            unsigned capacity);
    static void setupSlimeVertexAttribs();
    void upload(GLuint buffer, const ccV3F_C4B_T2F_T2F_Quad* quads, unsigned count) const;

    ccV3F_C4B_T2F_T2F_Quad* quadsMTC_ = nullptr;
    ccV3F_C4B_T2F_T2F_Quad* secondPassQuadsMTC_ = nullptr;
    unsigned capacity_ = 0;
    GLuint secondPassBuffersVBO_[2] = {0, 0};
    GLuint secondPassVAOname_ = 0;
    Uniforms fillUniforms_;
    Uniforms outlineUniforms_;
    RefPtr<CCGLProgram> outlineShader_;
    unsigned lastDrawnQuads_ = 0;
};
