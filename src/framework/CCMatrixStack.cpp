/*
 * Matrix math on column-major kmMat4 values, plus a process-wide set of three matrix stacks that
 * stand in for GL's fixed-function stacks. Each stack starts as one identity matrix and can never
 * shrink below one. kmGLMatrixMode chooses which stack the push, pop, load and multiply calls act
 * on. Multiplying post-multiplies the top (top = top * m), so the transform issued last is the
 * first one applied to a vertex. kmGLGetMVPMatrix combines the projection and model-view tops for
 * the shaders.
 */
#include "framework/CCMatrixStack.h"

#include <cmath>
#include <vector>

#include "platform/Log.h"

// A default-constructed kmMat4 is already the identity because of its member initializer.
kmMat4 kmMat4Identity() { return kmMat4{}; }

// The element at (row, col) is the sum of a(row,k)·b(k,col); going through at() keeps this
// independent of the storage order.
kmMat4 kmMat4Multiply(const kmMat4& a, const kmMat4& b) {
    kmMat4 out;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
            out.at(row, col) = s;
        }
    }
    return out;
}

// The offsets go in column 3, rows 0–2, which is mat[12..14] in column-major storage.
kmMat4 kmMat4Translation(float x, float y, float z) {
    kmMat4 m;
    m.at(0, 3) = x;
    m.at(1, 3) = y;
    m.at(2, 3) = z;
    return m;
}

kmMat4 kmMat4Scaling(float x, float y, float z) {
    kmMat4 m;
    m.at(0, 0) = x;
    m.at(1, 1) = y;
    m.at(2, 2) = z;
    return m;
}

// A zero axis returns the identity instead of dividing by zero; normalising lets a non-unit axis
// still give a pure rotation. Example: axis (0,0,1) at 90° gives c = 0 and s = 1, with at(0,1) =
// -1 and at(1,0) = 1, so (1,0,0) maps to (0,1,0).
kmMat4 kmMat4RotationAxisAngle(float x, float y, float z, float radians) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) return kmMat4{};
    x /= len;
    y /= len;
    z /= len;
    const float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    kmMat4 m;
    m.at(0, 0) = t * x * x + c;
    m.at(0, 1) = t * x * y - s * z;
    m.at(0, 2) = t * x * z + s * y;
    m.at(1, 0) = t * x * y + s * z;
    m.at(1, 1) = t * y * y + c;
    m.at(1, 2) = t * y * z - s * x;
    m.at(2, 0) = t * x * z - s * y;
    m.at(2, 1) = t * y * z + s * x;
    m.at(2, 2) = t * z * z + c;
    return m;
}

// This is the glOrtho form. For example, (0, 480, 0, 320, -1, 1) gives at(0,0) = 2/480 and at(0,3)
// = -1, so x = 0 maps to -1 and x = 480 maps to 1.
kmMat4 kmMat4OrthographicProjection(float left, float right, float bottom, float top, float nearVal, float farVal) {
    kmMat4 m;
    m.at(0, 0) = 2 / (right - left);
    m.at(1, 1) = 2 / (top - bottom);
    m.at(2, 2) = -2 / (farVal - nearVal);
    m.at(0, 3) = -(right + left) / (right - left);
    m.at(1, 3) = -(top + bottom) / (top - bottom);
    m.at(2, 3) = -(farVal + nearVal) / (farVal - nearVal);
    return m;
}

// This is the gluPerspective form, with degrees converted to radians; at(3,2) = -1 and at(3,3) = 0
// make the output w equal to -z.
kmMat4 kmMat4PerspectiveProjection(float fovYDegrees, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDegrees * 0.017453292519943295f / 2);
    kmMat4 m;
    m.at(0, 0) = f / aspect;
    m.at(1, 1) = f;
    m.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    m.at(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    m.at(3, 2) = -1;
    m.at(3, 3) = 0;
    return m;
}

bool kmMat4Inverse(const kmMat4& in, kmMat4* out) {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    // The augmented matrix is [A | I]. Once the left half has been reduced to I, the right half
    // holds the inverse.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in.at(r, c);
            a[r][c + 4] = r == c ? 1 : 0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The row with the largest magnitude in the column is used as the pivot to limit rounding.
        // A pivot below 1e-12 counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12) {
            *out = kmMat4{};
            return false;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->at(r, c) = static_cast<float>(a[r][c + 4]);
    return true;
}

kmVec3 kmMat4TransformPoint(const kmMat4& m, const kmVec3& v) {
    const float x = m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3);
    const float y = m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3);
    const float z = m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z + m.at(2, 3);
    const float w = m.at(3, 0) * v.x + m.at(3, 1) * v.y + m.at(3, 2) * v.z + m.at(3, 3);
    // An affine matrix gives w = 1, so the divide is skipped; w = 0 is returned without dividing.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// The result maps x' = a·x + c·y + tx and y' = b·x + d·y + ty; the z row and column stay as in the
// identity.
kmMat4 CGAffineToGL(const CCAffineTransform& t) {
    kmMat4 m;
    m.at(0, 0) = static_cast<float>(t.a);
    m.at(1, 0) = static_cast<float>(t.b);
    m.at(0, 1) = static_cast<float>(t.c);
    m.at(1, 1) = static_cast<float>(t.d);
    m.at(0, 3) = static_cast<float>(t.tx);
    m.at(1, 3) = static_cast<float>(t.ty);
    return m;
}

// Only the 2D part and the translation are read; z and perspective terms are dropped, so this
// undoes CGAffineToGL only for matrices of that form.
CCAffineTransform GLToCGAffine(const kmMat4& m) {
    return {m.at(0, 0), m.at(1, 0), m.at(0, 1), m.at(1, 1), m.at(0, 3), m.at(1, 3)};
}

namespace {

struct Stacks {
    std::vector<kmMat4> modelview{kmMat4{}};
    std::vector<kmMat4> projection{kmMat4{}};
    std::vector<kmMat4> texture{kmMat4{}};
    unsigned mode = KM_GL_MODELVIEW;

    // Any unknown mode maps to model-view. kmGLMatrixMode never stores such a mode, but
    // kmGLGetMatrix and kmGLStackDepth pass their argument straight through.
    std::vector<kmMat4>& of(unsigned m) {
        switch (m) {
            case KM_GL_PROJECTION: return projection;
            case KM_GL_TEXTURE: return texture;
            default: return modelview;
        }
    }
    std::vector<kmMat4>& current() { return of(mode); }
};

Stacks& stacks() {
    static Stacks s;
    return s;
}

// Deep nesting beyond this is a push/pop imbalance, not a real scene.
constexpr size_t kMaxDepth = 4096;

}  // namespace

void kmGLMatrixMode(unsigned mode) {
    if (mode != KM_GL_MODELVIEW && mode != KM_GL_PROJECTION && mode != KM_GL_TEXTURE) {
        zlog::error("kmGLMatrixMode: unknown matrix mode {:#x}", mode);
        return;
    }
    stacks().mode = mode;
}

// The push duplicates the top, so later changes modify the copy and a pop restores the old matrix.
void kmGLPushMatrix() {
    auto& s = stacks().current();
    if (s.size() >= kMaxDepth) {
        zlog::error("kmGLPushMatrix: matrix stack overflow (depth {})", s.size());
        return;
    }
    s.push_back(s.back());
}

void kmGLPopMatrix() {
    auto& s = stacks().current();
    // The bottom matrix is never popped, so back() always has a matrix to return.
    if (s.size() <= 1) {
        zlog::error("kmGLPopMatrix: pop on an empty matrix stack");
        return;
    }
    s.pop_back();
}

void kmGLLoadIdentity() { stacks().current().back() = kmMat4{}; }
void kmGLLoadMatrix(const kmMat4& m) { stacks().current().back() = m; }
// Example: a translate T followed by a scale S leaves T·S on top, so points are scaled first and
// then translated.
void kmGLMultMatrix(const kmMat4& m) {
    auto& top = stacks().current().back();
    top = kmMat4Multiply(top, m);
}
void kmGLTranslatef(float x, float y, float z) { kmGLMultMatrix(kmMat4Translation(x, y, z)); }
void kmGLRotatef(float degrees, float x, float y, float z) {
    kmGLMultMatrix(kmMat4RotationAxisAngle(x, y, z, degrees * 0.017453292519943295f));
}
void kmGLScalef(float x, float y, float z) { kmGLMultMatrix(kmMat4Scaling(x, y, z)); }

kmMat4 kmGLGetMatrix(unsigned mode) { return stacks().of(mode).back(); }
int kmGLStackDepth(unsigned mode) { return static_cast<int>(stacks().of(mode).size()); }

void kmGLFreeAll() {
    auto& s = stacks();
    s.modelview.assign(1, kmMat4{});
    s.projection.assign(1, kmMat4{});
    s.texture.assign(1, kmMat4{});
    s.mode = KM_GL_MODELVIEW;
}

// A vertex goes through the model-view matrix first and the projection second.
kmMat4 kmGLGetMVPMatrix() {
    auto& s = stacks();
    return kmMat4Multiply(s.projection.back(), s.modelview.back());
}
