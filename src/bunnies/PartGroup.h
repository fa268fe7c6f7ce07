#pragma once
// A set of an exploding bunny's body parts still joined to each other. Groups are replaced, never
// edited, when the bunny falls apart: the old group leaves the bunny's list and two new groups take its
// parts. Parts on static bodies never belong to a group.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"

class ExplodingBunny;
class MultiSpriteConstruct;

class PartGroup : public Ref {
public:
    // An empty group with a new ID.
    static RefPtr<PartGroup> initWithParent(ExplodingBunny* bunny);
    // A group of the part and every part reachable from it through connected parts.
    static RefPtr<PartGroup> initFrom(MultiSpriteConstruct* part, ExplodingBunny* bunny);

    // Appends the part (once) and makes this its group.
    void addPart(MultiSpriteConstruct* part);
    // Depth first over connected parts: each part not yet held (and not on a static body) joins and
    // takes this group as its group.
    void addPartsDepthFirstFrom(MultiSpriteConstruct* part);
    // The last joint between the two parts was cut and they no longer reach each other: two new groups,
    // one from each side, replace this one in the bunny's list.
    void onGroupBrokenFrom(MultiSpriteConstruct* a, MultiSpriteConstruct* b);

    // More than 4 parts, or any edible part.
    bool grabbableGroup() const;
    bool containsEdibleParts() const;
    // Every part is bone (also for an empty group).
    bool boneOnly() const;

    ExplodingBunny* parentBunny() const;
    // The group's parts that still exist, in the order they joined.
    std::vector<MultiSpriteConstruct*> containedParts() const;
    bool contains(const MultiSpriteConstruct* part) const;
    // "PG_<n>", n counted over the whole program from 1.
    const std::string& ID() const { return ID_; }
    // The number the next group will take.
    static long nextGroupNumber();

private:
    WeakRef<ExplodingBunny> parentBunny_;
    // Not kept: the bunny owns its parts.
    std::vector<WeakRef<MultiSpriteConstruct>> containedParts_;
    std::string ID_;
};
