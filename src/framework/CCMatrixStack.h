#pragma once
// 4x4 matrices and the projection / model-view / texture matrix stacks the drawing code works with.
// Matrices are column-major (m[col*4 + row]), as GL expects them.
#include <array>

#include "framework/CCAffineTransform.h"

struct kmMat4 {
    std::array<float, 16> mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return mat[col * 4 + row]; }
    float at(int row, int col) const { return mat[col * 4 + row]; }
    bool operator==(const kmMat4& o) const { return mat == o.mat; }
};

struct kmVec3 {
    float x = 0, y = 0, z = 0;
};

kmMat4 kmMat4Identity();
// out = a * b (b is applied first to a column vector).
kmMat4 kmMat4Multiply(const kmMat4& a, const kmMat4& b);
kmMat4 kmMat4Translation(float x, float y, float z);
kmMat4 kmMat4Scaling(float x, float y, float z);
// Rotation by `radians` about the axis (x, y, z), counter-clockwise looking down the axis.
kmMat4 kmMat4RotationAxisAngle(float x, float y, float z, float radians);
kmMat4 kmMat4OrthographicProjection(float left, float right, float bottom, float top, float nearVal, float farVal);
kmMat4 kmMat4PerspectiveProjection(float fovYDegrees, float aspect, float zNear, float zFar);
// Inverse of a general matrix; false (and the identity) when it is singular.
bool kmMat4Inverse(const kmMat4& in, kmMat4* out);
kmVec3 kmMat4TransformPoint(const kmMat4& m, const kmVec3& v);

// The affine transform as a 4x4 matrix (z untouched).
kmMat4 CGAffineToGL(const CCAffineTransform& t);
CCAffineTransform GLToCGAffine(const kmMat4& m);

enum : unsigned {
    KM_GL_MODELVIEW = 0x1700,
    KM_GL_PROJECTION = 0x1701,
    KM_GL_TEXTURE = 0x1702,
};

// Stack operations act on the stack chosen with kmGLMatrixMode (model-view after start-up).
void kmGLMatrixMode(unsigned mode);
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4& m);
void kmGLMultMatrix(const kmMat4& m);
void kmGLTranslatef(float x, float y, float z);
void kmGLRotatef(float degrees, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// The top of the stack of the given mode.
kmMat4 kmGLGetMatrix(unsigned mode);
// Depth of the current stack (1 when nothing is pushed).
int kmGLStackDepth(unsigned mode);
// Resets every stack to one identity matrix.
void kmGLFreeAll();
// projection * model-view, what the built-in CC_MVPMatrix uniform receives.
kmMat4 kmGLGetMVPMatrix();
