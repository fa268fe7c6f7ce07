#pragma once
// One of the creature's tentacles, as the surfaces it holds see it: the impulse its rope pulled with
// in the last step, the point it grips, the edge it holds and its tip. This is the least the chains and
// hinged platforms need; the creature's tentacle replaces it.
#include <chipmunk/chipmunk.h>

#include "level/Edge.h"
#include "platform/Ref.h"

class Tentacle4 : public Ref {
public:
    virtual cpVect lastImpulse() { return lastImpulse_; }
    virtual cpVect grabPosition() { return grabPosition_; }
    virtual Edge* edge() { return edge_.get(); }
    virtual cpVect tipPosition() { return tipPosition_; }
    // Class-wide set-up at start.
    static void initializeStatics() {}

protected:
    cpVect lastImpulse_ = cpvzero;
    cpVect grabPosition_ = cpvzero;
    RefPtr<Edge> edge_;
    cpVect tipPosition_ = cpvzero;
};
