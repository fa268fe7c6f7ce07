#include "core/SimulationTimer.h"

#include "app/Defaults.h"

namespace {
RefPtr<SimulationTimer> gCurrent;
SimulationTimer* gCurrentRaw = nullptr;
}  // namespace

SimulationTimer* SimulationTimer::instance() { return gCurrentRaw; }

void SimulationTimer::initializeLevel() {
    gCurrent = makeRef<SimulationTimer>();
    gCurrentRaw = gCurrent.get();
}

float SimulationTimer::timeStep() {
    // The world advances 0.85 of a frame's time per drawn frame, computed in 32-bit floats.
    const float framesPerSecond = Defaults::FPS();
    return 0.85f / framesPerSecond;
}

SimulationTimer::~SimulationTimer() {
    if (gCurrentRaw == this) gCurrentRaw = nullptr;
}

void SimulationTimer::tick(float) {
    if (!gameEnded_) ++nGameTicks_;
    ++nTicks_;
}
