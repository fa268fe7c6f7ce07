#pragma once
// Particle dictionaries of the bundle (".plist" files the particle systems read), written from tables
// in code. Each group of effects keeps its own table in its own source file.
#include <filesystem>

#include "platform/PropertyList.h"

namespace content {

inline constexpr int kBlendOne = 1, kBlendSrcAlpha = 0x0302, kBlendOneMinusSrcAlpha = 0x0303;

struct Rgba {
    double r, g, b, a;
};

// The settings of one particle dictionary. Gravity mode unless `radiusMode`; what a writer does not
// set keeps these values.
struct ParticleEmitterFile {
    int maxParticles = 0;
    double duration = -1;  // seconds, -1 forever
    double life = 0, lifeVariance = 0;
    double angle = 90, angleVariance = 0;
    double speed = 0, speedVariance = 0;
    double gravityX = 0, gravityY = 0;
    double radialAccel = 0, tangentialAccel = 0;
    double startSize = 0, startSizeVariance = 0, finishSize = 0, finishSizeVariance = 0;
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    double positionVarianceX = 0, positionVarianceY = 0;
    Rgba start{1, 1, 1, 1}, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    int blendSource = kBlendSrcAlpha, blendDestination = kBlendOneMinusSrcAlpha;  // GL factors
    bool radiusMode = false;
    double maxRadius = 0, minRadius = 0;
    const char* texture = "";
};

// The dictionary the framework's particle systems read, keys in a fixed order.
PlistValue particleDictionary(const ParticleEmitterFile& e);


// The creature's contact effects: grabs, steps, crashes, run smoke.
bool writeCreatureParticles(const std::filesystem::path& dir);
// Level effects: emitters placed in levels, blood, collision splashes, wind.
bool writeLevelParticles(const std::filesystem::path& dir);
// Slime splashes and droplets, the eye burst and the other special systems, smoke clouds.
bool writeSlimeParticles(const std::filesystem::path& dir);
// Sprite sheets of enemies and their effects.
bool writeEnemyArt(const std::filesystem::path& dir);

}  // namespace content
