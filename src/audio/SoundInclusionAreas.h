#pragma once
// The inclusion areas of a positional sound source: the shapes of the level's shape holder whose ID the
// source's level record names. The holder is looked up once, on the source's first tick (the world
// holds every construct by then); without a name or a holder the source has no areas and sounds
// everywhere.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "platform/Ref.h"

class ShapeHolder;

class SoundInclusionAreas {
public:
    SoundInclusionAreas();
    ~SoundInclusionAreas();

    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    // Looks the holder up on the first call; later calls do nothing.
    void lookUp();
    bool lookedUp() const { return lookedUp_; }
    // The holder's shapes, or null when there are none.
    const std::vector<cpShape*>* shapes() const;

private:
    std::string name_;
    bool lookedUp_ = false;
    WeakRef<ShapeHolder> holder_;
};
