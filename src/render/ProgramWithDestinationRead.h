#pragma once
// Programs whose fragment stage needs the colour already in the target at its pixel.
//
// GL ES 2.0 without a framebuffer-fetch extension cannot read the target inside the shader, so
// before each draw (when the built-in uniforms are set) the current viewport's region of the bound
// framebuffer is copied into a texture on a unit of its own, and the shader samples that copy at
// its window position:
//
//     uniform sampler2D u_destination;       // the copy (unit kDestinationTextureUnit)
//     uniform highp vec4 u_destination_rect; // the viewport origin and the copy texture's size, in pixels
//     vec4 L = texture2D(u_destination, (gl_FragCoord.xy - u_destination_rect.xy) / u_destination_rect.zw);
//
// The result equals reading the framebuffer, except that primitives of one draw call that
// overlap each other all see the colour from before the draw.
// These programs write their final colour: draw them with blending off (or ONE, ZERO).
//
// A copy of the whole viewport costs about as much as a full-screen pass on a software renderer.
// A DestinationReadRegion in force limits the copies to the rectangle the pass draws in, and can
// let several passes share one copy when none of them reads a pixel another of them wrote (passes
// kept apart by disjoint stencil values).
#include <GLES2/gl2.h>

#include "framework/CCGLProgram.h"
#include "render/ScreenBounds.h"

// The texture unit the destination copy is bound to; programs use units 0 to 2 for their own.
constexpr GLuint kDestinationTextureUnit = 7;

// The two uniforms of a destination-reading program and the copy that feeds them.
class DestinationRead {
public:
    // Looks the uniforms up in a linked program; a program without them reads nothing.
    void lookUp(CCGLProgram* program);
    bool active() const { return samplerLoc_ >= 0; }
    // Copies the viewport's region of the bound framebuffer and points the uniforms at it.
    void prepare(CCGLProgram* program) const;

    // The shared copy texture (0 before the first copy).
    static GLuint copyTexture();
    // Forgets the copy texture (after the GL context it lived in is gone).
    static void forgetCopyTexture();
    // The window rectangle the last copy took (empty when it took nothing), and how many copies
    // were taken so far: for tests and measurements.
    static PixelRect lastCopyRect();
    static unsigned copiesTaken();

private:
    GLint samplerLoc_ = -1;
    GLint rectLoc_ = -1;
};

// While one is alive (the newest in force), destination reads copy only `region` (window pixels)
// of the viewport. With `shared`, the first read copies and later reads in the same viewport reuse
// that copy as long as no other copy replaced it: only for passes that never read what another of
// them drew. An empty region copies nothing (a pass in it reads stale colour: draw nothing there).
class DestinationReadRegion {
public:
    DestinationReadRegion(const PixelRect& region, bool shared);
    ~DestinationReadRegion();
    DestinationReadRegion(const DestinationReadRegion&) = delete;
    DestinationReadRegion& operator=(const DestinationReadRegion&) = delete;

private:
    friend class DestinationRead;
    DestinationReadRegion* previous_;
    PixelRect region_;
    bool shared_;
    unsigned copy_ = 0;        // the number of its shared copy (0: none yet)
    PixelRect copyViewport_;  // the viewport it was taken in
};

class ProgramWithDestinationRead : public CCGLProgram {
public:
    // After link and updateUniforms: finds the destination uniforms.
    void postInit() { destination_.lookUp(this); }
    void setUniformsForBuiltins() override;
    bool readsDestination() const { return destination_.active(); }

private:
    DestinationRead destination_;
};
