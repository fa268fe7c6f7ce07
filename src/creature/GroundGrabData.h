#pragma once
// One contact of the creature's grab sensor with metal, queued until the creature's next tick turns the
// first acceptable one into a grip.
#include <chipmunk/chipmunk.h>

#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class GroundGrabData : public Ref {
public:
    static RefPtr<GroundGrabData> grabDataAt(cpVect point, PhysConstruct* metal) {
        auto d = makeRef<GroundGrabData>();
        d->grabPoint_ = point;
        d->grabbedLand_ = metal;
        return d;
    }
    cpVect grabPoint() const { return grabPoint_; }
    void setGrabPoint(cpVect p) { grabPoint_ = p; }
    PhysConstruct* grabbedLand() const { return grabbedLand_.get(); }
    void setGrabbedLand(PhysConstruct* m) { grabbedLand_ = m; }
    // The metal's path velocity at the grab point (its turning included).
    cpVect velocityAtGrabPoint() const {
        PhysConstruct* land = grabbedLand_.get();
        if (!land) return cpvzero;
        const cpVect v = land->velocity();
        const double w = land->pathAngularVelocity();
        const cpVect r = cpvsub(grabPoint_, land->pos());
        if (r.x == 0 && r.y == 0) return v;
        return cpv(v.x - w * r.y, v.y + w * r.x);
    }

private:
    cpVect grabPoint_ = cpvzero;
    WeakRef<PhysConstruct> grabbedLand_;
};
