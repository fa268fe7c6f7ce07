#pragma once
// Image decoding for textures: PNG files (libpng), TIFF pictures (libtiff; particle files embed
// them), and PVR containers with uncompressed texels,
// plus the conversion of 32-bit pixels into every texel format a texture can hold.
// Nothing here touches GL, so all of it runs in plain unit tests.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Texel formats of a texture. The numbers are the codes sheets and settings files use.
enum CCTexture2DPixelFormat : int {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_I8 = 4,
    kCCTexture2DPixelFormat_AI88 = 5,
    kCCTexture2DPixelFormat_RGBA4444 = 6,
    kCCTexture2DPixelFormat_RGB5A1 = 7,
    kCCTexture2DPixelFormat_PVRTC4 = 8,
    kCCTexture2DPixelFormat_PVRTC2 = 9,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

// Bits per texel; 0 for codes that are not texel formats.
unsigned ccBitsPerPixelForFormat(int format);
// True for the formats this renderer can upload (0 to 7, without 4 which has no GL format).
bool ccPixelFormatIsUploadable(int format);
// Short readable name for logs ("RGBA4444"); "invalid" for unknown codes.
const char* ccPixelFormatName(int format);

// Converts tightly packed, premultiplied RGBA8888 pixels into `format`. 16-bit texels are stored
// in native byte order as GL expects them. Empty optional for formats that have no conversion
// (I8, the compressed formats, unknown codes).
std::optional<std::vector<uint8_t>> ccConvertRGBA8888(const uint8_t* rgba, size_t pixelCount, int format);

// One decoded picture: rows top first, tightly packed, RGBA with premultiplied colour.
class CCImage {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;   // width * height * 4 bytes
    bool hasAlpha = false;       // the file carried an alpha channel or transparency

    // Decodes PNG bytes. On failure returns nothing and, when given, fills `error`.
    static std::optional<CCImage> decodePNG(const uint8_t* bytes, size_t size, std::string* error = nullptr);
    // Decodes TIFF bytes (either byte order, any compression libtiff reads; the first picture of
    // a multi-page file). Same size limits and error reporting as decodePNG.
    static std::optional<CCImage> decodeTIFF(const uint8_t* bytes, size_t size, std::string* error = nullptr);
    // True when the bytes start with a TIFF header.
    static bool looksLikeTIFF(const uint8_t* bytes, size_t size);
    // Reads and decodes a PNG file.
    static std::optional<CCImage> fromPNGFile(const std::filesystem::path& path, std::string* error = nullptr);

    // Reverses the row order in place (bottom row first).
    void flipVertically();
};

// A PVR container (version 2 "PVR!" headers and version 3) with uncompressed texels.
struct CCPVRImage {
    struct Level {
        size_t offset = 0;   // into data
        size_t size = 0;
        int width = 0;
        int height = 0;
    };
    int width = 0;
    int height = 0;
    int format = kCCTexture2DPixelFormat_RGBA8888;   // one of the uploadable formats
    bool premultiplied = false;
    std::vector<Level> levels;                      // mipmaps, largest first
    std::vector<uint8_t> data;

    // Parses a container. PVRTC and other compressed or unknown texel formats are refused with
    // an explanatory error, as are truncated files and absurd sizes.
    static std::optional<CCPVRImage> parse(const uint8_t* bytes, size_t size, std::string* error = nullptr);
};
