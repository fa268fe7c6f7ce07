/*
 * Owns the one pool that trajectory points come from, created on first use and never freed.
 * preInitMemory only forces that creation early, and trajPointAt builds a point then sets its
 * fields through initAt.
 */
#include "creature/TrajectoryPoint.h"

ObjectMemoryPool& TrajectoryPoint::pool() {
    // Never destroyed: points released during shutdown still find their pool.
    static ObjectMemoryPool* shared =
        new ObjectMemoryPool(sizeof(TrajectoryPoint), alignof(TrajectoryPoint), kInitialPoolSize, kPoolIncrement);
    return *shared;
}

void TrajectoryPoint::preInitMemory() { (void)pool(); }

RefPtr<TrajectoryPoint> TrajectoryPoint::trajPointAt(cpVect p, int32_t type, float timeStap, cpVect velocity) {
    RefPtr<TrajectoryPoint> point(new TrajectoryPoint());
    // Fields are set through initAt, so pooled and caller-made points are filled the same way.
    point->initAt(p, type, timeStap, velocity);
    return point;
}

void TrajectoryPoint::initAt(cpVect p, int32_t type, float timeStap, cpVect velocity) {
    p_ = p;
    type_ = type;
    timeStamp_ = timeStap;
    v_ = velocity;
}
