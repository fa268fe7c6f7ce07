#pragma once
// A headless GL context for drawing tests, and comparison of what was drawn against committed
// PNG images in tests/framework/golden/. Run with ZENT_UPDATE_GOLDEN=1 to (re)write them; a
// mismatch also writes the drawn picture as golden_actual_<name>.png in the working directory.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "support/HeadlessGL.h"

class GLDrawTest : public ::testing::Test {
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    // Pixel (x, y) with y up, as GL counts, from a grabbed picture.
    static const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) {
        return px.data() + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
    }

protected:

    static std::string fixture(const std::string& name) {
        return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/" + name;
    }

    void SetUp() override {
        view_ = testsupport::headlessView(kWidth, kHeight);
        ASSERT_TRUE(view_) << "no headless GL context";
        view_->makeCurrent();
        // Other tests may have used another context: start from a clean slate.
        ccGLInvalidateStateCache();
        CCShaderCache::purgeSharedShaderCache();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        testsupport::pixelSpaceState(kWidth, kHeight);
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    void TearDown() override {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    }

    std::vector<uint8_t> grab() {
        glFinish();
        return view_->readPixels();
    }

    void expectGolden(const std::string& name, const std::vector<uint8_t>& px, int tolerance = 0) {
        const std::string path = std::string(ZENT_SOURCE_DIR) + "/tests/framework/golden/" + name + ".png";
        const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(Screenshot::writePng(path, kWidth, kHeight, px));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> expected;
        if (!Screenshot::readPng(path, w, h, expected)) {
            Screenshot::writePng("golden_actual_" + name + ".png", kWidth, kHeight, px);
            FAIL() << "golden image " << path << " missing; run with ZENT_UPDATE_GOLDEN=1";
        }
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            const int d = std::abs(int(px[i]) - int(expected[i]));
            if (d > worst) worst = d, worstAt = i;
        }
        if (worst > tolerance) {
            Screenshot::writePng("golden_actual_" + name + ".png", kWidth, kHeight, px);
            ADD_FAILURE() << name << ": channel differs by " << worst << " at pixel (" << (worstAt / 4) % kWidth
                          << ", " << (worstAt / 4) / kWidth << " from the top); drawn picture written to golden_actual_"
                          << name << ".png";
        }
    }

    GLView* view_ = nullptr;
};
