/*
 * Keeps one GL pool of tile textures, each with its framebuffer and index, plus the brush pattern,
 * tied to the GL context it was made in. createTextures must run in the current context before
 * initWithOffset, which gives a MapHijackLayer the pool entry at its index. Between startHijacking
 * and stopHijacking, drawing goes into that tile's framebuffer, shifted so the tile's offset lands
 * at the buffer's origin. draw paints the tile's texture back at its offset. newCGImage reads the
 * buffer back into a top-row-first image, and saveCurrentScreenToFile writes that image as a PNG.
 */
#include "worldmap/brush/MapHijackLayer.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

// Entries at the same index in textures and frameBuffers belong to the same tile; made stays false
// until createTextures has filled the pool.
struct Pool {
    std::vector<GLuint> textures;
    std::vector<GLuint> frameBuffers;
    GLuint pattern = 0;
    bool made = false;
    void* context = nullptr;
    uint64_t generation = 0;  // GLView::contextsMade() when it was made
};

// One pool for the whole process, shared by every tile.
Pool& pool() {
    static Pool p;
    return p;
}

// The pool belongs to the GL context it was made in; another or a new context (tests, a re-made
// window, which may reuse the old one's address) makes it anew.
bool poolUsable() {
    Pool& p = pool();
    return p.made && p.context == SDL_GL_GetCurrentContext() && p.generation == GLView::contextsMade();
}

// The whole texture, given corner by corner as (0,0), (1,0), (0,1), (1,1).
constexpr float kTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

}  // namespace

// ---- the pool -----------------------------------------------------------------------------------------

void MapHijackLayer::createTextures(int count, bool /*andAlphaTextures*/) {
    // While the pool belongs to the current context, later calls keep the existing tiles and
    // ignore count; otherwise the pool is reset and rebuilt for this context.
    if (poolUsable()) return;
    Pool& p = pool();
    p = Pool{};
    p.context = SDL_GL_GetCurrentContext();
    p.generation = GLView::contextsMade();
    // A negative count gives an empty pool, so every tile index is then out of range.
    if (count < 0) count = 0;
    if (std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor("karttatextuuri", "png",
                                                                                    "../sprites/map_drawings")) {
        // Without the picture, pattern stays 0, and brushPatternTexture returns 0.
        GLHelper::loadTexture(&p.pattern, *path, true, 3);
    } else {
        zlog::warn("map tiles: the brush pattern \"karttatextuuri.png\" is not in the bundle; painted areas show no pattern");
    }
    p.textures.assign(size_t(count), 0);
    p.frameBuffers.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        GLHelper::createTextureBuffer(&p.frameBuffers[size_t(i)], &p.textures[size_t(i)], nullptr, kTileSize, GL_RGBA, true);
    // Set last, so poolUsable only reports the pool once every buffer has been created.
    p.made = true;
}

// Outside the pool's own context, this and the two accessors below return 0 rather than names from
// another context.
GLuint MapHijackLayer::brushPatternTexture() { return poolUsable() ? pool().pattern : 0; }

int MapHijackLayer::poolSize() { return poolUsable() ? int(pool().textures.size()) : 0; }

GLuint MapHijackLayer::poolTexture(int ndx) {
    return ndx >= 0 && ndx < poolSize() ? pool().textures[size_t(ndx)] : 0;
}

// ---- one tile ---------------------------------------------------------------------------------------

RefPtr<MapHijackLayer> MapHijackLayer::initWithOffset(cpVect offset, int index) {
    auto t = makeRef<MapHijackLayer>();
    // An index outside the pool gives the tile no pool names; the log names the index and the pool
    // size.
    if (index >= 0 && index < poolSize()) {
        t->texture_ = pool().textures[size_t(index)];
        t->textureBuffer_ = pool().frameBuffers[size_t(index)];
    } else {
        zlog::error("map tiles: there is no tile {} in a pool of {}; the tile draws nothing", index, poolSize());
    }
    t->hijackLayerNdx_ = index;
    t->offset_ = offset;
    t->shader_ = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // Clears the buffer to transparent, so a reused pool texture starts empty.
    t->clean();
    // The box starts at whole pixels, truncated toward zero: an offset of (100.7, -3.5) gives a
    // box from (100, -3) to (100 + kTileSize, -3 + kTileSize).
    const double x = std::trunc(offset.x), y = std::trunc(offset.y);
    t->boundingBox_ = BrushBox::of(x, y, x + kTileSize, y + kTileSize);
    return t;
}

MapHijackLayer::~MapHijackLayer() {
    // A tile dropped while redirecting leaves drawing where it found it.
    if (isHijacking_ && poolUsable()) stopHijacking();
}

void MapHijackLayer::setTextureToNdx(int ndx) { setTexture(poolTexture(ndx)); }

void MapHijackLayer::setTexture(GLuint texture) {
    if (!textureBuffer_) return;
    // Attaches the given texture to the tile's framebuffer, then clears only its alpha to 0 and
    // keeps its colour; drawing is redirected only if it already was.
    GLHelper::bindExistingTexture(texture, textureBuffer_);
    texture_ = texture;
    const bool was = isHijacking_;
    startHijacking();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!was) stopHijacking();
}

void MapHijackLayer::clean() {
    if (!textureBuffer_) return;
    const bool was = isHijacking_;
    startHijacking();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!was) stopHijacking();
}

// Sets alpha to 1 everywhere and keeps colour, then restores the transparent clear colour, so
// later clears still give transparency.
void MapHijackLayer::fillClean() {
    if (!textureBuffer_) return;
    const bool was = isHijacking_;
    startHijacking();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    if (!was) stopHijacking();
}

void MapHijackLayer::startHijacking() {
    // Repeated calls do nothing, so a nested start cannot shift the matrix twice; each start needs
    // one stop, which undoes the shift by +offset and restores the remembered buffer and the
    // default viewport.
    if (isHijacking_ || !textureBuffer_) return;
    isHijacking_ = true;
    glViewport(0, 0, kTileSize, kTileSize);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(float(-offset_.x), float(-offset_.y), 0);
    previousBuffer_ = GLHelper::currentBuffer();
    GLHelper::activateBuffer(textureBuffer_);
}

void MapHijackLayer::stopHijacking() {
    if (!isHijacking_) return;
    isHijacking_ = false;
    GLHelper::activateBuffer(previousBuffer_);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(float(offset_.x), float(offset_.y), 0);
    GLHelper::defaultViewPort();
}

void MapHijackLayer::draw(bool, bool) {
    // The translation by offset is undone after drawing, so the caller's modelview is left as it
    // was.
    if (!shader_ || !texture_) return;
    Defaults* d = Defaults::instance();
    if (!d) return;
    shader_->use();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(float(offset_.x), float(offset_.y), 0);
    shader_->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    GLHelper::drawOverlaywithExternalShader(texture_, d->screenCoords(), kTexCoords);
    kmGLTranslatef(float(-offset_.x), float(-offset_.y), 0);
}

std::optional<CCImage> MapHijackLayer::newCGImage(bool alphaOnly) {
    if (!textureBuffer_) return std::nullopt;
    // Four bytes per pixel; a 256-pixel tile would need 262,144 bytes.
    const size_t bytes = size_t(kTileSize) * kTileSize * 4;
    std::vector<uint8_t> raw;
    CCImage image;
    // A failed allocation returns none instead of throwing.
    try {
        raw.resize(bytes);
        image.data.resize(bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const bool was = isHijacking_;
    startHijacking();
    // Packing of 1 leaves no padding between rows, matching the row size of kTileSize * 4 used
    // below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTileSize, kTileSize, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (!was) stopHijacking();
    // alphaOnly keeps only alpha and zeroes colour; otherwise colour is kept and alpha is forced
    // opaque.
    for (size_t i = 0; i < bytes; i += 4) {
        if (alphaOnly) {
            raw[i] = raw[i + 1] = raw[i + 2] = 0;
        } else {
            raw[i + 3] = 255;
        }
    }
    // GL rows come lowest first; the image has its top row first.
    const size_t row = size_t(kTileSize) * 4;
    // Image row y takes GL row kTileSize - 1 - y, so image row 0 is the last row read.
    for (int y = 0; y < kTileSize; ++y)
        std::copy_n(raw.begin() + ptrdiff_t(size_t(kTileSize - 1 - y) * row), row, image.data.begin() + ptrdiff_t(size_t(y) * row));
    image.width = kTileSize;
    image.height = kTileSize;
    image.hasAlpha = alphaOnly;
    return image;
}

namespace {

// Writes a tile picture as an RGBA PNG with light compression: the pre-render tool saves dozens of
// full tiles per run, and the default compression takes most of its time for little gain. The
// bytes depend only on the pixels. Written beside the path first and moved into place.
bool writeTilePng(const std::filesystem::path& path, int size, const std::vector<uint8_t>& rgba) {
    // A buffer whose length is not size × size × 4 is refused before any file is opened.
    if (rgba.size() != size_t(size) * size_t(size) * 4) return false;
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Kept in memory, not in a register: libpng reports a failure by jumping back to setjmp.
    volatile bool ok = png && info;
    // setjmp returns 0 on the first pass; a libpng error jumps back here with a non-zero value,
    // runs the else branch and leaves ok false.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_compression_level(png, 2);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) png_write_row(png, rgba.data() + size_t(y) * size_t(size) * 4);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Only the structs that were actually created are passed for destruction.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose is checked too, so a failed final write also counts as failure.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    // On any failure the temporary file is removed and the destination is left untouched.
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Stays empty until setSaveFolder is called; while empty, savedFilePath uses the bundle directory.
std::filesystem::path& saveFolder() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

void MapHijackLayer::setSaveFolder(const std::filesystem::path& folder) { saveFolder() = folder; }

std::filesystem::path MapHijackLayer::savedFilePath(const std::string& fileName) {
    const std::filesystem::path folder = saveFolder().empty() ? Files::bundleDir() : saveFolder();
    return folder / (fileName + ".png");
}

bool MapHijackLayer::saveCurrentScreenToFile(const std::string& fileName, bool alphaChannel) {
    // Empty names and names containing '/' are refused, so the file always lands directly in the
    // save folder, with ".png" added.
    if (fileName.empty() || fileName.find('/') != std::string::npos) return false;
    std::optional<CCImage> image = newCGImage(alphaChannel);
    if (!image) return false;
    const std::filesystem::path path = savedFilePath(fileName);
    if (!writeTilePng(path, kTileSize, image->data)) {
        zlog::error("map tile: cannot write {}", path.string());
        return false;
    }
    return true;
}
