#pragma once
// The gravity controllers that water and wind swap in while a part is inside them. Areas overlap and
// are left in any order, and other code (slime) may swap its own controller in on top, so each area
// controller remembers the controller that was current when it was installed ("below" it). Leaving
// unlinks the controller from that chain wherever it is, so the part ends with the controller it
// should have: the one of an area it is still in, or the one it had before entering any.
#include "physics/GravityController.h"

class RagdollActor;

class AreaGravityController : public GravityController {
public:
    // Makes the controller the actor's current one, on top of the current one.
    static void installOn(RagdollActor* actor, AreaGravityController* controller);
    // Takes the controller out of the actor's chain of controllers; the current one stays unless it
    // is this one, in which case the one below it comes back.
    static void releaseFrom(RagdollActor* actor, AreaGravityController* controller);

    GravityController* below() const { return below_.get(); }

private:
    // Unlinks `gone` from the chain of area controllers that starts at `top`; YES when it was found.
    static bool unlink(GravityController* top, AreaGravityController* gone);

    RefPtr<GravityController> below_;
};
