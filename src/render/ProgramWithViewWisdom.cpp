/*
 * Looks up u_viewport once after linking; each built-in update then uploads the live GL_VIEWPORT
 * and prepares the destination copy before the base built-ins.
 */
#include "render/ProgramWithViewWisdom.h"

void ProgramWithViewWisdom::postInit() {
    viewportLoc_ = uniformLocationForName("u_viewport");
    destination_.lookUp(this);
}

void ProgramWithViewWisdom::setUniformsForBuiltins() {
    if (viewportLoc_ >= 0) {
        GLfloat vp[4] = {0, 0, 0, 0};
        glGetFloatv(GL_VIEWPORT, vp);
        setUniformLocationWith4fv(viewportLoc_, vp, 1);
    }
    destination_.prepare(this);
    CCGLProgram::setUniformsForBuiltins();
}
