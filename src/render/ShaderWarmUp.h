#pragma once
// A software renderer builds the machine code for a shader program the first time the program
// draws with a given set of render states (blending, stencil, the target's pixel format, the
// textures' formats), which made a level's first frames several times slower than the rest.
// Drawing a scene once into an offscreen target laid out like the window while the level loads
// builds all of it before the first frame the player sees.
#include <functional>

class CCNode;

namespace ShaderWarmUp {

// Draws `scene` once, as the director would draw a frame, into an offscreen target of the
// window's size and pixel layout, which is then thrown away; the window's picture and the bound
// framebuffer are left as they were. Nothing when there is no GL context or the target cannot
// be made. `alsoDraw`, when given, draws after the scene into the same target: pictures that are
// not in the scene yet at load but join it in play. Answers whether the scene was drawn.
bool drawOffscreen(CCNode* scene, const std::function<void()>& alsoDraw = {});

// True while drawOffscreen draws: layers whose pictures appear only later in play (a burst of
// particles that is empty at load) then draw a quad anyway, so that their programs' code is built
// with the rest. What they draw goes into the thrown-away target.
bool drawing();

}  // namespace ShaderWarmUp
