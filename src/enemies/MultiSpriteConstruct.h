#pragma once
// One body part of an exploded bunny. Stand-in until the bunnies are built: a circle of collision type
// 812 with its kind, whether it is edible, its grab order, its current group and the tentacle holding
// it. An explosion with the eaten cause removes the part and tells its holder.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "creature/TentacleActionWrapper.h"
#include "enemies/PartGroup.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysConstructBase.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

class MultiSpriteConstruct : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 812;
    static constexpr int32_t kDeathByEaten = 11;

    MultiSpriteConstruct() : PhysConstructBase(kCollisionType) {}

    // A part of the kind ("PT_SKIN" 0, "PT_FLESH" 1, "PT_BONE" 2, "PT_ORGAN" 3) at the point.
    static RefPtr<MultiSpriteConstruct> initAt(cpVect pos, int32_t kind, bool edible, int32_t grabOrderNumber,
                                                const std::string& name, double radius = 3, double mass = 1) {
        auto p = makeRef<MultiSpriteConstruct>();
        cpBody* body = PhysicsBody::newBody(mass, cpMomentForCircle(mass, 0, radius, cpvzero));
        setBodyOwner(body, p.get());
        p->setBody(body);
        PhysicsBody::setPosition(body, pos);
        cpShape* s = PhysicsShape::newCircle(body, radius, cpvzero);
        cpShapeSetCollisionType(s, kCollisionType);
        setShapeOwner(s, p.get());
        p->addShape(s);
        p->setUniqueName(name);
        p->kind_ = kind;
        p->edible_ = edible;
        p->grabOrderNumber_ = grabOrderNumber;
        p->setAffectedByGravity(false);
        p->postInit();
        return p;
    }

    static int32_t enumForString(const std::string& s) {
        for (int32_t i = 0; i < 4; ++i)
            if (s == *nameForNdx(i)) return i;
        return -1;
    }
    static std::optional<std::string> nameForNdx(int32_t i) {
        static const char* const kNames[] = {"PT_SKIN", "PT_FLESH", "PT_BONE", "PT_ORGAN"};
        if (i < 0 || i > 3) return std::nullopt;
        return std::string(kNames[i]);
    }

    PartGroup* parentGroup() const { return parentGroup_.get(); }
    void setParentGroup(PartGroup* g) { parentGroup_ = g; }
    TentacleActionWrapper* grabber() const { return grabber_.get(); }
    void setGrabbingTentacle(TentacleActionWrapper* w) { grabber_ = w; }
    // Lower grab order first: negative when this part comes before the other.
    int grabOrder(const MultiSpriteConstruct* other) const {
        return grabOrderNumber_ < other->grabOrderNumber_ ? -1 : (grabOrderNumber_ > other->grabOrderNumber_ ? 1 : 0);
    }
    int32_t grabOrderNumber() const { return grabOrderNumber_; }
    int32_t kind() const { return kind_; }
    bool edible() const { return edible_; }
    int32_t explosionCount() const { return explosionCount_; }
    int32_t lastDeathCause() const { return lastDeathCause_; }

    // The part dies (the world removes it) and leaves its group; its holder lets go.
    void explodeAt(cpVect point, float strength, cpVect impulse, int32_t deathCause) {
        (void)point, (void)strength, (void)impulse;
        ++explosionCount_;
        lastDeathCause_ = deathCause;
        if (state() == 2) return;
        setState(2);
        RefPtr<MultiSpriteConstruct> keep(this);
        if (PartGroup* g = parentGroup_.get()) g->removePart(this);
        if (RefPtr<TentacleActionWrapper> holder{grabber_.get()}) holder->onGrabbedExploded();
    }
    // The part falls out of its holder's grip.
    void drop() {
        if (RefPtr<TentacleActionWrapper> holder{grabber_.get()}) holder->tossGrabbed();
    }

private:
    RefPtr<PartGroup> parentGroup_;
    WeakRef<TentacleActionWrapper> grabber_;
    int32_t kind_ = 0;
    bool edible_ = false;
    int32_t grabOrderNumber_ = 0;
    int32_t explosionCount_ = 0;
    int32_t lastDeathCause_ = -1;
};

inline bool PartGroup::containsEdibleParts() const {
    for (MultiSpriteConstruct* p : containedParts())
        if (p->edible()) return true;
    return false;
}
