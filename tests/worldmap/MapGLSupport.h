#pragma once
// A headless GL window of 128 x 128 pixels for the map-drawing tests: the screen constants set to
// its size, the game's shaders and the tile pool made, pixel-space drawing, and pictures compared
// with the golden ones in tests/worldmap/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCShaderCache.h"
#include "platform/GLView.h"
#include "render/CustomShaders.h"
#include "render/GLHelper.h"
#include "render/RenderTestSupport.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace maptest {

constexpr int kSize = 128;

inline std::filesystem::path golden(const std::string& name) {
    return std::filesystem::path(ZENT_SOURCE_DIR) / "tests/worldmap/golden" / (name + ".png");
}

class MapGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = testsupport::headlessView(kSize, kSize);
        ASSERT_TRUE(view_) << "no headless GL context";
        view_->makeCurrent();
        Defaults::initWithDisplaySize(CCSize(kSize, kSize));
        CCDirector::sharedDirector()->reshapeProjection(CCSize(kSize, kSize));
        GLHelper::mapMode();
        // The programs are made once per program in this context, and again after an application
        // test of the program made contexts of its own (its shutdown lets the cache go, and a cache
        // made again afterwards may hold programs built with no context of ours current).
        static uint64_t shadersMadeAt = 0;
        if (shadersMadeAt != GLView::contextsMade()) {
            CCShaderCache::purgeSharedShaderCache();
            CustomShaders::loadCustomShaders();
            shadersMadeAt = GLView::contextsMade();
        }
        MapHijackLayer::createTextures(MapHijackLayer::kMapTiles, false);
        clearScreen();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Pixel-space state over the window, cleared to black.
    void clearScreen() {
        ccGLInvalidateStateCache();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        testsupport::pixelSpaceState(kSize, kSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's pixels, top row first.
    std::vector<uint8_t> screen() {
        glFinish();
        return rendertest::flipRows(rendertest::readRect(0, 0, kSize, kSize), kSize, kSize);
    }
    static const uint8_t* at(const std::vector<uint8_t>& topDown, int x, int yFromBottom) {
        return &topDown[(size_t(kSize - 1 - yFromBottom) * kSize + size_t(x)) * 4];
    }

    GLView* view_ = nullptr;
};

}  // namespace maptest
