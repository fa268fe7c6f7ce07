/*
 * Loads a particle system from the texture store's cached dictionary and surrounds the caller's
 * colour stops with the file's start colour at age 0 and its end colour at age 1. The stops are
 * then flattened into parallel colour and age arrays.
 */
#include "effects/BParticleSystemWithMultiColor.h"

#include "level/TextureStore.h"
#include "platform/PropertyList.h"

RefPtr<ColorStop> ColorStop::colorStop(const ccColor4F& color, float age) {
    auto s = makeRef<ColorStop>();
    s->color_ = color;
    s->relativeAge_ = age;
    return s;
}

RefPtr<BParticleSystemWithMultiColor> BParticleSystemWithMultiColor::particleWithBufferedFile(
    const std::string& file, const std::vector<RefPtr<ColorStop>>& stops) {
    auto system = makeRef<BParticleSystemWithMultiColor>();
    const PlistValue& dict = TextureStore::fileAsDict(file);
    if (!dict.isDict() || !system->initWithDictionary(dict)) system->makeEmpty();
    std::vector<RefPtr<ColorStop>> all;
    all.reserve(stops.size() + 2);
    // The start and end colours are read after initialisation, so these two stops take the colours
    // the file set.
    all.push_back(ColorStop::colorStop(system->startColor(), 0));
    all.insert(all.end(), stops.begin(), stops.end());
    all.push_back(ColorStop::colorStop(system->endColor(), 1));
    system->initColorStops(all);
    return system;
}

void BParticleSystemWithMultiColor::initColorStops(const std::vector<RefPtr<ColorStop>>& stops) {
    colorStops_.clear();
    colorStopsAges_.clear();
    for (const RefPtr<ColorStop>& s : stops) {
        // Null stops are dropped, so the count can be lower than the input size. The ages are
        // copied as given, without sorting.
        if (!s) continue;
        colorStops_.push_back(s->color());
        colorStopsAges_.push_back(s->relativeAge());
    }
    nColorStops_ = static_cast<int>(colorStops_.size());
}
