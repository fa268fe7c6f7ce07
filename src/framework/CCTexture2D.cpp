/*
 * Makes OpenGL ES 2 textures from raw texels, decoded PNG images or PVR images, and records their
 * size, pixel format, mipmaps and alpha state. initWithFile chooses the decoder from the file's
 * first bytes. initWithImage converts RGBA8888 pixels to the chosen format, and both image paths
 * end in initWithData, which creates the GL texture and uploads level 0. Two file-level settings
 * are shared by every texture: the default pixel format used for images, and whether PVR images
 * count as premultiplied.
 */
#include "framework/CCTexture2D.h"

#include <GLES2/gl2.h>

#include <filesystem>

#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Used by initWithImage when no format is given; it changes only through
// setDefaultAlphaPixelFormat.
int g_defaultFormat = kCCTexture2DPixelFormat_Default;
bool g_pvrPremultiplied = false;

struct GLFormat {
    GLenum format;
    GLenum type;
};

// Maps each uploadable pixel format to the GL format and type passed to glTexImage2D. Compressed
// and unknown formats have no entry, so their upload is refused.
bool glFormatFor(int format, GLFormat& out) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: out = {GL_RGBA, GL_UNSIGNED_BYTE}; return true;
        case kCCTexture2DPixelFormat_RGB888: out = {GL_RGB, GL_UNSIGNED_BYTE}; return true;
        case kCCTexture2DPixelFormat_RGB565: out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
        case kCCTexture2DPixelFormat_A8: out = {GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
        case kCCTexture2DPixelFormat_AI88: out = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
        case kCCTexture2DPixelFormat_RGBA4444: out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}; return true;
        case kCCTexture2DPixelFormat_RGB5A1: out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}; return true;
        default: return false;
    }
}

// Returns the largest of 8, 4 or 2 that divides the row's byte count, else 1. Example: RGB888 is
// 24 bits, so width 5 gives 15 bytes and alignment 1, while width 4 gives 12 bytes and alignment
// 4.
int unpackAlignmentFor(int format, int width) {
    const unsigned bytesPerRow = ccBitsPerPixelForFormat(format) / 8 * unsigned(width);
    if (bytesPerRow % 8 == 0) return 8;
    if (bytesPerRow % 4 == 0) return 4;
    if (bytesPerRow % 2 == 0) return 2;
    return 1;
}

}  // namespace

CCTexture2D::~CCTexture2D() { release_(); }

// Deletes the GL texture only when one exists and zeroes the name, so the method may run again
// before a new upload.
void CCTexture2D::release_() {
    if (name_) {
        ccGLDeleteTexture(name_);
        name_ = 0;
    }
}

// PVRTC formats are accepted as defaults even though they cannot be uploaded, because
// initWithImage maps them to RGBA8888. Any other format that cannot be uploaded is refused with a
// warning.
void CCTexture2D::setDefaultAlphaPixelFormat(int format) {
    if (!ccPixelFormatIsUploadable(format) && format != kCCTexture2DPixelFormat_PVRTC2 &&
        format != kCCTexture2DPixelFormat_PVRTC4) {
        zlog::warn("CCTexture2D: default pixel format {} is not a texel format, keeping {}", format,
                   ccPixelFormatName(g_defaultFormat));
        return;
    }
    g_defaultFormat = format;
}

int CCTexture2D::defaultAlphaPixelFormat() { return g_defaultFormat; }

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool on) { g_pvrPremultiplied = on; }
bool CCTexture2D::PVRImagesHavePremultipliedAlpha() { return g_pvrPremultiplied; }

// Format and size are checked before any GL call, so a refused call keeps the existing texture. On
// success the old texture is deleted, and a new one is bound to unit 0 with linear filtering and
// edge clamping before the texels are uploaded as level 0.
bool CCTexture2D::initWithData(const void* data, int format, int w, int h, const CCSize& contentSize) {
    GLFormat gl;
    if (!glFormatFor(format, gl)) {
        zlog::error("CCTexture2D: pixel format {} cannot be uploaded", format);
        return false;
    }
    if (w <= 0 || h <= 0) {
        zlog::error("CCTexture2D: empty texture {}x{}", w, h);
        return false;
    }
    release_();
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(format, w));
    glGenTextures(1, &name_);
    ccGLBindTexture2DN(0, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), w, h, 0, gl.format, gl.type, data);
    pixelsWide_ = w;
    pixelsHigh_ = h;
    format_ = format;
    contentSize_ = contentSize;
    // maxS and maxT are the share of the texture the content covers. Example: content 100 wide on
    // 128 texels gives 0.78125.
    maxS_ = float(contentSize.width / w);
    maxT_ = float(contentSize.height / h);
    // These flags are reset here; initWithImage and initWithPVRImage then set them for their own
    // sources.
    premultiplied_ = false;
    hasMipmaps_ = false;
    return true;
}

bool CCTexture2D::initWithImage(const CCImage& image) { return initWithImage(image, g_defaultFormat); }

bool CCTexture2D::initWithImage(const CCImage& image, int format) {
    // The image must carry exactly four bytes per pixel.
    if (image.width <= 0 || image.height <= 0 || image.data.size() != size_t(image.width) * image.height * 4) {
        zlog::error("CCTexture2D: image has no pixels");
        return false;
    }
    if (format == kCCTexture2DPixelFormat_PVRTC2 || format == kCCTexture2DPixelFormat_PVRTC4) {
        // Compressed formats only come from .pvr files; a PNG is kept at full precision.
        format = kCCTexture2DPixelFormat_RGBA8888;
    }
    auto texels = ccConvertRGBA8888(image.data.data(), size_t(image.width) * image.height, format);
    if (!texels) {
        zlog::error("CCTexture2D: no conversion to pixel format {}", format);
        return false;
    }
    if (!initWithData(texels->data(), format, image.width, image.height, CCSize(image.width, image.height)))
        return false;
    // Every texture made from an image is flagged as premultiplied.
    premultiplied_ = true;
    return true;
}

// Level 0 goes through initWithData, which leaves the new texture bound, so the later levels
// upload into it. Each level gets its own unpack alignment from its width.
bool CCTexture2D::initWithPVRImage(const CCPVRImage& pvr) {
    GLFormat gl;
    if (!glFormatFor(pvr.format, gl) || pvr.levels.empty()) {
        zlog::error("CCTexture2D: PVR texels cannot be uploaded");
        return false;
    }
    const auto& base = pvr.levels[0];
    if (!initWithData(pvr.data.data() + base.offset, pvr.format, base.width, base.height,
                      CCSize(base.width, base.height)))
        return false;
    for (size_t i = 1; i < pvr.levels.size(); ++i) {
        const auto& lv = pvr.levels[i];
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentFor(pvr.format, lv.width));
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(gl.format), lv.width, lv.height, 0, gl.format, gl.type,
                     pvr.data.data() + lv.offset);
    }
    // The minifying filter switches to a mipmap filter only when there is more than one level.
    hasMipmaps_ = pvr.levels.size() > 1;
    if (hasMipmaps_) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // Premultiplied when either the class-wide switch or the image itself says so.
    premultiplied_ = g_pvrPremultiplied || pvr.premultiplied;
    return true;
}

bool CCTexture2D::initWithFile(const std::string& path) {
    auto bytes = Files::readBytes(path);
    if (!bytes) {
        zlog::error("CCTexture2D: cannot read image {}", path);
        return false;
    }
    std::string why;
    // A file of at least 8 bytes starting with 0x89 and 'P' is decoded as PNG; anything else is
    // tried as PVR. The failing decoder's reason is logged.
    if (bytes->size() >= 8 && (*bytes)[0] == 0x89 && (*bytes)[1] == 'P') {
        auto img = CCImage::decodePNG(bytes->data(), bytes->size(), &why);
        if (img) return initWithImage(*img);
    } else {
        auto pvr = CCPVRImage::parse(bytes->data(), bytes->size(), &why);
        if (pvr) return initWithPVRImage(*pvr);
    }
    zlog::error("CCTexture2D: cannot decode image {}: {}", path, why);
    return false;
}

// Returns null when initialisation fails.
RefPtr<CCTexture2D> CCTexture2D::textureWithFile(const std::string& path) {
    auto t = makeRef<CCTexture2D>();
    if (!t->initWithFile(path)) return nullptr;
    return t;
}

RefPtr<CCTexture2D> CCTexture2D::textureWithImage(const CCImage& image) {
    auto t = makeRef<CCTexture2D>();
    if (!t->initWithImage(image)) return nullptr;
    return t;
}

// Does nothing before a texture exists; otherwise binds it to unit 0 and sets all four parameters.
void CCTexture2D::setTexParameters(const ccTexParams& p) {
    if (!name_) return;
    ccGLBindTexture2DN(0, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(p.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(p.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(p.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(p.wrapT));
}

// Linear filtering, with a mipmap minifying filter when the texture has levels.
void CCTexture2D::setAntiAliasTexParameters() {
    setTexParameters({hasMipmaps_ ? uint32_t(GL_LINEAR_MIPMAP_NEAREST) : uint32_t(GL_LINEAR), GL_LINEAR,
                      GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
}

void CCTexture2D::setAliasTexParameters() {
    setTexParameters({hasMipmaps_ ? uint32_t(GL_NEAREST_MIPMAP_NEAREST) : uint32_t(GL_NEAREST), GL_NEAREST,
                      GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
}

// Builds the levels from level 0 and marks the texture as having mipmaps. The minifying filter is
// not changed here.
void CCTexture2D::generateMipmap() {
    if (!name_) return;
    ccGLBindTexture2DN(0, name_);
    glGenerateMipmap(GL_TEXTURE_2D);
    hasMipmaps_ = true;
}

std::string CCTexture2D::description() const {
    return fmt::format("<CCTexture2D name={} {}x{} {}>", name_, pixelsWide_, pixelsHigh_, ccPixelFormatName(format_));
}
