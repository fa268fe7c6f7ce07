// The warm-up draw: the scene is drawn once into a target of its own, the size of the window, and
// the window's picture, framebuffer binding, viewport and projection are as they were.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCNode.h"
#include "render/GLHelper.h"
#include "render/ShaderWarmUp.h"

using namespace rendertest;

namespace {

// Paints its whole target and notes where it was drawn.
class PaintingNode : public CCNode {
public:
    void draw() override {
        ++draws;
        framebuffer = GLHelper::currentBuffer();
        glGetIntegerv(GL_VIEWPORT, viewport);
        glViewport(0, 0, 7, 7);  // a layer that sets its own viewport and projection
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int draws = 0;
    GLuint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
};

class ShaderWarmUpTest : public GLRenderTest {};

}  // namespace

TEST_F(ShaderWarmUpTest, DrawsOffscreenAndLeavesTheWindowAsItWas) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto before = readRect(0, 0, kWidth, kHeight);
    glViewport(3, 2, kWidth - 3, kHeight - 2);
    const kmMat4 projection = kmGLGetMatrix(KM_GL_PROJECTION);

    auto node = makeRef<PaintingNode>();
    EXPECT_TRUE(ShaderWarmUp::drawOffscreen(node.get()));
    EXPECT_EQ(node->draws, 1);
    EXPECT_NE(node->framebuffer, 0u);
    EXPECT_EQ(node->viewport[2], kWidth);
    EXPECT_EQ(node->viewport[3], kHeight);

    EXPECT_EQ(GLHelper::currentBuffer(), 0u);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], kHeight - 2);
    EXPECT_TRUE(kmGLGetMatrix(KM_GL_PROJECTION) == projection);
    glViewport(0, 0, kWidth, kHeight);
    EXPECT_EQ(readRect(0, 0, kWidth, kHeight), before);
}
