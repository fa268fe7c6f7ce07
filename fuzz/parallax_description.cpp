// Reads arbitrary bytes as a parallax description file and checks every layer entry; the
// descriptions must come out finite with at least one image file each.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "render/ParallaxLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root || !root->isDict()) return 0;
    const PlistValue* layers = root->find("layers");
    if (!layers) return 0;
    for (const PlistValue& layer : layers->items()) {
        std::optional<ParallaxLoader::LayerDescription> d = ParallaxLoader::readLayerDescription(layer);
        if (!d) continue;
        if (d->fileNames.empty()) __builtin_trap();
        if (!std::isfinite(d->speedX) || !std::isfinite(d->speedY) || !std::isfinite(d->vX) || !std::isfinite(d->vY) ||
            !std::isfinite(d->offset.x) || !std::isfinite(d->offset.y))
            __builtin_trap();
    }
    return 0;
}
