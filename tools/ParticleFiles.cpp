/*
 * Turns a ParticleEmitterFile into the PlistValue dictionary a particle system reads, writing its
 * keys in one fixed order. Fields map one to one onto keys, each colour expands into four channel
 * keys, and a few keys with no field are written as constant zeros. Radius-only keys are added
 * only when radiusMode is set.
 */
#include <string>

#include "ParticleFiles.h"

namespace content {
namespace {

// Appends the channel name to the key, e.g. "startColor" gives startColorRed, startColorGreen,
// startColorBlue and startColorAlpha.
void putColor(PlistValue& d, const std::string& key, const Rgba& c) {
    d.set(key + "Red", c.r);
    d.set(key + "Green", c.g);
    d.set(key + "Blue", c.b);
    d.set(key + "Alpha", c.a);
}

}  // namespace

PlistValue particleDictionary(const ParticleEmitterFile& e) {
    PlistValue d = PlistValue::dict();
    // emitterType is 1 in radius mode and 0 in gravity mode; the gravity and acceleration keys
    // below are written in both modes.
    d.set("emitterType", e.radiusMode ? 1 : 0);
    d.set("maxParticles", e.maxParticles);
    d.set("duration", e.duration);
    d.set("particleLifespan", e.life);
    d.set("particleLifespanVariance", e.lifeVariance);
    d.set("angle", e.angle);
    d.set("angleVariance", e.angleVariance);
    d.set("speed", e.speed);
    d.set("speedVariance", e.speedVariance);
    d.set("gravityx", e.gravityX);
    d.set("gravityy", e.gravityY);
    d.set("radialAcceleration", e.radialAccel);
    d.set("radialAccelVariance", 0.0);
    d.set("tangentialAcceleration", e.tangentialAccel);
    d.set("tangentialAccelVariance", 0.0);
    d.set("startParticleSize", e.startSize);
    d.set("startParticleSizeVariance", e.startSizeVariance);
    d.set("finishParticleSize", e.finishSize);
    d.set("finishParticleSizeVariance", e.finishSizeVariance);
    d.set("rotationStart", e.rotationStart);
    d.set("rotationStartVariance", e.rotationStartVariance);
    d.set("rotationEnd", e.rotationEnd);
    d.set("rotationEndVariance", e.rotationEndVariance);
    // The source position is always 0,0; only its variance comes from the emitter settings.
    d.set("sourcePositionx", 0.0);
    d.set("sourcePositiony", 0.0);
    d.set("sourcePositionVariancex", e.positionVarianceX);
    d.set("sourcePositionVariancey", e.positionVarianceY);
    // These keys appear only in radius mode, with the radius variance and the rotation rate fixed
    // at 0.
    if (e.radiusMode) {
        d.set("maxRadius", e.maxRadius);
        d.set("maxRadiusVariance", 0.0);
        d.set("minRadius", e.minRadius);
        d.set("rotatePerSecond", 0.0);
        d.set("rotatePerSecondVariance", 0.0);
    }
    putColor(d, "startColor", e.start);
    putColor(d, "startColorVariance", e.startVariance);
    putColor(d, "finishColor", e.finish);
    putColor(d, "finishColorVariance", e.finishVariance);
    d.set("blendFuncSource", e.blendSource);
    d.set("blendFuncDestination", e.blendDestination);
    d.set("textureFileName", e.texture);
    return d;
}

}  // namespace content
