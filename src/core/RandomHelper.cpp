/*
 * Keeps the replay-safe state in file globals, a step counter and an optional fixed seed, and
 * turns the time base into numbers through one fixed mixing function. Plain numbers come from a
 * separate std::mt19937. safeRandom() steps first, so two calls in one tick differ;
 * safeRandom(offset) depends only on the offset and the current time.
 */
#include "core/RandomHelper.h"

#include <cmath>
#include <random>

#include "core/SimulationTimer.h"

namespace {

int32_t gStepCounter = 0;
int32_t gFixedSeed = 0;
bool gUseFixedSeed = false;
// The plain generator; std::mt19937's output sequence is fixed by the C++ standard.
std::mt19937 gUnsafe;

constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;

// Integer part of a float as an unsigned 32-bit seed, wrapping like two's complement; values outside
// the 64-bit range (and NaN) give 0 instead of undefined behaviour.
uint32_t seedFromFloat(float x) {
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18f) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(x));
}

}  // namespace

float RandomHelper::numberForSeed(uint32_t seed) {
    // SplitMix64 finaliser over the seed: a fixed, well-mixed function of it.
    uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 of the 64 mixed bits are kept, z >> 40, so the product lies in [0, 1).
    return static_cast<float>(static_cast<uint32_t>(z >> 40)) * kTwoToMinus24;
}

void RandomHelper::initializeLevel() {
    gStepCounter = 0;
    gUseFixedSeed = false;
}

// The addition is unsigned so the counter wraps at its limit instead of overflowing a signed int.
void RandomHelper::step() { gStepCounter = static_cast<int32_t>(static_cast<uint32_t>(gStepCounter) + 1u); }

void RandomHelper::setSeed(int32_t seed) {
    gFixedSeed = seed;
    gUseFixedSeed = true;
}

void RandomHelper::clearSeed() { gUseFixedSeed = false; }

float RandomHelper::timeStep() { return SimulationTimer::timeStep(); }

int32_t RandomHelper::stepCounter() { return gStepCounter; }

float RandomHelper::time() {
    return static_cast<float>(gUseFixedSeed ? gFixedSeed : gStepCounter) * timeStep();
}

float RandomHelper::safeRandom() {
    step();
    // Scaling by 100 keeps part of the fraction in the integer seed: with a step of 0.25, step 3
    // gives time 0.75 and seed 75.
    float t100 = time() * 100.0f;
    return numberForSeed(seedFromFloat(t100));
}

float RandomHelper::safeRandom(float offset) {
    float sum = offset * 100.0f + time() * 100.0f;
    return numberForSeed(seedFromFloat(sum));
}

float RandomHelper::safeRandomWithMean(float mean, float variance) {
    return (safeRandom() - 0.5f) * variance * 2.0f + mean;
}

float RandomHelper::safeRandom(float offset, float mean, float variance) {
    return (safeRandom(offset) - 0.5f) * variance * 2.0f + mean;
}

float RandomHelper::unsafeRandom() {
    // The top 24 of the generator's 32 bits are kept, matching the resolution of the safe numbers.
    uint32_t bits = static_cast<uint32_t>(gUnsafe()) >> 8;
    return static_cast<float>(bits) * kTwoToMinus24;
}

float RandomHelper::unsafeRandomWithMean(float mean, float variance) {
    return (unsafeRandom() - 0.5f) * variance * 2.0f + mean;
}

void RandomHelper::resetUnsafe() { gUnsafe.seed(std::mt19937::default_seed); }

int32_t RandomHelper::randomNdx(int32_t n, float r) {
    if (n < 1) return n;
    // The 64-bit add keeps n + 1 from overflowing. With n = 3, a = 0.25: r 0.1 gives 0, r 0.6
    // gives 2, and r at or above 0.75 falls through to 3.
    float a = 1.0f / static_cast<float>(static_cast<int64_t>(n) + 1);
    float b = a;
    for (int32_t i = 0; i < n; ++i) {
        if (r < b) return i;
        b += a;
    }
    return n;
}

int32_t RandomHelper::safeRandomNdx(int32_t n) { return randomNdx(n, safeRandom()); }

int32_t RandomHelper::unsafeRandomNdx(int32_t n) { return randomNdx(n, unsafeRandom()); }
