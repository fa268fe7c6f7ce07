#pragma once
// Shared pieces of the rendering tests: one headless GL context of kWidth x kHeight per test
// program, the screen constants set to that size, reading back a framebuffer, and golden images
// in tests/render/golden/ (ZENT_UPDATE_GOLDEN=1 writes them).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "platform/UserDefaults.h"
#include "render/GLHelper.h"
#include "support/HeadlessGL.h"
#include "support/TestOutput.h"

namespace rendertest {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

inline std::filesystem::path scratchDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zent-render-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline bool updatingGoldens() {
    const char* u = std::getenv("ZENT_UPDATE_GOLDEN");
    return u && std::string(u) == "1";
}

inline std::string goldenPath(const std::string& name) {
    return std::string(ZENT_SOURCE_DIR) + "/tests/render/golden/" + name + ".png";
}

// RGBA rows of the bound framebuffer's rectangle, bottom row first (as GL counts).
inline std::vector<uint8_t> readRect(int x, int y, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Bottom-up rows to top-down rows (for PNG files).
inline std::vector<uint8_t> flipRows(const std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> out(px.size());
    for (int r = 0; r < h; ++r)
        std::copy_n(px.begin() + ptrdiff_t(r) * w * 4, w * 4, out.begin() + ptrdiff_t(h - 1 - r) * w * 4);
    return out;
}

// The largest channel difference between two pictures of the same size.
inline int worstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* where = nullptr) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::abs(int(a[i]) - int(b[i]));
        if (d > worst) {
            worst = d;
            if (where) *where = i;
        }
    }
    return worst;
}

class GLRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool once = false;
        if (once) return;
        once = true;
        Files::setDocumentsDir(scratchDir() / "documents");
        std::filesystem::create_directories(scratchDir() / "documents");
        UserDefaults::resetStandard();
    }

    void SetUp() override {
        view_ = testsupport::headlessView(kWidth, kHeight);
        ASSERT_TRUE(view_) << "no headless GL context";
        view_->makeCurrent();
        Defaults::initWithDisplaySize(CCSize(kWidth, kHeight));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kWidth, kHeight));
        GLHelper::mapMode();
        resetState();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override {
        // Nothing the test did may leave a GL error behind.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GLHelper::mapMode();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Pixel-space projection over the whole window, blending on with the usual function.
    void resetState() {
        ccGLInvalidateStateCache();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        testsupport::pixelSpaceState(kWidth, kHeight);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Golden pictures are stored opaque, colour on the left and alpha as grey on the right, so that
// colour under partial or zero alpha survives the PNG round trip unchanged.
inline std::vector<uint8_t> packForFile(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * 2 * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            uint8_t* l = &out[(size_t(y) * w * 2 + x) * 4];
            uint8_t* r = &out[(size_t(y) * w * 2 + w + x) * 4];
            l[0] = p[0], l[1] = p[1], l[2] = p[2], l[3] = 255;
            r[0] = r[1] = r[2] = p[3], r[3] = 255;
        }
    return out;
}

inline std::vector<uint8_t> unpackFromFile(const std::vector<uint8_t>& packed, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* l = &packed[(size_t(y) * w * 2 + x) * 4];
            const uint8_t* r = &packed[(size_t(y) * w * 2 + w + x) * 4];
            uint8_t* p = &out[(size_t(y) * w + x) * 4];
            p[0] = l[0], p[1] = l[1], p[2] = l[2], p[3] = r[0];
        }
    return out;
}

inline bool writeGolden(const std::string& name, const std::vector<uint8_t>& topDown, int w, int h) {
    return Screenshot::writePng(goldenPath(name), w * 2, h, packForFile(topDown, w, h));
}

inline bool readGolden(const std::string& name, int w, int h, std::vector<uint8_t>& out) {
    int gw = 0, gh = 0;
    std::vector<uint8_t> packed;
    if (!Screenshot::readPng(goldenPath(name), gw, gh, packed) || gw != w * 2 || gh != h) return false;
    out = unpackFromFile(packed, w, h);
    return true;
}

// Compares a picture (top row first) with the committed golden image, or writes it.
    void expectGolden(const std::string& name, const std::vector<uint8_t>& topDown, int w, int h, int tolerance = 0) {
        if (updatingGoldens()) {
            ASSERT_TRUE(writeGolden(name, topDown, w, h));
            return;
        }
        std::vector<uint8_t> expected;
        ASSERT_TRUE(readGolden(name, w, h, expected)) << "golden image " << goldenPath(name) << " missing or of another size";
        size_t at = 0;
        const int worst = worstDifference(topDown, expected, &at);
        if (worst > tolerance) {
            const std::filesystem::path actual = testsupport::testOutputPath("golden_actual_" + name + ".png");
            Screenshot::writePng(actual, w * 2, h, packForFile(topDown, w, h));
            ADD_FAILURE() << name << ": channel differs by " << worst << " at pixel (" << (at / 4) % size_t(w) << ", "
                          << (at / 4) / size_t(w) << " from the top), channel " << at % 4
                          << "; drawn picture written to " << actual;
        }
    }

    GLView* view_ = nullptr;
};

// A quad over (x0, y0)-(x1, y1) with texture coordinates 0..1, drawn from client memory with the
// program in use; colour (when enabled) and second coordinates are given per vertex.
struct Quad {
    float pos[8];
    float tex[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float tex2[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float color[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    Quad(float x0, float y0, float x1, float y1) : pos{x0, y0, x1, y0, x0, y1, x1, y1} {}
    void setColor(float r, float g, float b, float a) {
        for (int i = 0; i < 4; ++i) {
            color[i * 4] = r;
            color[i * 4 + 1] = g;
            color[i * 4 + 2] = b;
            color[i * 4 + 3] = a;
        }
    }
    void draw(unsigned attributes) const {
        ccGLEnableVertexAttribs(attributes);
        ccGLBindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, pos);
        if (attributes & kCCVertexAttribFlag_Color) glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, color);
        if (attributes & kCCVertexAttribFlag_TexCoords)
            glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, tex);
        if (attributes & kCCVertexAttribFlag_TexCoords2)
            glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, 0, tex2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

// A texture of w x h RGBA texels (rows bottom first, as texture coordinates count), nearest
// filtering, clamped.
inline GLuint makeTexture(int w, int h, const std::vector<uint8_t>& rgba, GLuint unit = 0) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    ccGLBindTexture2DN(unit, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ccGLActiveTexture(GL_TEXTURE0);
    return tex;
}

}  // namespace rendertest
