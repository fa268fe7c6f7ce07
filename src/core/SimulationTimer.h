#pragma once
// The tick counter of the current level. A tick is one world step of 0.85/60 s of simulation; the tick
// count stamps recorded commands and replay frames, and the run time is the count times the step.
#include <cstdint>

#include "platform/Ref.h"

class SimulationTimer : public Ref {
public:
    // The current timer, or null before the first level.
    static SimulationTimer* instance();
    // Replaces the current timer by a new one with every counter at zero.
    static void initializeLevel();
    static void initializeStatics() {}
    // 0.85 / frames per second, in 32-bit floats.
    static float timeStep();

    ~SimulationTimer() override;

    // One unpaused world tick (dt is not used).
    void tick(float dt);
    int32_t timeStamp() const { return static_cast<int32_t>(nTicks_); }
    int32_t lastGameTimeStamp() const { return static_cast<int32_t>(nGameTicks_); }
    // The level-end menu was shown: the game ticks stand still from now on.
    void onMenuShown() { gameEnded_ = true; }
    float runTime() const { return static_cast<float>(nTicks_) * timeStep(); }
    int64_t nTicks() const { return nTicks_; }
    int64_t nGameTicks() const { return nGameTicks_; }
    bool gameEnded() const { return gameEnded_; }

private:
    int64_t nTicks_ = 0;
    int64_t nGameTicks_ = 0;
    bool gameEnded_ = false;
};
