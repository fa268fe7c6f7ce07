/*
 * Turns a level's ".brd" property list into a PrallaxScroller of tiled image strips. initWithLevel
 * locates and parses the file. If that fails it logs an error and keeps an empty dictionary, so a
 * scroller is still built, just without layers. createParallaxScroller walks the "layers" array
 * and hands each entry to addLayer. addLayer reads the entry through readLayerDescription, adds
 * the strip to the scroller and, when the entry carries "is_moving", gives the new layer its own
 * velocity from "v_x" and "v_y".
 */
#include "render/ParallaxLoader.h"

#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "core/VectorWrapper.h"
#include "level/LevelValues.h"
#include "physics/ChipmunkHelper.h"
#include "platform/Log.h"

RefPtr<ParallaxLoader> ParallaxLoader::initWithLevel(const std::string& level, int32_t width, int32_t height) {
    auto loader = makeRef<ParallaxLoader>();
    PlistValue dict;
    if (std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(level, "brd")) {
        std::string error;
        if (std::optional<PlistValue> root = Plist::readFile(*path, &error); root && root->isDict())
            dict = std::move(*root);
        else
            zlog::error("ParallaxLoader: '{}' is not a property-list dictionary {}", *path, error);
    } else {
        zlog::error("ParallaxLoader: no parallax description '{}.brd'", level);
    }
    // This also runs on the empty dictionary when the file is missing or unreadable, which gives a
    // scroller with no layers.
    loader->scroller_ = loader->createParallaxScroller(dict, width, height);
    return loader;
}

RefPtr<PrallaxScroller> ParallaxLoader::createParallaxScroller(const PlistValue& dict, int32_t width, int32_t height) {
    RefPtr<PrallaxScroller> scroller = PrallaxScroller::initWithWidth(float(width), float(height));
    if (!scroller) return nullptr;
    const PlistValue* layers = dict.isDict() ? dict.find("layers") : nullptr;
    if (!layers) return scroller;
    if (!layers->isArray()) {
        zlog::error("ParallaxLoader: \"layers\" is not an array");
        return scroller;
    }
    for (const PlistValue& layer : layers->items())
        if (addLayerToScroller(layer)) addLayer(layer, scroller.get());
    return scroller;
}

std::optional<ParallaxLoader::LayerDescription> ParallaxLoader::readLayerDescription(const PlistValue& layer) {
    if (!layer.isDict()) {
        zlog::warn("ParallaxLoader: a layer entry is not a dictionary; skipped");
        return std::nullopt;
    }
    // A missing or non-text "layout_type" compares unequal to "tiling", so only tiling layers get
    // past this line.
    if (LevelValues::text(layer.find("layout_type")) != std::optional<std::string>("tiling")) return std::nullopt;
    LayerDescription d;
    if (const PlistValue* images = layer.find("images"); images && images->isArray()) {
        for (const PlistValue& image : images->items()) {
            std::optional<std::string> file =
                image.isDict() ? LevelValues::nonEmptyText(image.find("file_name")) : std::nullopt;
            if (file)
                d.fileNames.push_back(*file);
            else
                zlog::warn("ParallaxLoader: an image entry without \"file_name\" is left out");
        }
    }
    // A layer whose images all lack a usable "file_name" is dropped before any other key is read.
    if (d.fileNames.empty()) return std::nullopt;
    d.zIndex = LevelValues::intValue(layer.find("z_index"));
    d.speedX = LevelValues::floatValue(layer.find("speed_x"));
    d.speedY = LevelValues::floatValue(layer.find("speed_y"));
    if (std::optional<std::string> offset = LevelValues::text(layer.find("offset"))) {
        const cpVect v = ChipmunkHelper::vectorForString(*offset);
        // A non-finite component leaves the offset at its default point.
        if (std::isfinite(v.x) && std::isfinite(v.y)) d.offset = CCPoint(v.x, v.y);
    }
    d.repeating = LevelValues::looseFlag(layer.find("repeating"));
    // Only the key's presence counts: any value, even false, marks the layer as moving.
    d.isMoving = layer.find("is_moving") != nullptr;
    d.vX = LevelValues::floatValue(layer.find("v_x"));
    d.vY = LevelValues::floatValue(layer.find("v_y"));
    return d;
}

void ParallaxLoader::addLayer(const PlistValue& layer, PrallaxScroller* scroller) {
    if (!scroller) return;
    std::optional<LayerDescription> d = readLayerDescription(layer);
    if (!d) return;
    std::map<std::string, SpriteConfiguration> configs;
    // Every file gets default options, so none is lit and each loads as a plain CCSprite.
    for (const std::string& file : d->fileNames) configs[file] = SpriteConfiguration{};
    ParallaxLayer* added =
        scroller->addLayer(d->fileNames, configs, d->zIndex, d->speedX, d->speedY, d->repeating, d->offset);
    // The velocity goes on only when the scroller accepted the strip.
    if (added && d->isMoving) added->setV(VectorWrapper::wrap(cpv(d->vX, d->vY)).get());
}
