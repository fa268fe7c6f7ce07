// Reading image files into the game's texel formats, uploading them, and loading textures.
#include <cstring>
#include <fstream>

#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "framework/CCImage.h"

using namespace rendertest;

namespace {

// Writes a PNG of straight (not premultiplied) RGBA pixels, rows top first.
std::string writeImage(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    const auto path = scratchDir() / name;
    EXPECT_TRUE(Screenshot::writePng(path, w, h, rgba));
    return path.string();
}

uint16_t u16(const std::vector<uint8_t>& d, size_t i) {
    uint16_t v;
    std::memcpy(&v, d.data() + i * 2, 2);
    return v;
}

// Opaque red, then white with alpha 127 (premultiplied to 127, 127, 127, 127 when read).
std::string redAndFaintWhite() { return writeImage("red_white.png", 2, 1, {255, 0, 0, 255, 255, 255, 255, 127}); }

}  // namespace

TEST(ImageReading, EveryReadableFormatFromOneImage) {
    const std::string path = redAndFaintWhite();
    struct Case {
        int code;
        std::vector<uint8_t> bytes;  // for 8-bit formats
        std::vector<uint16_t> words; // for 16-bit formats
    };
    const Case cases[] = {
        {0, {255, 0, 0, 255, 127, 127, 127, 127}, {}},
        {1, {255, 0, 0, 127, 127, 127}, {}},
        {3, {255, 127}, {}},
        {2, {}, {0xF800, 0x7BEF}},
        {6, {}, {0xF00F, 0x7777}},
        // Alpha below 128 clears the whole texel.
        {7, {}, {0xF801, 0x0000}},
    };
    for (const Case& c : cases) {
        auto img = GLHelper::readImageData(c.code, path, false);
        ASSERT_TRUE(img) << c.code;
        EXPECT_EQ(img->width(), 2);
        EXPECT_EQ(img->height(), 1);
        if (!c.bytes.empty()) {
            EXPECT_EQ(img->data(), c.bytes) << c.code;
        }
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(u16(img->data(), i), c.words[i]) << c.code << " pixel " << i;
    }
    // Luminance-alpha, intensity, compressed and unknown codes are refused by the reader.
    for (int code : {4, 5, 8, 9, -1, 42}) EXPECT_EQ(GLHelper::readImageData(code, path, false), nullptr) << code;

    // Alpha 128 keeps the colour bits and sets the alpha bit.
    auto half = GLHelper::readImageData(7, writeImage("white128.png", 1, 1, {255, 255, 255, 128}), false);
    ASSERT_TRUE(half);
    EXPECT_EQ(u16(half->data(), 0), 0x8421);
}

TEST(ImageReading, RowOrderSizeAndUnreadableFiles) {
    // Top row red, bottom row blue.
    const std::string path = writeImage("red_over_blue.png", 1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    auto plain = GLHelper::readImageData(0, path, false);
    auto flipped = GLHelper::readImageData(0, path, true);
    ASSERT_TRUE(plain && flipped);
    EXPECT_EQ(plain->data()[0], 255);
    EXPECT_EQ(flipped->data()[0], 0);
    EXPECT_EQ(flipped->data()[2], 255);

    auto big = GLHelper::readImageData(0, writeImage("big.png", 64, 32, std::vector<uint8_t>(64 * 32 * 4, 200)), false);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width(), 64);
    EXPECT_EQ(big->height(), 32);
    EXPECT_EQ(big->data().size(), 8192u);

    // A file that cannot be read or decoded is an error, never an empty image.
    const auto garbage = scratchDir() / "garbage.png";
    std::ofstream(garbage) << "not an image at all";
    const auto truncated = scratchDir() / "truncated.png";
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const auto& bad : {(scratchDir() / "missing.png").string(), garbage.string(), truncated.string()})
        EXPECT_EQ(GLHelper::readImageData(0, bad, false), nullptr) << bad;
}

class TextureUploadTest : public GLRenderTest {
protected:
    // Draws the bound texture over a w x 1 strip at the origin with blending off and reads it.
    std::vector<uint8_t> drawStrip(GLuint tex, int w) {
        CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
        p->use();
        p->setUniformsForBuiltins();
        ccGLBindTexture2D(tex);
        glDisable(GL_BLEND);
        Quad(0, 0, float(w), 1).draw(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        glEnable(GL_BLEND);
        return readRect(0, 0, w, 1);
    }

    GLuint newTexture() {
        GLuint t = 0;
        glGenTextures(1, &t);
        ccGLBindTexture2D(t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }
};

TEST_F(TextureUploadTest, EveryUploadFormatSamplesAsExpected) {
    // Each format's two texels, and what sampling them gives (5- and 6-bit fields widened to 8).
    auto w16 = [](uint16_t a, uint16_t b) {
        std::vector<uint8_t> d(4);
        std::memcpy(d.data(), &a, 2);
        std::memcpy(d.data() + 2, &b, 2);
        return d;
    };
    struct Case {
        int code;
        std::vector<uint8_t> texels;
        std::vector<uint8_t> sampled;  // two RGBA pixels
    };
    const Case cases[] = {
        {0, {255, 0, 0, 255, 10, 20, 30, 40}, {255, 0, 0, 255, 10, 20, 30, 40}},
        {1, {255, 0, 0, 10, 20, 30}, {255, 0, 0, 255, 10, 20, 30, 255}},
        {2, w16(0xF800, 0x07E0), {255, 0, 0, 255, 0, 255, 0, 255}},
        {3, {255, 100}, {0, 0, 0, 255, 0, 0, 0, 100}},
        {5, {200, 255, 50, 100}, {200, 200, 200, 255, 50, 50, 50, 100}},
        {6, w16(0xF00F, 0x7777), {255, 0, 0, 255, 119, 119, 119, 119}},
        {7, w16(0xF801, 0x0000), {255, 0, 0, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GLuint tex = newTexture();
        ASSERT_TRUE(GLHelper::createTexImage2D(c.code, 2, 1, c.texels.data(), c.texels.size())) << c.code;
        const auto px = drawStrip(tex, 2);
        EXPECT_LE(worstDifference(px, c.sampled), 1) << "format " << c.code;
        GLHelper::releaseTexture(tex);
    }
    // Intensity, compressed and unknown codes are refused, as is too little data.
    GLuint tex = newTexture();
    const std::vector<uint8_t> some(64, 0);
    for (int code : {4, 8, 9, -1}) EXPECT_FALSE(GLHelper::createTexImage2D(code, 2, 1, some.data(), some.size())) << code;
    EXPECT_FALSE(GLHelper::createTexImage2D(0, 4, 4, some.data(), 63));
    EXPECT_FALSE(GLHelper::createTexImage2D(0, 0, 4, some.data(), some.size()));
    // Three-byte texels in rows of odd length are read tightly packed.
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(GLHelper::createTexImage2D(1, 3, 1, rgb.data(), rgb.size()));
    EXPECT_EQ(worstDifference(drawStrip(tex, 3), {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}), 0);
    GLHelper::releaseTexture(tex);
}

TEST_F(TextureUploadTest, LoadingTexturesFromFiles) {
    const std::string path = redAndFaintWhite();
    struct Case {
        bool repeat;
        int code;
        GLint wrap;
    };
    for (const Case& c : {Case{true, 0, GL_REPEAT}, Case{false, 6, GL_CLAMP_TO_EDGE}, Case{false, 3, GL_CLAMP_TO_EDGE}}) {
        GLuint tex = 0;
        ASSERT_TRUE(GLHelper::loadTexture(&tex, path, c.repeat, c.code)) << c.code;
        EXPECT_NE(tex, 0u);
        GLint bound = 0, wrap = 0, filter = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), tex);  // left bound
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(wrap, c.wrap);
        EXPECT_EQ(filter, GL_LINEAR);
        GLHelper::releaseTexture(tex);
    }

    // A texture that cannot be made leaves no name behind.
    GLuint tex = 77;
    EXPECT_FALSE(GLHelper::loadTexture(&tex, (scratchDir() / "missing.png").string(), false));
    EXPECT_EQ(tex, 0u);
    tex = 77;
    EXPECT_FALSE(GLHelper::loadTexture(&tex, path, false, 5));
    EXPECT_EQ(tex, 0u);

    // By name from the bundle.
    const auto bundle = scratchDir() / "bundle";
    std::filesystem::create_directories(bundle);
    std::filesystem::copy_file(path, bundle / "limatile.png", std::filesystem::copy_options::overwrite_existing);
    const auto previousBundle = Files::bundleDir();
    Files::setBundleDir(bundle);
    EXPECT_TRUE(GLHelper::loadTextureFile(&tex, "limatile", true));
    EXPECT_NE(tex, 0u);
    GLHelper::releaseTexture(tex);
    EXPECT_FALSE(GLHelper::loadTextureFile(&tex, "no_such_tile"));
    EXPECT_EQ(tex, 0u);
    Files::setBundleDir(previousBundle);
}

TEST_F(TextureUploadTest, ColourAndAlphaFromTwoImages) {
    const std::string rgb = writeImage("colour.png", 2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    const std::string alpha = writeImage("alpha.png", 2, 1, {0, 0, 0, 255, 0, 0, 0, 68});
    struct Case {
        int code;
        std::vector<uint8_t> sampled;
    };
    // RGBA8888 takes the colour image's bytes with the alpha image's alpha; RGBA4444 packs them.
    for (const Case& c : {Case{0, {255, 0, 0, 255, 0, 255, 0, 68}}, Case{6, {255, 0, 0, 255, 0, 255, 0, 68}}}) {
        GLuint tex = 0;
        ASSERT_TRUE(GLHelper::loadTextureFromRGB(&tex, rgb, alpha, false, false, c.code)) << c.code;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        EXPECT_LE(worstDifference(drawStrip(tex, 2), c.sampled), 1) << c.code;
        GLHelper::releaseTexture(tex);
    }
    // Images of different sizes cannot be combined.
    GLuint tex = 5;
    EXPECT_FALSE(GLHelper::loadTextureFromRGB(&tex, rgb, writeImage("alpha_big.png", 3, 1, std::vector<uint8_t>(12, 9)),
                                              false));
    EXPECT_EQ(tex, 0u);
}
