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
#include <GLES2/gl2.h>

#include "framework/CCGLProgram.h"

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

private:
    GLint samplerLoc_ = -1;
    GLint rectLoc_ = -1;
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
