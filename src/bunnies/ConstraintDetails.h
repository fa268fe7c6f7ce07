#pragma once
// What every constraint of an exploding bunny carries in its user-data slot: the impulse it stands
// (before the bunny's scaling), the ID of its template record and the ID of a constraint to cut along
// with it (empty for none).
#include <chipmunk/chipmunk.h>

#include <string>

#include "platform/Ref.h"

class ConstraintDetails : public Ref {
public:
    static RefPtr<ConstraintDetails> initWithMaxImpule(float maxImpulse, std::string identifier, std::string cutWith) {
        auto d = makeRef<ConstraintDetails>();
        d->maxImpulse_ = maxImpulse;
        d->ID_ = std::move(identifier);
        d->cutWith_ = std::move(cutWith);
        return d;
    }
    // The details in the constraint's user-data slot (the bunny puts them there; null otherwise).
    static ConstraintDetails* of(cpConstraint* c) {
        return c ? static_cast<ConstraintDetails*>(cpConstraintGetUserData(c)) : nullptr;
    }

    float maxImpulse() const { return maxImpulse_; }
    const std::string& ID() const { return ID_; }
    const std::string& cutWith() const { return cutWith_; }

private:
    float maxImpulse_ = 0;
    std::string ID_;
    std::string cutWith_;
};
