#include "physics/AreaGravityController.h"

#include "creature/RagdollActor.h"

void AreaGravityController::installOn(RagdollActor* actor, AreaGravityController* controller) {
    if (!actor || !controller) return;
    controller->below_ = actor->gravityController();
    actor->setGravityController(controller);
}

bool AreaGravityController::unlink(GravityController* top, AreaGravityController* gone) {
    // A chain is finite: each link was current when the next one was installed, so it cannot loop.
    for (auto* link = dynamic_cast<AreaGravityController*>(top); link;
         link = dynamic_cast<AreaGravityController*>(link->below())) {
        if (link->below_ == gone) {
            link->below_ = gone->below_;
            return true;
        }
    }
    return false;
}

void AreaGravityController::releaseFrom(RagdollActor* actor, AreaGravityController* controller) {
    if (!actor || !controller) return;
    RefPtr<AreaGravityController> hold(controller);
    RefPtr<GravityController> below = controller->below_;
    if (actor->gravityController() == controller) {
        actor->setGravityController(below.get());
        // Whoever restores "the previous controller" later must not bring this one back.
        actor->setPreviousGravityController(below.get());
    } else if (!unlink(actor->gravityController(), controller)) {
        // Another controller (slime) sits on top and will restore its previous one: fix that chain.
        if (actor->previousGravityController() == controller)
            actor->setPreviousGravityController(below.get());
        else
            unlink(actor->previousGravityController(), controller);
    }
    controller->below_ = nullptr;
}
