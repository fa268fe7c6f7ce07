#include "core/SimulationTimer.h"

namespace {
// Frames per second of the display; the world advances 0.85 of a frame's time per frame.
constexpr float kFramesPerSecond = 60.0f;
RefPtr<SimulationTimer> gCurrent;
SimulationTimer* gCurrentRaw = nullptr;
}  // namespace

SimulationTimer* SimulationTimer::instance() { return gCurrentRaw; }

void SimulationTimer::initializeLevel() {
    gCurrent = makeRef<SimulationTimer>();
    gCurrentRaw = gCurrent.get();
}

float SimulationTimer::timeStep() {
    volatile float numerator = 0.85f;  // keep the division in 32-bit floats
    return numerator / kFramesPerSecond;
}

SimulationTimer::~SimulationTimer() {
    if (gCurrentRaw == this) gCurrentRaw = nullptr;
}

void SimulationTimer::tick(float) {
    if (!gameEnded_) ++nGameTicks_;
    ++nTicks_;
}
