/*
 * Finds the named shape holder once through the world's constructs by ID, then serves that
 * holder's shape list for as long as the weak reference still reaches it.
 */
#include "audio/SoundInclusionAreas.h"

#include "core/GameRunner.h"
#include "physics/SimpleConstruct.h"

SoundInclusionAreas::SoundInclusionAreas() = default;
SoundInclusionAreas::~SoundInclusionAreas() = default;

void SoundInclusionAreas::lookUp() {
    if (lookedUp_) return;
    // Set before the world and name checks, so a missing world or an empty name is never retried.
    lookedUp_ = true;
    GameRunner* world = GameRunner::instance();
    if (!world || name_.empty()) return;
    auto it = world->constructsByID().find(name_);
    if (it != world->constructsByID().end()) holder_ = dynamic_cast<ShapeHolder*>(it->second.get());
}

const std::vector<cpShape*>* SoundInclusionAreas::shapes() const {
    ShapeHolder* h = holder_.get();
    return h ? &h->shapeList() : nullptr;
}
