#pragma once
// An RGBA drawing surface (cairo image surface) and its deterministic PNG encoding.
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace content {

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }

    // Copies `src` with its top-left corner at (x, y).
    void blit(const Canvas& src, int x, int y);
    // Alpha of the pixel (x, y), 0..255.
    uint8_t alphaAt(int x, int y) const;

    // PNG bytes of the surface (no time stamp or other variable chunk).
    std::string png() const;
    bool writePng(const std::filesystem::path& path) const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Drawing callback for a picture of the given size.
using DrawFn = std::function<void(cairo_t* cr, double w, double h)>;

// A canvas of the given size with `draw` applied.
Canvas render(int width, int height, const DrawFn& draw);

}  // namespace content
