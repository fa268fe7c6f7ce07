#pragma once
// A shader program that also hands the current GL viewport to its shaders as the vec4
// u_viewport (x, y, width, height), refreshed every time its built-ins are set, so a pass that
// draws into a render target sees that target's viewport. When its sources read the destination
// colour (see ProgramWithDestinationRead.h) it prepares that copy too.
#include "framework/CCGLProgram.h"
#include "render/ProgramWithDestinationRead.h"

class ProgramWithViewWisdom : public CCGLProgram {
public:
    // After link and updateUniforms: stores the location of "u_viewport" (-1 when unused).
    void postInit();
    void setUniformsForBuiltins() override;

    GLint viewportLoc() const { return viewportLoc_; }

private:
    GLint viewportLoc_ = -1;
    DestinationRead destination_;
};
