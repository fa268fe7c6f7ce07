#pragma once
// Screen rectangles of what a pass draws, so that passes that read the target or test the stencil
// can be limited to the pixels that matter (a scissor, a copy of only that rectangle).
#include <GLES2/gl2.h>

#include <cstddef>

// A rectangle of window pixels (x, y from the lower-left corner).
struct PixelRect {
    GLint x = 0, y = 0;
    GLsizei w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    // The part of this rectangle inside `o` (empty when they do not meet).
    PixelRect intersected(const PixelRect& o) const;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect united(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// The union of boxes given in the current model-view coordinates, mapped through the current
// projection and viewport into window pixels, rounded outward with a pixel of margin for
// antialiased or linearly filtered edges.
class ScreenBounds {
public:
    // The box [x0, x1] x [y0, y1] in the current model-view coordinates.
    void addBox(float x0, float y0, float x1, float y1);
    // Interleaved x, y pairs (`count` points), `stride` floats apart.
    void addPoints(const float* xy, size_t count, size_t stride = 2);
    // A rectangle already in window pixels.
    void addPixels(const PixelRect& r) { rect_ = rect_.united(r); }
    void clear() { rect_ = PixelRect{}; }
    bool empty() const { return rect_.empty(); }
    const PixelRect& rect() const { return rect_; }

    // The current viewport as a rectangle of window pixels.
    static PixelRect viewport();
    // The bound framebuffer's drawable size when it is the window's (framebuffer 0), else the
    // viewport: no copy or scissor may reach outside it.
    static PixelRect targetBounds();

private:
    PixelRect rect_;
};

// Where the window's stencil was written in the current frame (by the director's frame count),
// so a pass that needs a clean stencil clears only that instead of the whole buffer the frame's
// clear has already cleared. Every draw that may write the window's stencil notes its rectangle.
class StencilMarks {
public:
    static void note(const PixelRect& r);
    // The rectangle noted in this frame so far, then forgotten (empty when nothing was noted).
    static PixelRect take();
};
