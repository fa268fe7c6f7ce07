/*
 * Builds and keeps groups of a bunny's parts that are still joined. A depth-first walk over each
 * part's connected parts fills a group, and every part it takes is pointed back at that group
 * through setParentGroup. When a split is reported, two fresh groups are walked from the two cut
 * parts and swapped into the bunny's list in place of this one. The queries read only parts that
 * still exist.
 */
#include "bunnies/PartGroup.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>

#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"

namespace {
// Shared by every group of the program: IDs stay unique across bunnies and levels.
long gGroupCounter = 1;
}  // namespace

long PartGroup::nextGroupNumber() { return gGroupCounter; }

RefPtr<PartGroup> PartGroup::initWithParent(ExplodingBunny* bunny) {
    auto g = makeRef<PartGroup>();
    g->parentBunny_ = bunny;
    // Post-increment: the first group is "PG_1" and leaves the counter at 2, which nextGroupNumber
    // then reports.
    g->ID_ = "PG_" + std::to_string(gGroupCounter++);
    return g;
}

RefPtr<PartGroup> PartGroup::initFrom(MultiSpriteConstruct* part, ExplodingBunny* bunny) {
    RefPtr<PartGroup> g = initWithParent(bunny);
    g->addPartsDepthFirstFrom(part);
    return g;
}

bool PartGroup::contains(const MultiSpriteConstruct* part) const {
    for (const auto& p : containedParts_)
        if (p.get() == part) return true;
    return false;
}

void PartGroup::addPartsDepthFirstFrom(MultiSpriteConstruct* part) {
    if (!part || !part->body() || cpBodyGetType(part->body()) == CP_BODY_TYPE_STATIC) return;
    // An explicit stack keeps long chains of parts off the call stack; the order is that of the
    // recursive walk (each part's connected parts in their order).
    std::vector<MultiSpriteConstruct*> stack{part};
    while (!stack.empty()) {
        MultiSpriteConstruct* p = stack.back();
        stack.pop_back();
        // A part can be pushed by two neighbours before it is popped, so membership is checked
        // again here.
        if (contains(p) || !p->body() || cpBodyGetType(p->body()) == CP_BODY_TYPE_STATIC) continue;
        containedParts_.emplace_back(p);
        p->setParentGroup(this);
        const auto& next = p->connectedParts();
        // Pushed in reverse so the first connected part is popped first: for connected parts [A,
        // B], A and everything it reaches join before B.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (!contains(it->get())) stack.push_back(it->get());
    }
}

void PartGroup::onGroupBrokenFrom(MultiSpriteConstruct* a, MultiSpriteConstruct* b) {
    ExplodingBunny* bunny = parentBunny_.get();
    // Holds this group alive through its own removal from the bunny's list below.
    RefPtr<PartGroup> keep(this);
    RefPtr<PartGroup> ga = initFrom(a, bunny);
    RefPtr<PartGroup> gb = initFrom(b, bunny);
    // Without a bunny the parts already point at the new groups, but no list records them.
    if (!bunny) return;
    bunny->addPartGroup(ga.get());
    bunny->addPartGroup(gb.get());
    bunny->removePartGroup(this);
}

std::vector<MultiSpriteConstruct*> PartGroup::containedParts() const {
    std::vector<MultiSpriteConstruct*> out;
    out.reserve(containedParts_.size());
    for (const auto& p : containedParts_)
        if (MultiSpriteConstruct* part = p.get()) out.push_back(part);
    return out;
}

bool PartGroup::containsEdibleParts() const {
    for (MultiSpriteConstruct* p : containedParts())
        if (p->isEdible()) return true;
    return false;
}

// Example: five bone parts make a grabbable group, four bone parts do not.
bool PartGroup::grabbableGroup() const { return containedParts().size() > 4 || containsEdibleParts(); }

bool PartGroup::boneOnly() const {
    for (MultiSpriteConstruct* p : containedParts())
        if (p->particleType() != MultiSpriteConstruct::kBone) return false;
    return true;
}

ExplodingBunny* PartGroup::parentBunny() const { return parentBunny_.get(); }

void PartGroup::addPart(MultiSpriteConstruct* part) {
    if (!part || contains(part)) return;
    containedParts_.emplace_back(part);
    part->setParentGroup(this);
}
