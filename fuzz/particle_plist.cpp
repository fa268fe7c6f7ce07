// Particle property lists from outside files: reading every parameter, decoding the embedded
// texture image, and running the simulation the file describes for a few frames.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/CCDirector.h"
#include "framework/CCParticleSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        zlog::setLevel(zlog::Level::Silent);
        // No GL context here: textures are decoded but never uploaded.
        CCDirector::sharedDirector()->setGLEnabled(false);
        return true;
    }();
    (void)once;
    auto value = Plist::parse(data, size);
    if (!value) return 0;
    auto system = makeRef<CCParticleSystem>();
    const bool ok = system->initWithDictionary(*value);
    if (!ok && (system->totalParticles() != 0 || system->isActive())) __builtin_trap();
    if (system->totalParticles() > CCParticleSystem::kMaxParticles) __builtin_trap();
    srandom(1);
    for (int frame = 0; frame < 20; ++frame) {
        system->update(1.0 / 60.0);
        if (system->particleCount() > system->totalParticles()) __builtin_trap();
        if (system->particleIndex() > system->particleCount()) __builtin_trap();
    }
    if (const PlistValue* tex = value->find("textureImageData")) {
        if (auto img = CCParticleSystem::decodeTextureImageData(tex->asString())) {
            if (img->data.size() != size_t(img->width) * size_t(img->height) * 4) __builtin_trap();
        }
    }
    return 0;
}
