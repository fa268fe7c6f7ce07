#pragma once
// Headless GL pieces shared by the drawing tests.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "framework/CCMatrixStack.h"
#include "framework/CCNode.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"

namespace testsupport {

// A hidden window of w x h pixels with its GL context current; null when none can be made.
inline RefPtr<GLView> makeHeadlessView(int w, int h) {
    GLViewOptions o;
    o.width = w;
    o.height = h;
    o.headless = true;
    return GLView::create(o);
}

// The test program's headless view of w x h pixels, made on first use and kept; null when none
// can be made.
inline GLView* headlessView(int w, int h) {
    static std::map<std::pair<int, int>, RefPtr<GLView>> views;
    RefPtr<GLView>& view = views[{w, h}];
    if (!view) view = makeHeadlessView(w, h);
    return view.get();
}

// The viewport over w x h pixels, the matrix stacks emptied and set to a pixel-space orthographic
// projection (near -1024, far 1024) with an identity model-view, no depth or stencil test and
// blending on.
inline void pixelSpaceState(int w, int h) {
    glViewport(0, 0, w, h);
    kmGLFreeAll();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(w), 0, float(h), -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
}

// Draws the node tree over black in pixel space and reads the w x h picture back (rows bottom
// first, RGBA); the drawing must raise no GL error.
inline std::vector<uint8_t> drawOnBlack(GLView* view, CCNode* root, int w, int h) {
    pixelSpaceState(w, h);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    root->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    return view->readPixels();
}

}  // namespace testsupport
