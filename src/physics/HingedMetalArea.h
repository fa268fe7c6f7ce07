#pragma once
// A metal platform that turns or moves under the creature. A plain hinge (type 0) pins it to the world
// at its position so that it swings under the creature's weight; the other kinds make it the motor of
// a moving surface: a gear of a chain (1), a point travelling with a chain through a chain-following
// path (2), or a rail wheel (3). The platform passes the creature's landing, weight, walking, jumping
// and rope pulls on to that surface as impulses, and tells the creature which way the surface moves.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "physics/MetalArea.h"

class Chain2;
class ChainFollowerPath;
class CurveChainPathPart;
class FreeSurface;
class RailedObject;
class Tentacle4;

class HingedMetalArea : public MetalArea {
public:
    enum HingeType : int32_t { kPlainHinge = 0, kChainGear = 1, kChainFollower = 2, kRailWheel = 3 };
    static constexpr float kWeightForce = 300;

    // With a chain: a gear of it when a gear id is given, else a follower of it; a rail wheel given as
    // well replaces the chain as the driven surface. Without a chain: the rail wheel's motor, or a plain
    // hinge pinned at the body's position to the world's static body (the current world's space).
    HingedMetalArea(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite, Chain2* motorOfChain,
                    const std::string& gearID, RailedObject* railFollower);
    ~HingedMetalArea() override;

    void onBirthInWorld(GameRunner* world) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;

    // The driven surface's answer to the impulse J at A ((0, 0) for a plain hinge).
    cpVect applyChainImpulse(cpVect J, cpVect A, bool multByRadius, float maxDV);
    // Unit direction of the driven surface at A.
    cpVect chainDirAtPos(cpVect A);

    // ---- creature ----
    void onZentConnectedAt(Zent2* zent, cpVect point, cpVect crashV) override;
    cpVect onZentDisconnectedAt(Zent2* zent, cpVect point, cpVect jumpV) override;
    void onZent(Zent2* zent, cpVect walkV) override;
    void onRope(Zent2* zent, Tentacle4* tentacle) override;
    void onRopeDisconnected(Zent2* zent, Tentacle4* tentacle) override;
    float pathAngularVelocity() override { return angularVelocity(); }
    FreeSurface* connectedChain() override { return parentChain(); }
    // At the tentacle's tip.
    cpVect chainDirAt(cpVect tipPosition) override { return chainDirAtPos(tipPosition); }
    float chainMomentMultiplierAt(cpVect tipPosition) override;

    // ---- fields ----
    int32_t hingeType() const { return hingeType_; }
    FreeSurface* parentChain() const;
    CurveChainPathPart* gear() const { return gear_.get(); }
    ChainFollowerPath* chainPath() const { return chainPath_.get(); }
    cpConstraint* hinge() const { return hinge_; }
    float chainGravity() const { return chainGravity_; }
    void setChainGravity(float g) { chainGravity_ = g; }
    bool zentConnected() const { return zentConnected_; }
    bool ropeConnected() const { return ropeConnected_; }
    Tentacle4* ropeTentacle() const { return ropeTentacle_.get(); }

private:
    void applyToBody(cpVect J, cpVect A);

    int32_t hingeType_ = kPlainHinge;
    WeakRef<PhysConstructBase> parentChain_;
    RefPtr<CurveChainPathPart> gear_;
    RefPtr<ChainFollowerPath> chainPath_;
    cpConstraint* hinge_ = nullptr;
    float chainGravity_ = 0;
    bool zentConnected_ = false;
    bool ropeConnected_ = false;
    RefPtr<Tentacle4> ropeTentacle_;
    bool missingPathLogged_ = false;
    bool plainLandingLogged_ = false;
};
