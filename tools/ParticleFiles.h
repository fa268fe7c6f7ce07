#pragma once
// Particle dictionaries of the bundle (".plist" files the particle systems read), written from tables
// in code. Each group of effects keeps its own table in its own source file.
#include <filesystem>

namespace content {

// The creature's contact effects: grabs, steps, crashes, run smoke.
bool writeCreatureParticles(const std::filesystem::path& dir);
// Level effects: emitters placed in levels, blood, collision splashes, wind.
bool writeLevelParticles(const std::filesystem::path& dir);
// Slime splashes and droplets, the eye burst and the other special systems, smoke clouds.
bool writeSlimeParticles(const std::filesystem::path& dir);
// Sprite sheets of enemies and their effects.
bool writeEnemyArt(const std::filesystem::path& dir);

}  // namespace content
