/*
 * Two commands that act on the space of whatever world is current when they execute, not when they
 * are made. The activate command adds or removes a constraint it does not own. The remove command
 * takes out a constraint it owns and frees it, and its destructor frees it if the command never
 * ran.
 */
#include "core/ConstraintCommands.h"

#include "core/GameRunner.h"
#include "physics/PhysicsSpace.h"

namespace {
PhysicsSpace* currentSpace() {
    GameRunner* world = GameRunner::instance();
    // Null without a world, which makes every execute a no-op.
    return world ? world->physicsSpace() : nullptr;
}
}  // namespace

RefPtr<ActivateConstraintCommand> ActivateConstraintCommand::setActivated(cpConstraint* constraint, bool enabled) {
    auto c = makeRef<ActivateConstraintCommand>();
    c->targetConstraint_ = constraint;
    c->active_ = enabled;
    return c;
}

void ActivateConstraintCommand::execute() {
    PhysicsSpace* space = currentSpace();
    if (!space || !targetConstraint_) return;
    // Checking membership first keeps a double add or a removal of an absent constraint from
    // reaching the space.
    bool held = space->containsConstraint(targetConstraint_);
    if (active_ && !held)
        GameRunner::addConstraintLogging(space, targetConstraint_);
    else if (!active_ && held)
        GameRunner::removeConstraintLogging(space, targetConstraint_);
}

RefPtr<RemoveAndFreeConstraintCommand> RemoveAndFreeConstraintCommand::remove(cpConstraint* constraint) {
    return makeRef<RemoveAndFreeConstraintCommand>(constraint);
}

RemoveAndFreeConstraintCommand::~RemoveAndFreeConstraintCommand() {
    // Run only while the constraint is still owned, which means execute never finished with it.
    if (constraint_ && free_ && !cpConstraintGetSpace(constraint_)) cpConstraintFree(constraint_);
}

void RemoveAndFreeConstraintCommand::execute() {
    if (!constraint_) return;
    PhysicsSpace* space = currentSpace();
    if (space && space->containsConstraint(constraint_)) GameRunner::removeConstraintLogging(space, constraint_);
    if (free_) {
        if (cpConstraintGetSpace(constraint_)) {
            // Still held by a space that is not the current world's: freeing it would leave that
            // space with a dangling constraint.
            return;
        }
        cpConstraintFree(constraint_);
    }
    // Skipped on the early return above, so the constraint stays owned and can be freed later.
    constraint_ = nullptr;
}
