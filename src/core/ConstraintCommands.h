#pragma once
// Commands that put a constraint into, or take it out of, the current world's space.
#include <chipmunk/chipmunk.h>

#include "core/ChipmunkCommand.h"

// Puts the constraint into the current world's space (active YES) or takes it out (NO); adding what
// the space holds, or removing what it does not hold, is skipped. The constraint is not owned.
class ActivateConstraintCommand : public ChipmunkCommand {
public:
    static RefPtr<ActivateConstraintCommand> setActivated(cpConstraint* constraint, bool enabled);
    void execute() override;
    cpConstraint* targetConstraint() const { return targetConstraint_; }
    bool active() const { return active_; }

private:
    cpConstraint* targetConstraint_ = nullptr;
    bool active_ = false;
};

// Takes the constraint out of the current world's space if it is there, then frees it (unless setFree
// NO). The command owns the constraint from its making: once it has run it forgets the constraint, so
// a second execution does nothing. A command destroyed without running frees its constraint when
// `free` is set and the constraint is in no space.
class RemoveAndFreeConstraintCommand : public ChipmunkCommand {
public:
    static RefPtr<RemoveAndFreeConstraintCommand> remove(cpConstraint* constraint);
    explicit RemoveAndFreeConstraintCommand(cpConstraint* constraint) : constraint_(constraint) {}
    ~RemoveAndFreeConstraintCommand() override;
    void execute() override;
    bool free() const { return free_; }
    void setFree(bool f) { free_ = f; }
    cpConstraint* constraint() const { return constraint_; }

private:
    cpConstraint* constraint_ = nullptr;
    bool free_ = true;
};
