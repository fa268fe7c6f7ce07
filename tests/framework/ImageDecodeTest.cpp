// Image decoding, premultiplication and the texel-format conversions textures are made with.
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "framework/CCImage.h"
#include "platform/Files.h"

namespace {

// Builds the path of a file in the fixtures folder under the source tree given by ZENT_SOURCE_DIR.
std::string fixture(const char* name) { return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/" + name; }

// Reads the i-th 16-bit texel of a converted buffer in host byte order; memcpy avoids reading
// through a misaligned or differently typed pointer.
uint16_t texel16(const std::vector<uint8_t>& v, size_t i) {
    uint16_t t;
    std::memcpy(&t, v.data() + i * 2, 2);
    return t;
}

// Writes a 3x2 TIFF with libtiff into memory: row 0 = red, green, blue; row 1 = white, black,
// and a last pixel of (200, 100, 50) at alpha 128 when the picture has alpha.
struct TiffSpec {
    const char* mode;     // "w" little-endian, "wb" big-endian
    uint16_t compression;
    uint16_t photometric;
    uint16_t samples;     // 1 grey, 3 RGB, 4 RGB + alpha
    uint16_t alphaKind;   // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA
    bool tiled;
};

// Returns an empty vector when the file cannot be opened or read back, so callers assert that the
// result is not empty.
std::vector<uint8_t> writeTiff(const TiffSpec& spec) {
    const uint8_t rgba[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                {255, 255, 255, 255}, {0, 0, 0, 255}, {200, 100, 50, 128}};
    // libtiff writes to a path, so the picture goes through a temporary file; the process id in
    // its name keeps test processes running at once on different files.
    const auto path = std::filesystem::temp_directory_path() / ("zent_tiff_" + std::to_string(::getpid()) + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), spec.mode);
    EXPECT_TRUE(t);
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 3);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, spec.compression);
    // Only the four-sample layout gets an extra-samples tag, which declares the fourth sample as
    // alpha of the kind under test.
    if (spec.samples == 4) {
        uint16_t kind = spec.alphaKind;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    std::vector<uint8_t> pixels;
    for (const auto& p : rgba) {
        // Without an alpha sample every pixel counts as opaque, so the last pixel is written as
        // plain (200, 100, 50).
        uint8_t a = spec.samples == 4 ? p[3] : 255;
        auto store = [&](uint8_t c) {
            // Associated alpha stores colour already premultiplied and rounded to nearest: 200 at
            // alpha 128 gives (25600 + 127) / 255 = 100, then 50 and 25, the same values the
            // decoder must produce from the unassociated layout.
            return spec.alphaKind == EXTRASAMPLE_ASSOCALPHA && spec.samples == 4 ? uint8_t((c * a + 127) / 255) : c;
        };
        // A grey picture keeps only each pixel's first sample: red becomes 255, green and blue 0,
        // white 255, black 0.
        if (spec.samples == 1) {
            pixels.push_back(p[0]);
            continue;
        }
        for (int c = 0; c < 3; ++c) pixels.push_back(store(p[c]));
        if (spec.samples == 4) pixels.push_back(a);
    }
    // A single 16 x 16 tile holds the whole 3 x 2 picture in its top-left corner; the rest stays
    // zero. Each tile row is 16 * samples bytes, each picture row 3 * samples.
    if (spec.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(16 * 16 * spec.samples, 0);
        for (int y = 0; y < 2; ++y)
            std::memcpy(&tile[size_t(y) * 16 * spec.samples], &pixels[size_t(y) * 3 * spec.samples], 3 * spec.samples);
        EXPECT_GE(TIFFWriteTile(t, tile.data(), 0, 0, 0, 0), 0);
    } else {
        // One row per strip, written scanline by scanline; TIFFWriteScanline returns 1 on success.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
        for (uint32_t y = 0; y < 2; ++y) EXPECT_EQ(TIFFWriteScanline(t, &pixels[y * 3 * spec.samples], y, 0), 1);
    }
    TIFFClose(t);
    auto bytes = Files::readBytes(path);
    std::filesystem::remove(path);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

}  // namespace

// Covers both byte orders, four compressions, strips and tiles, associated and unassociated alpha,
// RGB without alpha and grey; every one must decode to top-row-first premultiplied RGBA.
TEST(ImageDecode, TiffInEveryCommonLayoutIsPremultipliedTopRowFirst) {
    const TiffSpec specs[] = {
        {"w", COMPRESSION_NONE, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, false},
        {"wb", COMPRESSION_LZW, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA, false},
        {"w", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, true},
        {"wb", COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 3, 0, false},
        {"w", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 0, false},
    };
    for (const auto& spec : specs) {
        SCOPED_TRACE(std::string(spec.mode) + " compression " + std::to_string(spec.compression) + " samples " +
                     std::to_string(spec.samples) + (spec.tiled ? " tiled" : ""));
        auto bytes = writeTiff(spec);
        ASSERT_FALSE(bytes.empty());
        std::string why;
        auto img = CCImage::decodeTIFF(bytes.data(), bytes.size(), &why);
        ASSERT_TRUE(img) << why;
        ASSERT_EQ(img->width, 3);
        ASSERT_EQ(img->height, 2);
        // Only the four-sample layouts report alpha; RGB and grey still decode to four bytes per
        // pixel.
        EXPECT_EQ(img->hasAlpha, spec.samples == 4);
        // Reads pixel (x, y) with row 0 at the top of the picture.
        auto px = [&](int x, int y) {
            const uint8_t* p = &img->data[size_t(y * 3 + x) * 4];
            return std::vector<uint8_t>(p, p + 4);
        };
        if (spec.samples == 1) {
            EXPECT_EQ(px(0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));  // grey from red's first sample
            EXPECT_EQ(px(1, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
            continue;
        }
        EXPECT_EQ(px(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(px(1, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(px(2, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
        EXPECT_EQ(px(0, 1), (std::vector<uint8_t>{255, 255, 255, 255}));
        // Either alpha kind must come out as (100, 50, 25, 128); without alpha the colour stays
        // unscaled at alpha 255.
        if (spec.samples == 4)
            EXPECT_EQ(px(2, 1), (std::vector<uint8_t>{100, 50, 25, 128}));
        else
            EXPECT_EQ(px(2, 1), (std::vector<uint8_t>{200, 100, 50, 255}));
    }
}

TEST(ImageDecode, BrokenTiffIsAnErrorWithAReason) {
    auto good = writeTiff({"w", COMPRESSION_LZW, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, false});
    ASSERT_GT(good.size(), 40u);
    // Keeps only the 8-byte header and four more bytes.
    auto cut = std::vector<uint8_t>(good.begin(), good.begin() + 12);
    auto badDirectory = good;
    // This file is little-endian, so bytes 4 to 7 hold the first directory's offset; setting the
    // low two bytes to F0 FF makes it at least 0xFFF0, far beyond this small file.
    badDirectory[4] = 0xF0;  // directory offset past the end
    badDirectory[5] = 0xFF;
    // A well-formed grey picture wider than any texture may be.
    std::vector<uint8_t> huge;
    {
        // A 20000 x 1 picture of zeros deflates to a small, well-formed file whose width alone
        // must be refused.
        const auto path = std::filesystem::temp_directory_path() / ("zent_wide_" + std::to_string(::getpid()) + ".tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 20000);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        std::vector<uint8_t> row(20000, 0);
        EXPECT_EQ(TIFFWriteScanline(t, row.data(), 0, 0), 1);
        TIFFClose(t);
        huge = *Files::readBytes(path);
        std::filesystem::remove(path);
    }
    // The first case starts with neither TIFF byte-order mark.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"not a TIFF", {'P', 'K', 3, 4, 0, 0, 0, 0}},
        {"header only", cut},
        {"directory out of the file", badDirectory},
        {"too large", huge},
    };
    // Each case must fail and also leave a non-empty reason.
    for (const auto& [what, bytes] : cases) {
        std::string why;
        EXPECT_FALSE(CCImage::decodeTIFF(bytes.data(), bytes.size(), &why)) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
    // The oversize case must name its cause.
    std::string why;
    EXPECT_FALSE(CCImage::decodeTIFF(huge.data(), huge.size(), &why));
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
}

// White at alpha 127 premultiplies to (255 * 127 + 127) / 255 = 127 in every channel.
TEST(ImageDecode, PngIsPremultipliedTopRowFirst) {
    std::string why;
    auto img = CCImage::fromPNGFile(fixture("red_white127.png"), &why);
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 1);
    EXPECT_TRUE(img->hasAlpha);
    const std::vector<uint8_t> expected{255, 0, 0, 255, 127, 127, 127, 127};
    EXPECT_EQ(img->data, expected);
}

// Garbage must fail with exactly this reason.
TEST(ImageDecode, BrokenInputIsAnErrorNotAnEmptyImage) {
    std::string why;
    const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(CCImage::decodePNG(garbage, sizeof garbage, &why));
    EXPECT_EQ(why, "not a PNG file");

    // A valid signature with a cut-off body.
    auto bytes = std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    EXPECT_FALSE(CCImage::decodePNG(bytes.data(), bytes.size(), &why));
    EXPECT_FALSE(why.empty());

    EXPECT_FALSE(CCImage::fromPNGFile(fixture("no_such_file.png"), &why));
    EXPECT_NE(why.find("cannot read"), std::string::npos);
}

// Three one-pixel rows of 4 bytes each swap end for end.
TEST(ImageDecode, FlipReversesRows) {
    CCImage img;
    img.width = 1;
    img.height = 3;
    img.data = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    img.flipVertically();
    EXPECT_EQ(img.data, (std::vector<uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

// Every conversion of three premultiplied pixels: opaque red, white at alpha 127, a grey at 128.
TEST(PixelFormats, ConversionTable) {
    // Opaque red, white at alpha 127 and (200, 100, 50) at alpha 128, already premultiplied.
    const uint8_t px[] = {255, 0, 0, 255, 127, 127, 127, 127, 200, 100, 50, 128};
    struct Case {
        int format;
        std::vector<uint16_t> texels16;  // for the 16-bit formats
        std::vector<uint8_t> bytes;      // for the byte formats
    };
    // The 16-bit cases truncate by shifting: for RGBA4444, 200, 100, 50, 128 shift right by 4 to
    // C, 6, 3, 8, giving 0xC638. RGB5A1 zeroes the whole texel below alpha 128, so white at 127 is
    // 0x0000. RGB565 keeps 6 bits of green: 127 gives 15, 31, 15, so 0x7BEF. For AI88, red's 76
    // and (200, 100, 50)'s 124 match a weighted grey of 0.299 R + 0.587 G + 0.114 B.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGBA4444, {0xF00F, 0x7777, 0xC638}, {}},
        {kCCTexture2DPixelFormat_RGB5A1, {0xF801, 0x0000, 0xCB0D}, {}},
        {kCCTexture2DPixelFormat_RGB565, {0xF800, 0x7BEF, 0xCB26}, {}},
        {kCCTexture2DPixelFormat_RGB888, {}, {255, 0, 0, 127, 127, 127, 200, 100, 50}},
        {kCCTexture2DPixelFormat_A8, {}, {255, 127, 128}},
        {kCCTexture2DPixelFormat_AI88, {}, {76, 255, 127, 127, 124, 128}},
        {kCCTexture2DPixelFormat_RGBA8888, {}, std::vector<uint8_t>(px, px + 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ccPixelFormatName(c.format));
        auto out = ccConvertRGBA8888(px, 3, c.format);
        ASSERT_TRUE(out);
        if (!c.texels16.empty()) {
            ASSERT_EQ(out->size(), 6u);
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(texel16(*out, i), c.texels16[i]) << "pixel " << i;
        } else {
            EXPECT_EQ(*out, c.bytes);
        }
        // Checks the output length against the bit depth, e.g. 3 pixels at 16 bits are 6 bytes and
        // RGB888 takes 9.
        EXPECT_EQ(out->size() * 8, 3u * ccBitsPerPixelForFormat(c.format));
    }
    // The other pixel formats and out-of-range codes yield no buffer.
    for (int refused : {int(kCCTexture2DPixelFormat_I8), int(kCCTexture2DPixelFormat_PVRTC4), int(kCCTexture2DPixelFormat_PVRTC2), 10, -1})
        EXPECT_FALSE(ccConvertRGBA8888(px, 3, refused)) << refused;
}

TEST(PixelFormats, OneBitAlphaThreshold) {
    const uint8_t px[] = {255, 255, 255, 127, 255, 255, 255, 128};
    auto out = ccConvertRGBA8888(px, 2, kCCTexture2DPixelFormat_RGB5A1);
    ASSERT_TRUE(out);
    EXPECT_EQ(texel16(*out, 0), 0);
    EXPECT_EQ(texel16(*out, 1), 0xFFFF);
}

// Codes 0 to 7 except 4 are uploadable; -1, 8, 9 and 10 are not.
TEST(PixelFormats, UploadableFormats) {
    for (int f = -1; f <= 10; ++f)
        EXPECT_EQ(ccPixelFormatIsUploadable(f), f >= 0 && f <= 7 && f != 4) << f;
}

namespace {

// Builds a PVR v3 file: a 52-byte header, meta zero bytes of metadata, then dataBytes of texels
// set to i mod 256 so tests can see where each byte lands. Bytes 16 to 23 stay zero; depth,
// surfaces and faces are 1.
std::vector<uint8_t> pvr3(uint64_t pixelFormat, uint32_t w, uint32_t h, uint32_t mips, size_t dataBytes,
                          uint32_t flags = 0, uint32_t meta = 0) {
    std::vector<uint8_t> out(52 + meta + dataBytes, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    put(0, 0x03525650);
    put(4, flags);
    std::memcpy(out.data() + 8, &pixelFormat, 8);
    put(24, h);
    put(28, w);
    put(32, 1);
    put(36, 1);
    put(40, 1);
    put(44, mips);
    put(48, meta);
    for (size_t i = 0; i < dataBytes; ++i) out[52 + meta + i] = uint8_t(i);
    return out;
}

// Channel letters fill the low four bytes of a format code and bits per channel the high four, so
// kRGBA4444 has 4 bits in each channel.
constexpr uint64_t kRGBA8888 = uint64_t('r') | uint64_t('g') << 8 | uint64_t('b') << 16 | uint64_t('a') << 24 |
                               uint64_t(0x08080808) << 32;
constexpr uint64_t kBGRA8888 = uint64_t('b') | uint64_t('g') << 8 | uint64_t('r') << 16 | uint64_t('a') << 24 |
                               uint64_t(0x08080808) << 32;
constexpr uint64_t kRGBA4444 = uint64_t('r') | uint64_t('g') << 8 | uint64_t('b') << 16 | uint64_t('a') << 24 |
                               uint64_t(0x04040404) << 32;

}  // namespace

TEST(PvrContainer, ReadsUncompressedLevels) {
    // Levels 4 x 2, 2 x 1 and 1 x 1 at 2 bytes per texel take 16 + 4 + 2 = 22 bytes. Flag 0x02 is
    // expected to read as premultiplied, and the 8 metadata bytes must be skipped.
    auto bytes = pvr3(kRGBA4444, 4, 2, 3, 4 * 2 * 2 + 2 * 1 * 2 + 1 * 1 * 2, 0x02, 8);
    std::string why;
    auto pvr = CCPVRImage::parse(bytes.data(), bytes.size(), &why);
    ASSERT_TRUE(pvr) << why;
    EXPECT_EQ(pvr->format, kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_TRUE(pvr->premultiplied);
    ASSERT_EQ(pvr->levels.size(), 3u);
    EXPECT_EQ(pvr->levels[1].width, 2);
    EXPECT_EQ(pvr->levels[2].height, 1);
    // Level offsets count from the start of the texel data, not the file: 16 + 4 = 20.
    EXPECT_EQ(pvr->levels[2].offset, 20u);
}

TEST(PvrContainer, SwapsBlueFirstTexels) {
    // The one texel holds bytes 0, 1, 2, 3; swapping the first and third gives 2, 1, 0, 3.
    auto bytes = pvr3(kBGRA8888, 1, 1, 1, 4);
    auto pvr = CCPVRImage::parse(bytes.data(), bytes.size());
    ASSERT_TRUE(pvr);
    EXPECT_EQ(pvr->data, (std::vector<uint8_t>{2, 1, 0, 3}));
}

TEST(PvrContainer, RefusesWhatItCannotUpload) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    auto pvrtc = pvr3(3, 8, 8, 1, 32);
    // A 4 x 4 RGBA8888 level needs 64 bytes; one is missing.
    auto truncated = pvr3(kRGBA8888, 4, 4, 1, 63);
    // A width of 2^20 must be refused as out of range.
    auto huge = pvr3(kRGBA8888, 1u << 20, 4, 1, 16);
    auto badMeta = pvr3(kRGBA8888, 1, 1, 1, 4);
    // Overwrites the metadata size after building, so it points past the end of the file.
    uint32_t meta = 1000;
    std::memcpy(badMeta.data() + 48, &meta, 4);
    // A legacy header with its tag at offset 44 and a format word that the parser must report as
    // PVRTC.
    std::vector<uint8_t> legacyPvrtc(52 + 32, 0);
    uint32_t v2[] = {52, 8, 8, 0, 0x19};
    std::memcpy(legacyPvrtc.data(), v2, sizeof v2);
    std::memcpy(legacyPvrtc.data() + 44, "PVR!", 4);
    const Case cases[] = {
        {"PVRTC (v3)", pvrtc, "PVRTC"},
        {"PVRTC (v2)", legacyPvrtc, "PVRTC"},
        {"truncated", truncated, "truncated"},
        {"too large", huge, "out of range"},
        {"metadata past end", badMeta, "metadata"},
        {"not PVR", std::vector<uint8_t>(60, 7), "not a PVR"},
        {"too short", std::vector<uint8_t>(10, 0), "too short"},
    };
    // Each case must fail with a reason that contains the expected phrase.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(CCPVRImage::parse(c.bytes.data(), c.bytes.size(), &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

namespace {

// Every colour value at every alpha: a 256 x 256 PNG whose pixel (c, a) is grey c at alpha a,
// decoded, holds c premultiplied by a and rounded to nearest.
TEST(ImageDecode, PremultipliesEveryColourAtEveryAlphaRoundedToNearest) {
    // Row a, column c holds grey c at alpha a; green runs the other way as 255 - c, so each
    // channel is tested at both ends.
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            uint8_t* p = rgba.data() + (size_t(a) * 256 + size_t(c)) * 4;
            p[0] = uint8_t(c), p[1] = uint8_t(255 - c), p[2] = uint8_t(c), p[3] = uint8_t(a);
        }
    // libpng's simplified writer needs a zeroed png_image with its version set; the first call
    // with no buffer only reports the size, and the second writes into a buffer of that size.
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 256;
    img.height = 256;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&img, png.data(), &size, 0, rgba.data(), 0, nullptr));
    auto decoded = CCImage::decodePNG(png.data(), size);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->data.size(), rgba.size());
    // Counts mismatches instead of asserting each one, so a failure reports one number rather than
    // thousands of lines.
    int wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            if (decoded->data[i + c] != uint8_t((rgba[i + c] * a + 127) / 255)) ++wrong;
        if (decoded->data[i + 3] != a) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
