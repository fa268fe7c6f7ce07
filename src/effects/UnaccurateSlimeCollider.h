#pragma once
// A construct whose body sinks into slime areas and is dragged by them: it owns a slime contact
// handler for its own shapes and passes its contacts to it. Its gravity comes from its gravity
// controller, applied by the handler every tick (the world's own gravity force is off for it).
#include "effects/UnaccurateSlimeCollisionHandler.h"
#include "physics/SimpleConstruct.h"

class UnaccurateSlimeCollider : public SimpleConstruct {
public:
    // Subclasses call postInit at the end of their constructor, as for every construct.
    UnaccurateSlimeCollider(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite);

    // Makes the handler for the construct's shapes; a construct without a gravity controller gets the
    // default one, so that it falls outside slime.
    void postInit() override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool affectedByGravity() override { return false; }

    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SimpleConstruct::handleCollisionWith;
    void handleCollisionUpdateWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    void handleCollisionEndWith(cpShape* other) override;
    using SimpleConstruct::handleCollisionEndWith;

    virtual bool isBigCollider() { return false; }
    UnaccurateSlimeCollisionHandler* collisionHandler() const { return collisionHandler_.get(); }
    // Replaces the handler (a subclass's own kind of handler).
    void setCollisionHandler(RefPtr<UnaccurateSlimeCollisionHandler> h) { collisionHandler_ = std::move(h); }

private:
    RefPtr<UnaccurateSlimeCollisionHandler> collisionHandler_;
};
