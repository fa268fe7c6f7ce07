#pragma once
// The streaks of a wind area: a "wind.plist" system sized to the area. A streak lives as long as it
// takes to cross the area's width, the number of streaks grows with the area (the file's maximum for
// 700 x 100 points), streaks start anywhere across the height and lie along the wind, and the system
// is run for two seconds before the level starts so the streaks already fill the area.
#include <chipmunk/chipmunk.h>

#include "effects/BParticleSystemWithMultiColor.h"

class WindEmitter : public BParticleSystemWithMultiColor {
public:
    static constexpr const char* kFile = "wind.plist";
    // The area the file's particle maximum is made for.
    static constexpr float kReferenceWidth = 700;
    static constexpr float kReferenceHeight = 100;

    // Starts the streaks of an area at `point` (width and height in points, a unit wind direction)
    // in the world's layer in front of the creature; null when the file cannot be read.
    static RefPtr<WindEmitter> startWindAt(cpVect point, float width, float height, cpVect windDirection);

    // The base birth, then the streak is turned to lie along the wind.
    void initParticle(tCCParticle* particle) override;
};
