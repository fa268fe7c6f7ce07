#pragma once
// A sound source whose loudness the positional sound system sets from the listener's distance. This
// is the least the chains need; the audio subsystem builds the system on it.
#include <chipmunk/chipmunk.h>

#include <vector>

class PhysConstruct;

class PositionSensitiveSoundSource {
public:
    virtual ~PositionSensitiveSoundSource() = default;
    virtual bool insideCrudeArea(cpVect point) = 0;
    // Distance from the point to the source, -1 when the source has no place.
    virtual float distanceFromSource(cpVect point) = 0;
    // Shapes outside which the source is silent; null when there are none.
    virtual const std::vector<cpShape*>* soundInclusionAreas() = 0;
    virtual float maxGainDistance() = 0;
    virtual float zeroGainDistance() = 0;
    virtual void setRelativeGain(float gain) = 0;
    virtual bool soundsEnabled() = 0;
    virtual void setSoundsEnabled(bool enabled) = 0;
    virtual void associateWithParent(PhysConstruct* parent) = 0;
};
