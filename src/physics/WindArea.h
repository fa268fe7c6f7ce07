#pragma once
// Wind (collision type 73, never colliding physically): a part inside gets a WindGravityController
// that pushes it along the wind direction, which turns with the area's body. A part that leaves gets
// back the controller it should have (see AreaGravityController).
#include <utility>
#include <vector>

#include "physics/AreaGravityController.h"
#include "physics/SpikeArea.h"

class WindArea;

// Gravity plus the push of the wind, scaled by the part's size; then the damping (below 0: none).
class WindGravityController : public AreaGravityController {
public:
    static RefPtr<WindGravityController> gravityControllerWithParent(WindArea* parent, float damping);

    void applyForces(cpBody* body) override;
    float damping() override { return damping_; }
    void setDamping(float damping) override { damping_ = damping; }
    WindArea* parent() const { return parent_.get(); }

private:
    WeakRef<WindArea> parent_;
    float damping_ = -1;
};

class WindArea : public SpikeArea {
public:
    static constexpr uint64_t kCollisionType = 73;
    // Push per unit of mass and of the part's size, for a wind direction of length 1.
    static constexpr double kWindStrength = 60;

    // Collision type 73, no sprite, with its own wind controller (damping 1).
    WindArea(cpBody* body, const std::vector<cpShape*>& shapes);
    ~WindArea() override;

    // The unit vector from the first to the last point of the wind's path; none for a path of zero
    // length (logged), which gives no wind.
    static cpVect windDirectionFrom(cpVect first, cpVect last);

    // Starts the wind particles once the area is in the world.
    void onBirthInWorld(GameRunner* world) override;
    // The wind direction turned by the angle of the area's body, and that times 60.
    cpVect calcCurrentWindDir();
    cpVect calcCurrentWind() { return cpvmult(calcCurrentWindDir(), kWindStrength); }

    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using SpikeArea::handleCollisionWith;
    void handleCollisionEndWith(cpShape* other) override;
    using SpikeArea::handleCollisionEndWith;

    cpVect windDir() const { return windDir_; }
    // A direction that is not a finite vector is logged and gives no wind.
    void setWindDir(cpVect dir);
    void setInitialWindDirection(cpVect dir) { setWindDir(dir); }
    float width() const { return width_; }
    void setWidth(float w) { width_ = w; }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h; }
    WindGravityController* windGravityController() const { return ownController_.get(); }

private:
    cpVect windDir_ = cpvzero;
    float width_ = 0;
    float height_ = 0;
    RefPtr<WindGravityController> ownController_;
    // The controllers installed for the parts inside, by the part's shape (latest last).
    std::vector<std::pair<cpShape*, RefPtr<WindGravityController>>> inside_;
};
