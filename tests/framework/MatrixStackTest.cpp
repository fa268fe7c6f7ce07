// Matrix stacks and 4x4 / affine conversions used by the drawing code.
#include <gtest/gtest.h>

#include "framework/CCAffineTransform.h"
#include "framework/CCMatrixStack.h"

namespace {

// Compares only x and y within 1e-5 and ignores z; the label names the failing case in the test
// output.
void expectPoint(const kmVec3& got, float x, float y, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-5) << what;
    EXPECT_NEAR(got.y, y, 1e-5) << what;
}

// The window 0..1024 by 0..768 maps onto -1..1 on both axes; for x, 2 * 512 / 1024 - 1 = 0, so the
// window centre lands at the origin.
TEST(MatrixStack, OrthographicProjectionMapsTheWindowToClipSpace) {
    const kmMat4 p = kmMat4OrthographicProjection(0, 1024, 0, 768, -1024, 1024);
    expectPoint(kmMat4TransformPoint(p, {0, 0, 0}), -1, -1, "lower left");
    expectPoint(kmMat4TransformPoint(p, {1024, 768, 0}), 1, 1, "upper right");
    expectPoint(kmMat4TransformPoint(p, {512, 384, 0}), 0, 0, "centre");
}

// kmGLFreeAll at both ends keeps stack state from carrying between tests.
TEST(MatrixStack, StackOperationsComposeInCallOrder) {
    kmGLFreeAll();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(10, 20, 0);
    kmGLPushMatrix();
    kmGLRotatef(90, 0, 0, 1);  // counter-clockwise about z
    kmGLScalef(2, 2, 1);
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 2);
    // Later calls act first on the point: (1,0) is scaled to (2,0), rotated to (0,2), then
    // translated to (10,22).
    expectPoint(kmMat4TransformPoint(kmGLGetMatrix(KM_GL_MODELVIEW), {1, 0, 0}), 10, 22, "translate-rotate-scale");
    kmGLPopMatrix();
    // Only the translation remains after the pop, so (1,0) becomes (11,20).
    expectPoint(kmMat4TransformPoint(kmGLGetMatrix(KM_GL_MODELVIEW), {1, 0, 0}), 11, 20, "after pop");
    kmGLPopMatrix();  // unbalanced: refused with an error, the stack keeps its base matrix
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1);

    // The projection stack is separate, and the MVP is projection x model-view.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(kmMat4Scaling(0.5f, 0.5f, 1));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // The model-view now holds just the translation: (2,0) moves to (12,20), then the projection's
    // 0.5 scale gives (6,10).
    expectPoint(kmMat4TransformPoint(kmGLGetMVPMatrix(), {2, 0, 0}), 6, 10, "mvp");
    kmGLMatrixMode(0x1234);  // unknown mode: ignored
    kmGLLoadIdentity();
    // The unknown mode left model-view current, so this is the stack that was reset.
    EXPECT_EQ(kmGLGetMatrix(KM_GL_MODELVIEW), kmMat4Identity());
    kmGLFreeAll();
}

TEST(MatrixStack, InverseAndAffineConversionsRoundTrip) {
    // The linear part has determinant 0 * 0 - (-2) * 3 = 6, so the transform is invertible and the
    // round trips must hold.
    const CCAffineTransform t = CCAffineTransformMake(0, -2, 3, 0, 5, -7);
    const kmMat4 m = CGAffineToGL(t);
    EXPECT_EQ(GLToCGAffine(m), t);
    kmMat4 inv;
    ASSERT_TRUE(kmMat4Inverse(m, &inv));
    const kmMat4 id = kmMat4Multiply(m, inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1 : 0, 1e-6);
    const CCPoint p = CCPointApplyAffineTransform(ccp(1, 1), t);
    const CCPoint back = CCPointApplyAffineTransform(p, CCAffineTransformInvert(t));
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);

    // A zero x scale makes the matrix singular; the failed inverse still writes identity into the
    // output, and an all-zero affine part inverts to identity.
    kmMat4 singular = kmMat4Scaling(0, 1, 1);
    EXPECT_FALSE(kmMat4Inverse(singular, &inv));
    EXPECT_EQ(inv, kmMat4Identity());
    EXPECT_EQ(CCAffineTransformInvert(CCAffineTransformMake(0, 0, 0, 0, 1, 1)), CCAffineTransformIdentity);
}

}  // namespace
