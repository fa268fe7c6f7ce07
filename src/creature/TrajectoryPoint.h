#pragma once
// One predicted point of the creature's flight: where the probe body was, whether the path ends there
// (touching a deadly area, or landing on metal), when, and how fast it moved. Predictions run every
// world step while the creature is in the air, so points come from a shared pool: the last release of
// a point hands its slot back to the pool instead of freeing it, and the next point reuses it.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "core/ObjectMemoryPool.h"
#include "platform/Ref.h"

class TrajectoryPoint final : public Ref, public PooledObject<TrajectoryPoint> {
public:
    // What the path does at a point.
    static constexpr int32_t kFreeFlight = 0;
    static constexpr int32_t kDeadly = 1;
    static constexpr int32_t kLanding = 2;

    static constexpr int kInitialPoolSize = 100;
    static constexpr int kPoolIncrement = 100;

    // Creates the shared pool (once; later calls do nothing). The start-up calls it before any level.
    static void preInitMemory();
    static ObjectMemoryPool& pool();

    // A point from the shared pool with the four fields set.
    static RefPtr<TrajectoryPoint> trajPointAt(cpVect p, int32_t type, float timeStap, cpVect velocity);
    // The same four fields on a point made by the caller.
    void initAt(cpVect p, int32_t type, float timeStap, cpVect velocity);

    TrajectoryPoint() = default;

    cpVect p() const { return p_; }
    void setP(cpVect p) { p_ = p; }
    int32_t type() const { return type_; }
    void setType(int32_t t) { type_ = t; }
    // Seconds of the run's simulated time (the world's clock), not relative to the prediction.
    float timeStamp() const { return timeStamp_; }
    void setTimeStamp(float t) { timeStamp_ = t; }
    cpVect v() const { return v_; }
    void setV(cpVect v) { v_ = v; }

private:
    cpVect p_ = cpvzero;
    int32_t type_ = kFreeFlight;
    float timeStamp_ = 0;
    cpVect v_ = cpvzero;
};
