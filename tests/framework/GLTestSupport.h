#pragma once
// A headless GL context for drawing tests, and comparison of what was drawn against committed
// PNG images in tests/framework/golden/. Run with ZENT_UPDATE_GOLDEN=1 to (re)write them; a
// mismatch also writes the drawn picture as golden_actual_<name>.png in the working directory.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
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
        view_ = testsupport::freshHeadlessView(kWidth, kHeight);
        ASSERT_TRUE(view_) << "no headless GL context";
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
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/framework/golden" / (name + ".png"),
                                  kWidth, kHeight, px, tolerance);
    }

    GLView* view_ = nullptr;
};
