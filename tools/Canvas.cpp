/*
 * Canvas owns one cairo ARGB32 image surface and the context drawing on it, both made in the
 * constructor and released in the destructor. Moving hands both pointers over and nulls them in
 * the source, so exactly one Canvas destroys them. render builds a canvas, runs the callback
 * between a save and restore, and returns it by move. png streams cairo's PNG encoder into a
 * string, and writePng hands those bytes to writeFile.
 */
#include "Canvas.h"

#include "ContentFiles.h"

namespace content {

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

Canvas::Canvas(Canvas&& other) noexcept
    : width_(other.width_), height_(other.height_), surface_(other.surface_), cr_(other.cr_) {
    // Nulled so the moved-from object's destructor skips both destroy calls.
    other.surface_ = nullptr;
    other.cr_ = nullptr;
}

void Canvas::blit(const Canvas& src, int x, int y) {
    cairo_save(cr_);
    // SOURCE replaces destination pixels, alpha included, instead of blending over them; the
    // rectangle limits the copy to the source's own area.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr_, src.surface(), x, y);
    cairo_rectangle(cr_, x, y, src.width(), src.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

uint8_t Canvas::alphaAt(int x, int y) const {
    // Flushing first makes pending drawing reach memory; each ARGB32 pixel is one native 32-bit
    // word with alpha in its top byte.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return static_cast<uint8_t>(px >> 24);
}

static cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string Canvas::png() const {
    std::string out;
    cairo_surface_flush(surface_);
    cairo_surface_write_to_png_stream(surface_, appendBytes, &out);
    return out;
}

bool Canvas::writePng(const std::filesystem::path& path) const { return writeFile(path, png()); }

Canvas render(int width, int height, const DrawFn& draw) {
    Canvas c(width, height);
    // Save and restore keep the callback's changes to operator, fill rule or source from staying
    // on the returned context.
    cairo_save(c.cr());
    draw(c.cr(), width, height);
    cairo_restore(c.cr());
    return c;
}

}  // namespace content
