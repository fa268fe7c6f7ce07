#pragma once
// Particle dictionaries and comparisons shared by the effect tests.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/CCNode.h"
#include "framework/CCParticleSystem.h"
#include "platform/GLView.h"
#include "platform/PropertyList.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace effectstest {

// Clears the view's colour (to r, g, b) and stencil, draws `node` in pixel space and reads the
// frame back.
inline std::vector<uint8_t> drawOnClearedView(GLView* view, int w, int h, CCNode* node, float r, float g, float b) {
    testsupport::pixelSpaceState(w, h);
    glClearColor(r, g, b, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    node->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    return view->readPixels();
}

// Compares a drawn frame with tests/effects/golden/<name>.png.
inline void expectEffectsGolden(const std::string& name, int w, int h, const std::vector<uint8_t>& px) {
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/effects/golden" / (name + ".png"), w, h, px,
                              2);
}

inline std::string frameworkFixtures() { return std::string(ZENT_SOURCE_DIR) + "/tests/framework/fixtures/"; }

// A fountain of 30 particles (gravity mode, every kind of variance), textured with a small dot.
inline PlistValue fountain() {
    auto d = Plist::readFile(frameworkFixtures() + "particles_fountain.plist");
    EXPECT_TRUE(d && d->isDict());
    return d ? *d : PlistValue::dict();
}

inline bool sameParticle(const tCCParticle& a, const tCCParticle& b) {
    return a.pos == b.pos && a.startPos == b.startPos && a.color == b.color && a.deltaColor == b.deltaColor &&
           a.size == b.size && a.deltaSize == b.deltaSize && a.rotation == b.rotation &&
           a.deltaRotation == b.deltaRotation && a.timeToLive == b.timeToLive && a.modeA.dir == b.modeA.dir &&
           a.modeA.radialAccel == b.modeA.radialAccel && a.modeA.tangentialAccel == b.modeA.tangentialAccel;
}

}  // namespace effectstest
