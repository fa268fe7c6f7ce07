#pragma once
// Particle dictionaries and comparisons shared by the effect tests.
#include <gtest/gtest.h>

#include <string>

#include "framework/CCParticleSystem.h"
#include "platform/PropertyList.h"

namespace effectstest {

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
