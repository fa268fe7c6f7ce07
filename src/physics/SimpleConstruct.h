#pragma once
// The construct of one body, its shapes and one sprite that follows the body, and three small kinds.
// A simple construct makes itself the owner of its body and of every shape (so that collision dispatch
// and queries get from a shape to it) and gives every shape its collision type.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "physics/PhysConstructBase.h"

// Subclasses that extend postInit call it at the end of their own constructor (a constructor cannot
// reach an override).

class SimpleConstruct : public PhysConstructBase {
public:
    // A body is required; shapes and sprite may be empty / null. Takes ownership of body and shapes.
    SimpleConstruct(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);
    // A new body of mass 1 and moment 1 with one circle of the radius centred on it (not in any space).
    SimpleConstruct(uint64_t collisionType, float bodyRadius);

    // Layer mask / group of the shapes the construct has now (shapes added later keep their own).
    void setCollisionLayers(uint32_t layers);
    void setCollisionGroup(uint64_t group);
    // Moves the sprite with the body when the construct moved this step or is always active.
    void onTick(float dt, bool hasMoved) override;

    CCNode* sprite() const { return sprite_; }
    void setSprite(CCNode* sprite) { sprite_ = sprite; }

protected:
    struct BodyAndShape {
        cpBody* body;
        cpShape* shape;
    };
    static BodyAndShape circleBody(float radius);
    SimpleConstruct(uint64_t collisionType, BodyAndShape bodyAndShape)
        : SimpleConstruct(collisionType, bodyAndShape.body, {bodyAndShape.shape}, nullptr) {}

    // Ticks the sprite with the construct (a body-following sprite places itself on it).
    void tickSprite(float dt);
    // Makes the construct the owner of the shape and gives it the construct's collision type.
    void adoptShape(cpShape* shape);

private:
    CCNode* sprite_ = nullptr;  // held by sprites()
};

// Shapes that belong to a construct but are never added to the space (sound-inclusion areas): they are
// placed once where the body stands at birth and answer point tests.
class ShapeHolder : public SimpleConstruct {
public:
    ShapeHolder(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes);
    ~ShapeHolder() override;

    void onBirthInWorld(GameRunner* world) override;
    void tick(float, GameRunner*, bool) override {}
    const std::vector<cpShape*>& shapeList() const { return shapeList_; }

private:
    std::vector<cpShape*> shapeList_;
};

// A construct made of parts: it answers the parts' shapes, constraints and sprites and passes reset,
// tick, death and removal to them.
class CompositeConstruct : public PhysConstructBase {
public:
    explicit CompositeConstruct(uint64_t collisionType);

    void addPart(PhysConstruct* part);
    const std::vector<RefPtr<PhysConstruct>>& constructParts() const { return parts_; }
    const std::vector<cpShape*>& shapes() override;
    const std::vector<cpConstraint*>& constraints() override;
    std::vector<RefPtr<CCNode>> partSprites() const;
    std::vector<cpBody*> bodies() const;

    void reset() override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;

private:
    std::vector<RefPtr<PhysConstruct>> parts_;
    std::vector<cpShape*> partShapes_;
    std::vector<cpConstraint*> partConstraints_;
};

// A construct that only carries surface outlines: no gravity, at the origin, unturned.
class OutlineConstruct : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 808;
    OutlineConstruct() : PhysConstructBase(kCollisionType) {}
    bool affectedByGravity() override { return false; }
    cpVect pos() override { return cpvzero; }
    cpVect rot() override { return cpv(1, 0); }
};
