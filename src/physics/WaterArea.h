#pragma once
// Water (collision type 38, never colliding physically): it hurts the creature's body on entry, makes
// a splash, halves the entering part's speed and swaps in a WaterGravityController that adds buoyancy
// by immersion depth and damps the velocity strongly. A part that leaves gets back the controller it
// should have (see AreaGravityController).
#include <utility>
#include <vector>

#include "physics/AreaGravityController.h"
#include "physics/SpikeArea.h"

class WaterArea;

// Gravity, buoyancy and strong damping for a part in water.
class WaterGravityController : public AreaGravityController {
public:
    static constexpr float kVelocityFactor = 0.35f;

    // A controller for a part of half size `shapeRadius` in the water (null: fully immersed).
    static RefPtr<WaterGravityController> waterGravityWithParent(WaterArea* parent, float shapeRadius);

    // Pulls down, pushes up by the buoyancy at the body's position, and multiplies the velocity by 0.35
    // (the angular velocity is left alone).
    void applyForces(cpBody* body) override;
    // Kept for the wind controller, which takes it over; the water's own forces do not use it.
    float damping() override { return damping_; }
    void setDamping(float damping) override { damping_ = damping; }

    WaterArea* parent() const { return parent_.get(); }
    float collidedShapeRadius() const { return collidedShapeRadius_; }

private:
    WeakRef<WaterArea> parent_;
    float collidedShapeRadius_ = 0;
    float damping_ = 0;
};

class WaterArea : public SpikeArea {
public:
    static constexpr float kSplashMomentum = 100;
    static constexpr float kFullSplashMomentum = 300;

    // Collision type 38, no sprite, marked as water, with its own sound source.
    WaterArea(cpBody* body, const std::vector<cpShape*>& shapes);

    // Finds the water surface once the area is in the world.
    void onBirthInWorld(GameRunner* world) override;

    // Distance of the point below the surface line (negative above it).
    float depthAt(cpVect p) const;
    // Buoyancy on a part of half size r at p: 4 x the immersed volume of a cube of side 2r.
    cpVect buoyanceAt(cpVect p, float r) const;
    // The buoyancy of full immersion.
    static cpVect buoyanceAtFullImmersion(cpVect p, float r);
    // Two splash particle systems at the point, scaled by the momentum (none for a slow entry).
    void splashAt(cpVect point, cpVect momentum);
    // A controller without water (full immersion).
    static RefPtr<WaterGravityController> waterGravityForShapeRadius(float r);

    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SpikeArea::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override;
    using SpikeArea::handleCollisionEndWith;

    bool canBeWalkedIn() override { return true; }
    bool canBeNinjaRopedIn() override { return false; }

    cpVect surfaceStart() const { return surfaceStart_; }
    cpVect surfaceEnd() const { return surfaceEnd_; }
    cpVect surfaceNormal() const { return surfaceNormal_; }
    // Finds the surface line: the two highest outline points (see the .cpp).
    void computeSurface();

private:
    cpVect surfaceStart_ = cpvzero;
    cpVect surfaceEnd_ = cpvzero;
    cpVect surfaceNormal_ = cpvzero;
    // The controllers installed for the parts inside, by the part's shape (latest last).
    std::vector<std::pair<cpShape*, RefPtr<WaterGravityController>>> inside_;
};
