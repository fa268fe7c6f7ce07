#pragma once
// Builds a parallax scroller from a level's own description file ("<level>.brd", a property-list
// dictionary in the bundle) with horizontal strips of images that tile themselves.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "render/PrallaxScroller.h"

class ParallaxLoader : public Ref {
public:
    // What one layer dictionary asks for, read and checked.
    struct LayerDescription {
        int32_t zIndex = 0;
        float speedX = 0, speedY = 0;
        CCPoint offset;
        bool repeating = false;
        std::vector<std::string> fileNames;
        bool isMoving = false;
        float vX = 0, vY = 0;
    };

    // Reads "<level>.brd" and makes the scroller; without a readable file the scroller has no
    // layers (logged).
    static RefPtr<ParallaxLoader> initWithLevel(const std::string& level, int32_t width, int32_t height);

    PrallaxScroller* scroller() const { return scroller_.get(); }
    PrallaxScroller* loadParallax() const { return scroller_.get(); }

    RefPtr<PrallaxScroller> createParallaxScroller(const PlistValue& dict, int32_t width, int32_t height);
    bool addLayerToScroller(const PlistValue& layer) const { (void)layer; return true; }
    void addLayer(const PlistValue& layer, PrallaxScroller* scroller);

    // The layer's keys: none when it is not a dictionary, its "layout_type" is not "tiling" or it
    // names no image file. Numbers that do not read are 0 (logged by the value readers).
    static std::optional<LayerDescription> readLayerDescription(const PlistValue& layer);

private:
    RefPtr<PrallaxScroller> scroller_;
};
