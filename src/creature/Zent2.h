#pragma once
// The player creature, as far as the world, the surfaces it stands on and the level's areas use it: a
// construct of collision type 701 that applies its own gravity, can be hurt, tells the surfaces where
// it stands, and has a list of tentacles standing on or gripping something. The creature subsystem
// builds the full creature on this.
#include <vector>

#include "physics/PhysicsBody.h"
#include "creature/RagdollActor.h"
#include "creature/Tentacle4.h"
#include "framework/CCSprite.h"
#include "physics/PhysConstructBase.h"

class Zent2 : public PhysConstructBase, public RagdollActor {
public:
    static constexpr uint64_t kCollisionType = 701;

    Zent2() : PhysConstructBase(kCollisionType) {}
    // The creature standing at the point: a body of mass 1 there (the level loader makes it). The
    // creature subsystem gives it its shapes, tentacles and layers.
    static RefPtr<Zent2> initAt(cpVect pos) {
        auto zent = makeRef<Zent2>();
        cpBody* body = PhysicsBody::newBody(1, INFINITY);
        cpBodySetPosition(body, pos);
        cpBodySetUserData(body, zent.get());
        zent->setBody(body);
        zent->reachSprite_ = CCSprite::node();
        zent->postInit();
        return zent;
    }
    // The sprite that shows how far the tentacles reach.
    virtual CCSprite* reachSprite() { return reachSprite_.get(); }

    bool subjectToGrabity() override { return false; }
    // Small mode: spikes do not hurt the creature.
    virtual bool miniZentMode() { return false; }
    // The tentacles standing on or gripping a surface.
    virtual const std::vector<RefPtr<Tentacle4>>& connectedTentacles() { return connectedTentacles_; }
    // The edge under the body's centre now and in the last step (null when in the air).
    virtual Edge* centerEdge() { return nullptr; }
    virtual Edge* previousCenterEdge() { return nullptr; }
    // The point 30 below the body's centre along the surface normal.
    virtual cpVect groundPos() { return pos(); }
    // The follower the creature stands on jumped back on an open chain: the creature jumps off.
    virtual void onConnectedWarped() {}

    // ---- RagdollActor: the size and the construct's gravity controllers ----
    float approximateCubeRadius() override { return 9.0f; }
    GravityController* gravityController() override { return PhysConstructBase::gravityController(); }
    void setGravityController(GravityController* c) override { PhysConstructBase::setGravityController(c); }
    GravityController* previousGravityController() override { return PhysConstructBase::previousGravityController(); }
    void setPreviousGravityController(GravityController* c) override { PhysConstructBase::setPreviousGravityController(c); }

protected:
    std::vector<RefPtr<Tentacle4>> connectedTentacles_;

private:
    RefPtr<CCSprite> reachSprite_;
};
