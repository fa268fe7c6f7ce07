#pragma once
// A bunny blown into parts that the creature can catch and eat. Stand-in until the bunnies are built:
// where it was when it burst, the calls the creature makes on it (caught, feast started, counted so
// callers can be checked), and its body parts joined by pin joints that break when pulled too hard.
// Each world step (as a tickable) it breaks the joints whose last impulse exceeded their threshold
// times the smaller of the feast organizer's factors for the two groups they join, and regroups the
// parts into the sets still joined to each other.
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "core/GameRunner.h"
#include "core/Tickable.h"
#include "creature/EatTentacleOrganizer.h"
#include "enemies/MultiSpriteConstruct.h"
#include "enemies/PartGroup.h"
#include "physics/PhysicsSpace.h"
#include "platform/Ref.h"

class ExplodingBunny : public Ref, public Tickable {
public:
    static RefPtr<ExplodingBunny> initAt(cpVect position) {
        auto b = makeRef<ExplodingBunny>();
        b->initialPosition_ = position;
        return b;
    }
    ~ExplodingBunny() override {
        for (Link& l : links_) freeJoint(l);
    }

    cpVect initialPosition() const { return initialPosition_; }
    virtual void onGrabbed() { ++grabbedCount_; }
    virtual void onFeastStarted() { ++feastStartedCount_; }
    int32_t grabbedCount() const { return grabbedCount_; }
    int32_t feastStartedCount() const { return feastStartedCount_; }

    // ---- parts ----
    // Adds a part in a group of its own.
    void addPart(MultiSpriteConstruct* part) {
        if (!part) return;
        parts_.emplace_back(part);
        regroup();
    }
    // Joins two parts with a pin joint that breaks above the impulse.
    void joinParts(MultiSpriteConstruct* a, MultiSpriteConstruct* b, double breakImpulse) {
        if (!a || !b || !a->body() || !b->body()) return;
        Link l;
        l.joint = cpPinJointNew(a->body(), b->body(), cpvzero, cpvzero);
        l.a = a;
        l.b = b;
        l.breakImpulse = breakImpulse;
        links_.push_back(l);
        regroup();
    }
    // Spawns the parts and adds the joints to the world's space.
    void spawnIn(GameRunner* world) {
        if (!world) return;
        for (const auto& p : parts_) world->spawnPhysConstruct(p.get());
        for (Link& l : links_)
            if (world->physicsSpace()) GameRunner::addConstraintLogging(world->physicsSpace(), l.joint);
    }
    const std::vector<RefPtr<MultiSpriteConstruct>>& parts() const { return parts_; }
    const std::vector<RefPtr<PartGroup>>& groups() const { return groups_; }
    size_t jointCount() const { return links_.size(); }

    // The grabbable body parts (alive, in a grabbable group) sorted by distance to the point, the
    // first count of them.
    std::vector<MultiSpriteConstruct*> nClosestBodyParts(int32_t count, cpVect point) const {
        std::vector<MultiSpriteConstruct*> out;
        for (const auto& p : parts_)
            if (p->state() != 2 && p->parentGroup() && p->parentGroup()->grabbableGroup()) out.push_back(p.get());
        std::stable_sort(out.begin(), out.end(), [&](MultiSpriteConstruct* x, MultiSpriteConstruct* y) {
            return cpvdistsq(x->pos(), point) < cpvdistsq(y->pos(), point);
        });
        if (count >= 0 && out.size() > size_t(count)) out.resize(size_t(count));
        return out;
    }

    // ---- Tickable ----
    void tick(float dt) override {
        (void)dt;
        EatTentacleOrganizer* eto = EatTentacleOrganizer::instance();
        bool broke = false;
        for (Link& l : links_) {
            if (!l.joint || !cpConstraintGetSpace(l.joint)) continue;
            double factor = 1;
            if (eto && l.a->parentGroup() && l.b->parentGroup())
                factor = std::min(eto->maxImpulseMultiplierForGroup(l.a->parentGroup()),
                                  eto->maxImpulseMultiplierForGroup(l.b->parentGroup()));
            if (cpConstraintGetImpulse(l.joint) > l.breakImpulse * factor) {
                freeJoint(l);
                broke = true;
            }
        }
        // Joints of dead parts go too.
        for (Link& l : links_)
            if (l.joint && (l.a->state() == 2 || l.b->state() == 2)) {
                freeJoint(l);
                broke = true;
            }
        if (broke) {
            links_.erase(std::remove_if(links_.begin(), links_.end(), [](const Link& l) { return !l.joint; }),
                         links_.end());
            regroup();
        }
    }
    void onRemoveInWorld(GameRunner* world) override {
        (void)world;
        for (Link& l : links_) freeJoint(l);
        links_.clear();
    }

private:
    struct Link {
        cpConstraint* joint = nullptr;
        MultiSpriteConstruct* a = nullptr;  // kept by parts_
        MultiSpriteConstruct* b = nullptr;
        double breakImpulse = 0;
    };
    static void freeJoint(Link& l) {
        if (!l.joint) return;
        GameRunner* world = GameRunner::instance();
        if (world && world->physicsSpace() && world->physicsSpace()->containsConstraint(l.joint))
            GameRunner::removeConstraintLogging(world->physicsSpace(), l.joint);
        if (!cpConstraintGetSpace(l.joint)) cpConstraintFree(l.joint);
        l.joint = nullptr;
    }
    // Each set of live parts still joined is one group. A set that is exactly an old group keeps that
    // group (so a group that was not torn stays the same object); any other set is a new group.
    void regroup() {
        std::vector<size_t> root(parts_.size());
        std::iota(root.begin(), root.end(), 0);
        auto find = [&](size_t i) {
            while (root[i] != i) i = root[i] = root[root[i]];
            return i;
        };
        auto index = [&](MultiSpriteConstruct* p) {
            for (size_t i = 0; i < parts_.size(); ++i)
                if (parts_[i].get() == p) return i;
            return size_t(0);
        };
        for (const Link& l : links_)
            if (l.joint) root[find(index(l.a))] = find(index(l.b));
        std::vector<size_t> order;
        std::map<size_t, std::vector<MultiSpriteConstruct*>> sets;
        for (size_t i = 0; i < parts_.size(); ++i) {
            if (parts_[i]->state() == 2) continue;
            const size_t r = find(i);
            if (!sets.count(r)) order.push_back(r);
            sets[r].push_back(parts_[i].get());
        }
        std::vector<RefPtr<PartGroup>> groups;
        for (size_t r : order) {
            const std::vector<MultiSpriteConstruct*>& set = sets[r];
            PartGroup* old = set.front()->parentGroup();
            bool same = old && old->containedParts().size() == set.size();
            for (MultiSpriteConstruct* p : set) same = same && p->parentGroup() == old;
            for (const auto& g : groups) same = same && g.get() != old;
            RefPtr<PartGroup> g = same ? RefPtr<PartGroup>(old) : PartGroup::initWithID(nextGroupID_++);
            if (!same)
                for (MultiSpriteConstruct* p : set) g->addPart(p);
            for (MultiSpriteConstruct* p : set) p->setParentGroup(g.get());
            groups.push_back(g);
        }
        groups_ = std::move(groups);
    }

    cpVect initialPosition_ = cpvzero;
    int32_t grabbedCount_ = 0;
    int32_t feastStartedCount_ = 0;
    std::vector<RefPtr<MultiSpriteConstruct>> parts_;
    std::vector<Link> links_;
    std::vector<RefPtr<PartGroup>> groups_;
    int32_t nextGroupID_ = 1;
};
