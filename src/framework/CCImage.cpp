/*
 * Turns image files into pixel buffers for textures. decodePNG and decodeTIFF give top-row-first
 * RGBA with colour premultiplied by alpha. CCPVRImage::parse reads legacy and version 3 PVR
 * containers into one buffer of mip levels. ccConvertRGBA8888 repacks RGBA bytes into the smaller
 * texel formats. Each decoder checks its magic bytes and bounds each side to kMaxImageSide before
 * sizing a buffer, and reports failure as nullopt plus an optional error text. libtiff reads
 * through memory callbacks over a TiffSource, which also keeps libtiff's first error for the
 * message.
 */
#include "framework/CCImage.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Files.h"

namespace {

// Largest side accepted from a file; GL ES implementations stop far below this anyway.
constexpr int kMaxImageSide = 16384;

// error may be null, and then a failure shows only as nullopt.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. Example: (255,128,0) gives 31<<11 | 32<<5
// | 0 = 64512.
uint16_t pack565(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
uint16_t pack4444(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Keeps the top 4 bits of each channel, red highest. (255,255,255,255) gives 0xFFFF and
    // (16,0,0,0) gives 0x1000.
    return uint16_t(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}
uint16_t pack5551(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The one alpha bit is set from half coverage up; a cleared bit hides the whole texel.
    if (a < 128) return 0;
    // Red, green and blue take 5 bits each, above the alpha bit in bit 0.
    return uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | 1);
}

}  // namespace

unsigned ccBitsPerPixelForFormat(int format) {
    // Bits per texel. The PVRTC cases are averages below one byte, and 0 marks an unknown code.
    // fillLevels divides this by 8, so sizes there come out in whole bytes per texel.
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: return 32;
        case kCCTexture2DPixelFormat_RGB888: return 24;
        case kCCTexture2DPixelFormat_RGB565:
        case kCCTexture2DPixelFormat_AI88:
        case kCCTexture2DPixelFormat_RGBA4444:
        case kCCTexture2DPixelFormat_RGB5A1: return 16;
        case kCCTexture2DPixelFormat_A8:
        case kCCTexture2DPixelFormat_I8: return 8;
        case kCCTexture2DPixelFormat_PVRTC4: return 4;
        case kCCTexture2DPixelFormat_PVRTC2: return 2;
        default: return 0;
    }
}

bool ccPixelFormatIsUploadable(int format) {
    return format >= 0 && format <= 7 && format != kCCTexture2DPixelFormat_I8;
}

const char* ccPixelFormatName(int format) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: return "RGBA8888";
        case kCCTexture2DPixelFormat_RGB888: return "RGB888";
        case kCCTexture2DPixelFormat_RGB565: return "RGB565";
        case kCCTexture2DPixelFormat_A8: return "A8";
        case kCCTexture2DPixelFormat_I8: return "I8";
        case kCCTexture2DPixelFormat_AI88: return "AI88";
        case kCCTexture2DPixelFormat_RGBA4444: return "RGBA4444";
        case kCCTexture2DPixelFormat_RGB5A1: return "RGB5A1";
        case kCCTexture2DPixelFormat_PVRTC4: return "PVRTC4";
        case kCCTexture2DPixelFormat_PVRTC2: return "PVRTC2";
        default: return "invalid";
    }
}

// count is a number of pixels, so rgba must hold count*4 bytes, and the result holds count times
// the format's bytes per texel. Formats with no converter here, such as I8, the PVRTC ones and
// unknown codes, give nullopt.
std::optional<std::vector<uint8_t>> ccConvertRGBA8888(const uint8_t* rgba, size_t count, int format) {
    std::vector<uint8_t> out;
    // 16-bit texels are copied in host byte order, which is how GL reads packed unsigned-short
    // texel types.
    auto put16 = [&](size_t i, uint16_t v) { std::memcpy(out.data() + i * 2, &v, 2); };
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888:
            out.assign(rgba, rgba + count * 4);
            return out;
        case kCCTexture2DPixelFormat_RGB888:
            out.resize(count * 3);
            // Drops the alpha byte of each pixel. Colour stays as given, premultiplied or not.
            for (size_t i = 0; i < count; ++i) std::memcpy(&out[i * 3], rgba + i * 4, 3);
            return out;
        case kCCTexture2DPixelFormat_A8:
            out.resize(count);
            for (size_t i = 0; i < count; ++i) out[i] = rgba[i * 4 + 3];
            return out;
        case kCCTexture2DPixelFormat_AI88:
            // Luminance (ITU-R BT.601 weights) then alpha.
            out.resize(count * 2);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = rgba + i * 4;
                // The +500 rounds to nearest. Example: white gives (255000+500)/1000 = 255, and
                // pure red gives 76745/1000 = 76.
                out[i * 2] = uint8_t((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
                out[i * 2 + 1] = p[3];
            }
            return out;
        case kCCTexture2DPixelFormat_RGB565:
            out.resize(count * 2);
            for (size_t i = 0; i < count; ++i) put16(i, pack565(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]));
            return out;
        case kCCTexture2DPixelFormat_RGBA4444:
            out.resize(count * 2);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = rgba + i * 4;
                put16(i, pack4444(p[0], p[1], p[2], p[3]));
            }
            return out;
        case kCCTexture2DPixelFormat_RGB5A1:
            out.resize(count * 2);
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = rgba + i * 4;
                put16(i, pack5551(p[0], p[1], p[2], p[3]));
            }
            return out;
        default:
            return std::nullopt;
    }
}

std::optional<CCImage> CCImage::decodePNG(const uint8_t* bytes, size_t size, std::string* error) {
    // The eight-byte signature is checked first, so libpng is never handed a buffer that is
    // plainly something else.
    if (!bytes || size < 8 || png_sig_cmp(const_cast<png_bytep>(bytes), 0, 8) != 0) {
        setError(error, "not a PNG file");
        return std::nullopt;
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes, size)) {
        setError(error, std::string("PNG header unreadable: ") + img.message);
        return std::nullopt;
    }
    // Both sides must be in 1..kMaxImageSide, which limits the buffer to 16384*16384*4 bytes (1
    // GiB) before it is allocated.
    if (img.width == 0 || img.height == 0 || img.width > kMaxImageSide || img.height > kMaxImageSide) {
        setError(error, "PNG size " + std::to_string(img.width) + "x" + std::to_string(img.height) + " out of range");
        png_image_free(&img);
        return std::nullopt;
    }
    CCImage out;
    // Alpha presence is read from the file's own format before that field is overwritten with
    // RGBA. libpng then converts to RGBA, giving files without alpha an opaque alpha channel.
    out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_RGBA;
    out.width = int(img.width);
    out.height = int(img.height);
    out.data.resize(size_t(out.width) * out.height * 4);
    // A row stride of 0 asks libpng for tightly packed rows, top row first, which matches the
    // buffer sized above.
    if (!png_image_finish_read(&img, nullptr, out.data.data(), 0, nullptr)) {
        setError(error, std::string("PNG data unreadable: ") + img.message);
        png_image_free(&img);
        return std::nullopt;
    }
    // Textures hold colour premultiplied by alpha, rounded to nearest: (c a + 127) / 255, here as
    // (t + 1 + t / 256) / 256 with t = c a + 127, which equals it for every c and a (an opaque
    // pixel keeps its colour) and leaves the loop free of divisions and branches.
    uint8_t* p = out.data.data();
    for (size_t i = 0, n = out.data.size() / 4; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) {
            // Example: c = 200 and a = 128 give t = 25727 and t>>8 = 100, then (25727+1+100)>>8 =
            // 100, which equals 25727/255 rounded down.
            const unsigned t = p[c] * a + 127;
            p[c] = uint8_t((t + 1 + (t >> 8)) >> 8);
        }
    }
    return out;
}

namespace {

// libtiff reads the picture through these callbacks from a byte range in memory.
struct TiffSource {
    const uint8_t* bytes;
    size_t size;
    // The read cursor that tiffRead advances and tiffSeek moves. It never exceeds size.
    size_t pos = 0;
    // Stays empty until libtiff reports its first error; later errors are not kept.
    std::string firstError;
};

tmsize_t tiffRead(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffSource*>(h);
    // Reads stop at the end of the bytes. A request for 100 with 30 left copies 30 and returns 30,
    // and any read at the end returns 0.
    if (n <= 0 || s->pos >= s->size) return 0;
    size_t count = std::min(size_t(n), s->size - s->pos);
    std::memcpy(buf, s->bytes + s->pos, count);
    s->pos += count;
    return tmsize_t(count);
}
// The file is opened read-only, so a write reports nothing written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    // Offsets are unsigned: a backwards seek from the current position wraps round to the right
    // place, and one that would land before the start comes out past the end and is refused.
    uint64_t target = base + off;
    // Example: with size 50, SEEK_SET to 60 returns -1 and leaves pos unchanged, while SEEK_END
    // with offset 0 moves pos to 50.
    if (target > s->size) return toff_t(-1);
    s->pos = size_t(target);
    return target;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// Returning 0 declines memory mapping, and the open mode's m also turns mapping off, so every read
// goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

// Keeps libtiff's first error as the reason given to the caller; warnings are dropped. Nothing
// goes to the terminal.
int tiffError(TIFF*, void* user, const char*, const char* format, va_list ap) {
    auto* s = static_cast<TiffSource*>(user);
    if (s->firstError.empty()) {
        char text[256];
        // vsnprintf truncates the text to 255 characters plus the terminator.
        std::vsnprintf(text, sizeof text, format, ap);
        s->firstError = text;
    }
    return 1;
}
int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Largest single allocation libtiff may make for its own buffers.
constexpr tmsize_t kMaxTiffAlloc = 256 << 20;

}  // namespace

bool CCImage::looksLikeTIFF(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 4) return false;
    // Classic (42) and big (43) TIFF, little- or big-endian.
    return (bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0) ||
           (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43));
}

std::optional<CCImage> CCImage::decodeTIFF(const uint8_t* bytes, size_t size, std::string* error) {
    if (!looksLikeTIFF(bytes, size)) {
        setError(error, "not a TIFF file");
        return std::nullopt;
    }
    // src lives on this stack frame for the whole decode, and libtiff holds a pointer to it until
    // TIFFClose.
    TiffSource src{bytes, size, 0, {}};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) {
        setError(error, "TIFF reader out of memory");
        return std::nullopt;
    }
    // Caps each libtiff allocation at 256<<20 = 268435456 bytes, so a header asking for huge
    // buffers fails instead of allocating them.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxTiffAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarning, &src);
    TIFF* tif = TIFFClientOpenExt("embedded", "rm", &src, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                  tiffMap, tiffUnmap, opts);
    // The options are needed only by the open call, so they are freed at once, whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(opts);
    // Appends libtiff's first error to a fixed reason, giving for example "TIFF header unreadable:
    // ...". When libtiff reported nothing, the bare reason is used.
    auto why = [&](const char* what) {
        return std::string(what) + (src.firstError.empty() ? std::string() : ": " + src.firstError);
    };
    if (!tif) {
        setError(error, why("TIFF header unreadable"));
        return std::nullopt;
    }
    uint32_t w = 0, h = 0;
    // A missing tag leaves w or h at 0, which the range check below refuses.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0 || w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide)) {
        setError(error, "TIFF size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
        TIFFClose(tif);
        return std::nullopt;
    }
    // TIFFRGBAImageOK writes its explanation into this buffer, which libtiff expects to hold 1024
    // bytes.
    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message)) {
        setError(error, std::string("TIFF picture not readable: ") + message);
        TIFFClose(tif);
        return std::nullopt;
    }
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    CCImage out;
    out.width = int(w);
    out.height = int(h);
    // Any extra sample counts as alpha, whatever its declared type.
    out.hasAlpha = extraCount > 0;
    out.data.resize(size_t(w) * h * 4);
    // libtiff hands out rows top first and colour premultiplied by alpha (it premultiplies pictures
    // stored with unassociated alpha), as textures hold it. Each texel is R, G, B, A in memory.
    const bool ok = TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(out.data.data()),
                                              ORIENTATION_TOPLEFT, 1) != 0;
    // The handle is closed before the result is checked, so neither path below owns anything from
    // libtiff.
    TIFFClose(tif);
    if (!ok) {
        setError(error, why("TIFF data unreadable"));
        return std::nullopt;
    }
    // libtiff packs each pixel as one 32-bit value with red in the low byte. Unpacking through
    // TIFFGetR to TIFFGetA puts R, G, B, A in memory on either byte order.
    for (size_t i = 0; i < out.data.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, &out.data[i], 4);
        out.data[i] = uint8_t(TIFFGetR(v));
        out.data[i + 1] = uint8_t(TIFFGetG(v));
        out.data[i + 2] = uint8_t(TIFFGetB(v));
        out.data[i + 3] = uint8_t(TIFFGetA(v));
    }
    return out;
}

std::optional<CCImage> CCImage::fromPNGFile(const std::filesystem::path& path, std::string* error) {
    // The path goes into both error messages, and decode errors read as "<path>: <reason>".
    auto bytes = Files::readBytes(path);
    if (!bytes) {
        setError(error, "cannot read " + path.string());
        return std::nullopt;
    }
    std::string why;
    auto img = decodePNG(bytes->data(), bytes->size(), &why);
    if (!img) setError(error, path.string() + ": " + why);
    return img;
}

void CCImage::flipVertically() {
    // Assumes 4 bytes per pixel. Row y swaps with row height-1-y, so for height 5 rows 0 and 4
    // swap, rows 1 and 3 swap, and row 2 stays.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = data.data() + size_t(y) * row;
        uint8_t* b = data.data() + size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// ---- PVR containers ----

namespace {

uint32_t rd32(const uint8_t* p) {
    // Reads a little-endian 32-bit value the same way on any host byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct PVRFormatInfo {
    int format = -1;     // our texel format, -1 when not supported
    bool bgra = false;   // 32-bit texels stored blue first
    // Error text handed to the caller when format is -1.
    const char* refusal = nullptr;
};

// Legacy (version 2) texel format codes.
PVRFormatInfo pvr2Format(uint32_t code) {
    // Only the low byte of the flags word arrives here. 0x1A maps to the same RGBA8888 as 0x12 but
    // marks blue-first storage for fillLevels to swap.
    switch (code) {
        case 0x10: return {kCCTexture2DPixelFormat_RGBA4444};
        case 0x11: return {kCCTexture2DPixelFormat_RGB5A1};
        case 0x12: return {kCCTexture2DPixelFormat_RGBA8888};
        case 0x13: return {kCCTexture2DPixelFormat_RGB565};
        case 0x15: return {kCCTexture2DPixelFormat_RGB888};
        case 0x17: return {kCCTexture2DPixelFormat_AI88};
        case 0x1A: return {kCCTexture2DPixelFormat_RGBA8888, true};
        case 0x1B: return {kCCTexture2DPixelFormat_A8};
        case 0x18:
        case 0x19:
        case 0x0C:
        case 0x0D: return {-1, false, "PVRTC-compressed texels are not supported by this renderer"};
        default: return {-1, false, "unsupported PVR texel format"};
    }
}

// Version 3 pixel formats: a 64-bit value, channel letters in the low word and bit counts in the
// high word; a zero high word names a compressed format.
PVRFormatInfo pvr3Format(uint32_t lo, uint32_t hi) {
    // A zero bit-count word can only name a compressed format, which is refused either way. Codes
    // 0 to 3 get the PVRTC message.
    if (hi == 0) {
        if (lo <= 3) return {-1, false, "PVRTC-compressed texels are not supported by this renderer"};
        return {-1, false, "compressed PVR texel formats are not supported"};
    }
    // Packs four letters with the first in the lowest byte, so the constant equals rd32 of the
    // letters as they lie in the file. bits packs the counts the same way, and zero bytes mark
    // unused channels.
    auto fmt = [](char a, char b, char c, char d) {
        return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
    };
    auto bits = [](int a, int b, int c, int d) { return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24; };
    if (lo == fmt('r', 'g', 'b', 'a') && hi == bits(8, 8, 8, 8)) return {kCCTexture2DPixelFormat_RGBA8888};
    if (lo == fmt('b', 'g', 'r', 'a') && hi == bits(8, 8, 8, 8)) return {kCCTexture2DPixelFormat_RGBA8888, true};
    if (lo == fmt('r', 'g', 'b', 'a') && hi == bits(4, 4, 4, 4)) return {kCCTexture2DPixelFormat_RGBA4444};
    if (lo == fmt('r', 'g', 'b', 'a') && hi == bits(5, 5, 5, 1)) return {kCCTexture2DPixelFormat_RGB5A1};
    if (lo == fmt('r', 'g', 'b', 0) && hi == bits(8, 8, 8, 0)) return {kCCTexture2DPixelFormat_RGB888};
    if (lo == fmt('r', 'g', 'b', 0) && hi == bits(5, 6, 5, 0)) return {kCCTexture2DPixelFormat_RGB565};
    if (lo == fmt('a', 0, 0, 0) && hi == bits(8, 0, 0, 0)) return {kCCTexture2DPixelFormat_A8};
    if (lo == fmt('l', 'a', 0, 0) && hi == bits(8, 8, 0, 0)) return {kCCTexture2DPixelFormat_AI88};
    return {-1, false, "unsupported PVR channel layout"};
}

bool fillLevels(CCPVRImage& out, const uint8_t* texels, size_t available, uint32_t mipCount, bool bgra,
                std::string* error) {
    const size_t bpp = ccBitsPerPixelForFormat(out.format) / 8;
    size_t offset = 0;
    int w = out.width, h = out.height;
    // A count of 0 is read as 1, the base level only. Counts above 16 are refused; a 16384 side
    // reaches 1 after 14 halvings, so it needs at most 15 levels.
    if (mipCount == 0) mipCount = 1;
    if (mipCount > 16) {
        setError(error, "PVR mipmap count out of range");
        return false;
    }
    for (uint32_t i = 0; i < mipCount; ++i) {
        // Each level is w*h*bpp bytes, with sides halved and floored at 1. Example: an 8x4
        // RGBA8888 base with 4 levels takes 128, 32, 8 and 4 bytes at offsets 0, 128, 160 and 168.
        size_t bytes = size_t(w) * size_t(h) * bpp;
        // Written as a subtraction because offset never exceeds available, so the test cannot wrap
        // the way offset+bytes might.
        if (bytes > available - offset) {
            if (i == 0) {
                setError(error, "PVR file is truncated");
                return false;
            }
            break;  // keep the complete levels
        }
        // offset is relative to the start of out.data, which receives exactly the accepted levels
        // below.
        out.levels.push_back({offset, bytes, w, h});
        offset += bytes;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    out.data.assign(texels, texels + offset);
    if (bgra)
        for (size_t i = 0; i + 3 < out.data.size(); i += 4) std::swap(out.data[i], out.data[i + 2]);
    return true;
}

}  // namespace

std::optional<CCPVRImage> CCPVRImage::parse(const uint8_t* bytes, size_t size, std::string* error) {
    // Both header layouts need at least 52 bytes, so every fixed-offset read below stays in range.
    if (!bytes || size < 52) {
        setError(error, "PVR file too short");
        return std::nullopt;
    }
    CCPVRImage out;
    PVRFormatInfo info;
    uint32_t mipCount = 1;
    size_t dataOffset = 0;
    // The version 3 magic is read little-endian from the first word. Version 2 files carry their
    // magic at byte 44 instead.
    if (rd32(bytes) == 0x03525650) {  // version 3, "PVR\3"
        const uint32_t flags = rd32(bytes + 4);
        info = pvr3Format(rd32(bytes + 8), rd32(bytes + 12));
        out.height = int(rd32(bytes + 24));
        out.width = int(rd32(bytes + 28));
        const uint32_t depth = rd32(bytes + 32), surfaces = rd32(bytes + 36), faces = rd32(bytes + 40);
        mipCount = rd32(bytes + 44);
        const uint32_t meta = rd32(bytes + 48);
        // Flag bit 0x02 records that colour is stored premultiplied by alpha.
        out.premultiplied = (flags & 0x02) != 0;
        if (depth > 1 || surfaces > 1 || faces > 1) {
            setError(error, "PVR volume, array and cube textures are not supported");
            return std::nullopt;
        }
        // Compared as meta > size - 52, which is safe because size is at least 52 here, so a huge
        // meta cannot overflow the sum.
        if (meta > size - 52) {
            setError(error, "PVR metadata runs past the end of the file");
            return std::nullopt;
        }
        dataOffset = 52 + size_t(meta);
    } else if (std::memcmp(bytes + 44, "PVR!", 4) == 0) {  // version 2
        const uint32_t headerLength = rd32(bytes);
        out.height = int(rd32(bytes + 4));
        out.width = int(rd32(bytes + 8));
        mipCount = rd32(bytes + 12) + 1;  // the count excludes the base level
        info = pvr2Format(rd32(bytes + 16) & 0xFF);
        // The header may be longer than 52 bytes. The texels start at headerLength, which must lie
        // within the file.
        if (headerLength < 52 || headerLength > size) {
            setError(error, "PVR header length out of range");
            return std::nullopt;
        }
        dataOffset = headerLength;
    } else {
        setError(error, "not a PVR file");
        return std::nullopt;
    }
    if (info.format < 0) {
        setError(error, info.refusal);
        return std::nullopt;
    }
    // Checked before fillLevels sizes anything, so one level is at most 16384*16384*4 bytes.
    if (out.width <= 0 || out.height <= 0 || out.width > kMaxImageSide || out.height > kMaxImageSide) {
        setError(error, "PVR size out of range");
        return std::nullopt;
    }
    out.format = info.format;
    if (!fillLevels(out, bytes + dataOffset, size - dataOffset, mipCount, info.bgra, error)) return std::nullopt;
    return out;
}
