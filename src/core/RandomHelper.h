#pragma once
// Random numbers of two kinds.
//  - Replay-safe numbers ("safe"): a pure function of the level's step counter (or of a fixed seed),
//    so a replay that repeats the same ticks repeats the same numbers on every machine. The world
//    advances the counter once at the start of every tick, paused or not.
//  - Plain numbers ("unsafe"): for effects that replays need not repeat. They come from a generator of
//    their own, so drawing them never changes the replay-safe numbers.
// Numbers in [0, 1) carry 24 random bits, so they are exact in a 32-bit float and never reach 1.
#include <cstdint>

class RandomHelper {
public:
    static void initializeLevel();
    // Adds 1 to the step counter.
    static void step();
    // The fixed seed becomes the time base until clearSeed or initializeLevel.
    static void setSeed(int32_t seed);
    static void clearSeed();
    // (fixed seed when in use, else step counter) times the fixed step.
    static float time();
    static float timeStep();
    static int32_t stepCounter();

    // Steps the counter, then answers the number of the new time base.
    static float safeRandom();
    // The number of (offset × 100 + time × 100); does not step.
    static float safeRandom(float offset);
    static float safeRandomWithMean(float mean, float variance);
    static float safeRandom(float offset, float mean, float variance);

    static float unsafeRandom();
    static float unsafeRandomWithMean(float mean, float variance);
    // Restarts the plain generator at its start-up state.
    static void resetUnsafe();

    // n + 1 equal buckets over [0, 1): the bucket index of r, 0..n; n itself when n < 1.
    static int32_t randomNdx(int32_t n, float r);
    static int32_t safeRandomNdx(int32_t n);
    static int32_t unsafeRandomNdx(int32_t n);

    // The replay-safe number of a seed: [0, 1), the same on every machine.
    static float numberForSeed(uint32_t seed);
};
