#pragma once
// The gravity controllers that water and wind swap in while a part is inside them. Areas overlap and
// are left in any order, and other code (slime) may swap its own controller in on top and later
// restore "the previous controller". So each area controller remembers the actor's current and
// previous controllers from when it was installed; leaving takes the controller out of every such
// link (putting what was below it in its place) and, when it is the current one, brings back the
// actor's controllers from before. The part ends with the controller it should have: the one of an
// area it is still in, or the one it had before entering any.
#include "physics/GravityController.h"

class RagdollActor;

class AreaGravityController : public GravityController {
public:
    // Makes the controller the actor's current one, on top of the current one.
    static void installOn(RagdollActor* actor, AreaGravityController* controller);
    // Takes the controller out of the actor's controllers (see above).
    static void releaseFrom(RagdollActor* actor, AreaGravityController* controller);

    // The actor's current and previous controllers when this one was installed.
    GravityController* below() const { return below_.get(); }
    GravityController* previousBelow() const { return previousBelow_.get(); }

private:
    RefPtr<GravityController> below_;
    RefPtr<GravityController> previousBelow_;
};
