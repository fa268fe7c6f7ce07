#pragma once
// A particle system that carries a list of colour stops (a colour at a relative age, 0 at birth to 1
// at death). The stops are kept with the system; particles are still coloured from the start and end
// colours of their file.
#include <string>
#include <vector>

#include "effects/BetterParticleSystem.h"
#include "framework/CCGeometry.h"

class ColorStop : public Ref {
public:
    static RefPtr<ColorStop> colorStop(const ccColor4F& color, float age);

    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }
    float relativeAge() const { return relativeAge_; }
    void setRelativeAge(float a) { relativeAge_ = a; }

private:
    ccColor4F color_;
    float relativeAge_ = 0;
};

class BParticleSystemWithMultiColor : public BetterParticleSystem {
public:
    // A system from the file's cached dictionary with the stops [start colour at 0] + `stops` +
    // [end colour at 1]; an empty system when the file cannot be read.
    static RefPtr<BParticleSystemWithMultiColor> particleWithBufferedFile(const std::string& file,
                                                                         const std::vector<RefPtr<ColorStop>>& stops);

    // Copies the colours and ages of the stops, in order.
    void initColorStops(const std::vector<RefPtr<ColorStop>>& stops);

    const std::vector<ccColor4F>& colorStops() const { return colorStops_; }
    void setColorStops(std::vector<ccColor4F> c) { colorStops_ = std::move(c); }
    const std::vector<float>& colorStopsAges() const { return colorStopsAges_; }
    void setColorStopsAges(std::vector<float> a) { colorStopsAges_ = std::move(a); }
    int nColorStops() const { return nColorStops_; }
    void setNColorStops(int n) { nColorStops_ = n; }

private:
    std::vector<ccColor4F> colorStops_;
    std::vector<float> colorStopsAges_;
    int nColorStops_ = 0;
};
