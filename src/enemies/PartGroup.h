#pragma once
// A set of bunny body parts still joined to each other. Stand-in until the bunnies are built: the
// group's ID, its parts (not kept: the bunny keeps them) and the two questions the feast asks.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Ref.h"

class MultiSpriteConstruct;

class PartGroup : public Ref {
public:
    static RefPtr<PartGroup> initWithID(int32_t id) {
        auto g = makeRef<PartGroup>();
        g->ID_ = id;
        return g;
    }
    int32_t ID() const { return ID_; }
    // The group's parts that still exist, in the order they joined.
    std::vector<MultiSpriteConstruct*> containedParts() const {
        std::vector<MultiSpriteConstruct*> out;
        for (const auto& p : parts_)
            if (MultiSpriteConstruct* part = p.get()) out.push_back(part);
        return out;
    }
    void addPart(MultiSpriteConstruct* part) { parts_.emplace_back(part); }
    void removePart(MultiSpriteConstruct* part) {
        parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [&](const WeakRef<MultiSpriteConstruct>& p) {
                         return !p.get() || p.get() == part;
                     }),
                     parts_.end());
    }
    inline bool containsEdibleParts() const;
    // More than 4 parts, or any edible part.
    bool grabbableGroup() const { return containedParts().size() > 4 || containsEdibleParts(); }

private:
    int32_t ID_ = 0;
    std::vector<WeakRef<MultiSpriteConstruct>> parts_;
};
