/*
 * Drives the turning-body sound from the construct's tick. tickWithParent refreshes the remembered
 * body position, sets the pitch from the angular speed, and adds the angle turned to angle_,
 * playing at zero crossings and delimiter steps. The positional system reads distanceFromSource
 * and writes the gain and the enabled flag, and sound() plays only while that flag is on.
 */
#include "audio/RadialDynamicSoundSource.h"

#include <algorithm>
#include <cmath>

#include "audio/PositionSensitiveSoundSystem.h"
#include "level/LevelDataReader.h"

RadialDynamicSoundSource::RadialDynamicSoundSource(std::string soundName, float maxGainDist, float zeroGainDist,
                                                   float soundDelimeter)
    : soundName_(std::move(soundName)),
      maxGainDist_(maxGainDist),
      zeroGainDist_(zeroGainDist),
      soundDelimeter_(soundDelimeter),
      sound_(makeRef<ZetSoundSource>()) {
    sound_->initGroupOfDataName(soundName_);
}

RadialDynamicSoundSource::~RadialDynamicSoundSource() {
    PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

void RadialDynamicSoundSource::associateWithParent(PhysConstruct* parent) {
    parent_ = parent;
    if (parent) {
        // Recording the centre now gives distanceFromSource a point before the first tick.
        soundCenter_ = parent->pos();
        centerKnown_ = true;
    }
}

void RadialDynamicSoundSource::setExtraSoundPoints(std::vector<std::string> points) {
    extraSoundPoints_ = std::move(points);
    soundPoints_.clear();
    // The raw texts are kept; only the readable ones become points.
    for (const std::string& text : extraSoundPoints_)
        if (std::optional<cpVect> p = LevelDataReader::readableVectForString(text)) soundPoints_.push_back(*p);
}

void RadialDynamicSoundSource::sound() {
    if (soundsEnabled_) sound_->playOnceFromGroup(soundName_);
}

void RadialDynamicSoundSource::tickWithParent(float dt, PhysConstruct* parent) {
    inclusion_.lookUp();
    if (parent) {
        soundCenter_ = parent->pos();
        centerKnown_ = true;
        // Degrees a second; the pitch keeps rising above the top of the speed range.
        const float w = static_cast<float>(parent->angularVelocity() * 180.0 / M_PI);
        // Speeds below the minimum are raised to it, so slow turns all get minPitch_. Example:
        // speeds 1 to 10 and pitches 1 to 2 give 1.5 at 5.5 degrees a second.
        const float s = std::max(std::fabs(w), minPitchSpeed_);
        sound_->setSourceMasterPitch(
            PositionSensitiveSoundSystem::pitchForEffectiveSpeed(s, minPitchSpeed_, maxPitchSpeed_, minPitch_, maxPitch_));
        // This is the number of degrees turned this tick; a zero or non-finite step leaves the
        // angle and the sounds alone.
        const float e = dt * w;
        if (e != 0 && std::isfinite(e)) {
            const float a = angle_;
            angle_ = a + e;
            // From the initial angle 0, the first turn in either direction counts as crossing 0,
            // which gives the start sound.
            if ((a <= 0 && angle_ >= 0) || (a >= 0 && angle_ <= 0)) {
                sound();  // reaching or crossing 0 sounds, the angle kept as it is
            } else if (angle_ > soundDelimeter_) {
                // Only one step comes off per tick: with a delimiter of 90, 85 + 10 = 95 becomes 5
                // and sounds.
                angle_ -= soundDelimeter_;
                sound();
            } else if (angle_ < -soundDelimeter_) {
                angle_ += soundDelimeter_;
                sound();
            }
        }
    }
    sound_->tick(dt);
}

float RadialDynamicSoundSource::distanceFromSource(cpVect point) {
    if (!centerKnown_) return -1;
    double best = cpvdist(point, soundCenter_);
    for (cpVect p : soundPoints_) best = std::min(best, cpvdist(point, p));
    return static_cast<float>(best);
}

void RadialDynamicSoundSource::setRelativeGain(float gain) { sound_->setSourceMasterGain(gain); }
