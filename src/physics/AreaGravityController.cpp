#include "physics/AreaGravityController.h"

#include <algorithm>
#include <vector>

#include "creature/RagdollActor.h"

void AreaGravityController::installOn(RagdollActor* actor, AreaGravityController* controller) {
    if (!actor || !controller) return;
    controller->below_ = actor->gravityController();
    controller->previousBelow_ = actor->previousGravityController();
    actor->setGravityController(controller);
}

void AreaGravityController::releaseFrom(RagdollActor* actor, AreaGravityController* gone) {
    if (!actor || !gone) return;
    RefPtr<AreaGravityController> hold(gone);
    RefPtr<GravityController> replacement = gone->below_;
    // Every area controller the actor can still come back to: reached from its current and previous
    // controllers through the links. Each link was installed after the one it points to, so the walk
    // ends; the visited list guards it anyway.
    std::vector<AreaGravityController*> links;
    std::vector<GravityController*> todo{actor->gravityController(), actor->previousGravityController()};
    while (!todo.empty()) {
        auto* link = dynamic_cast<AreaGravityController*>(todo.back());
        todo.pop_back();
        if (!link || link == gone || std::find(links.begin(), links.end(), link) != links.end()) continue;
        links.push_back(link);
        todo.push_back(link->below_.get());
        todo.push_back(link->previousBelow_.get());
    }
    for (AreaGravityController* link : links) {
        if (link->below_ == gone) link->below_ = replacement;
        if (link->previousBelow_ == gone) link->previousBelow_ = replacement;
    }
    if (actor->gravityController() == gone) {
        actor->setGravityController(replacement.get());
        actor->setPreviousGravityController(gone->previousBelow_.get());
    } else if (actor->previousGravityController() == gone) {
        actor->setPreviousGravityController(replacement.get());
    }
    gone->below_ = nullptr;
    gone->previousBelow_ = nullptr;
}
