/*
 * Works with pixel rectangles. PixelRect intersects and unites them. ScreenBounds projects
 * model-view boxes through the current MVP matrix and viewport and gathers the union. StencilMarks
 * keeps one rectangle per frame in a file-local record. addPoints reduces its points to a bounding
 * box for addBox. The matrix and viewport are read at call time, so boxes must be added while the
 * pass's matrices and viewport are in force.
 */
#include "render/ScreenBounds.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"

PixelRect PixelRect::intersected(const PixelRect& o) const {
    // For example, {0,0,10,10} with {5,5,10,10} gives {5,5,5,5}.
    if (empty() || o.empty()) return {};
    const GLint x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const GLint x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::united(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    const GLint x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const GLint x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    // For example, {0,0,10,10} with {20,0,5,5} gives {0,0,25,10}, which also covers the gap
    // between them.
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect ScreenBounds::viewport() {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    return {vp[0], vp[1], vp[2], vp[3]};
}

PixelRect ScreenBounds::targetBounds() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    // With no window, or a zero drawable size, framebuffer 0 also falls back to the viewport.
    if (fbo == 0) {
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            if (w > 0 && h > 0) return {0, 0, w, h};
        }
    }
    // An offscreen target is drawn through a viewport that covers it.
    const PixelRect vp = viewport();
    // The rectangle runs from the origin to the far viewport corner. For example, viewport
    // {100,0,500,500} gives {0,0,600,500}.
    return {0, 0, vp.x + vp.w, vp.y + vp.h};
}

void ScreenBounds::addBox(float x0, float y0, float x1, float y1) {
    if (!(x0 <= x1) || !(y0 <= y1)) return;  // also refuses NaN
    const kmMat4 mvp = kmGLGetMVPMatrix();
    const PixelRect vp = viewport();
    // Starting at plus and minus the float maximum lets the first corner set all four extremes.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (float px : xs)
        for (float py : ys) {
            // Orthographic projections only (w stays 1); a perspective one is divided anyway.
            const float* m = mvp.mat.data();
            // Only the x, y and translation columns are used: the corners have z = 0 and w = 1 in
            // column-major order.
            const float cx = m[0] * px + m[4] * py + m[12];
            const float cy = m[1] * px + m[5] * py + m[13];
            const float cw = m[3] * px + m[7] * py + m[15];
            if (!(cw > 0)) {
                // Behind the eye: the box cannot be bounded, take the whole viewport.
                rect_ = rect_.united(vp);
                return;
            }
            // Maps -1..1 to the viewport. With viewport {0,0,800,600}, cx/cw = 0 gives sx = 400
            // and cx/cw = -1 gives sx = 0.
            const float sx = float(vp.x) + (cx / cw * 0.5f + 0.5f) * float(vp.w);
            const float sy = float(vp.y) + (cy / cw * 0.5f + 0.5f) * float(vp.h);
            minX = std::min(minX, sx), maxX = std::max(maxX, sx);
            minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    // A pixel of margin on each side; far-off boxes are cut to a range that cannot overflow.
    static constexpr float kLimit = 1 << 24;
    const auto clampf = [](float v) { return std::clamp(v, -kLimit, kLimit); };
    // For example, minX 10.3 and maxX 20.2 give ix0 = 9 and ix1 = 22, a width of 13.
    const GLint ix0 = GLint(std::floor(clampf(minX))) - 1, iy0 = GLint(std::floor(clampf(minY))) - 1;
    const GLint ix1 = GLint(std::ceil(clampf(maxX))) + 1, iy1 = GLint(std::ceil(clampf(maxY))) + 1;
    rect_ = rect_.united(PixelRect{ix0, iy0, ix1 - ix0, iy1 - iy0});
}

void ScreenBounds::addPoints(const float* xy, size_t count, size_t stride) {
    // A stride below 2 would make a point's y overlap the next point's x.
    if (!xy || count == 0 || stride < 2) return;
    float x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
    for (size_t i = 1; i < count; ++i) {
        // Point i starts i * stride floats in; any floats past x and y are skipped.
        const float x = xy[i * stride], y = xy[i * stride + 1];
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    addBox(x0, y0, x1, y1);
}

namespace {
struct Marks {
    PixelRect rect;
    unsigned frame = 0;
    bool any = false;
};
Marks gMarks;
}  // namespace

void StencilMarks::note(const PixelRect& r) {
    const unsigned frame = CCDirector::sharedDirector()->totalFrames();
    // A rectangle from an earlier frame is replaced, not united, so marks never carry from one
    // frame to the next.
    if (!gMarks.any || gMarks.frame != frame) gMarks = Marks{{}, frame, true};
    gMarks.rect = gMarks.rect.united(r);
}

PixelRect StencilMarks::take() {
    const unsigned frame = CCDirector::sharedDirector()->totalFrames();
    const PixelRect r = gMarks.any && gMarks.frame == frame ? gMarks.rect : PixelRect{};
    // Forgotten on every take, so a second take in the same frame returns an empty rectangle.
    gMarks = Marks{};
    return r;
}
