#pragma once
// A sound source whose loudness the positional sound system sets from the listener's distance: it
// answers where it is and how far it carries, and decides itself what the relative gain acts on
// (usually its ZetSoundSource's master gain or a group's relative gain).
#include <chipmunk/chipmunk.h>

#include <vector>

class PhysConstruct;

class PositionSensitiveSoundSource {
public:
    virtual ~PositionSensitiveSoundSource() = default;
    // Coarse test against the listener point; the sources of the game answer YES.
    virtual bool insideCrudeArea(cpVect point) = 0;
    // Distance from the point to the source, -1 when the source has no place.
    virtual float distanceFromSource(cpVect point) = 0;
    // Shapes the listener must be in for the source to sound; null or empty when there are none.
    virtual const std::vector<cpShape*>* soundInclusionAreas() = 0;
    // Up to this distance the gain is 1; from zeroGainDistance on it is 0.
    virtual float maxGainDistance() = 0;
    virtual float zeroGainDistance() = 0;
    virtual void setRelativeGain(float gain) = 0;
    virtual bool soundsEnabled() = 0;
    virtual void setSoundsEnabled(bool enabled) = 0;
    virtual void associateWithParent(PhysConstruct* parent) = 0;
};
