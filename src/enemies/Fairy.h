#pragma once
// A small glowing fairy (radius 7.5, group 905). A staying fairy hovers around where it was made: a
// soft spring pulls it back there while it pushes itself along a slowly wandering direction, and it
// leaves metal contacts to the physics. A fairy that does not stay drifts down at 40 points a second
// and dies on metal like any flying enemy. It is also a light for the light pass.
#include <GLES2/gl2.h>

#include "enemies/FlyingEnemyBase.h"
#include "render/LightSource.h"

class Fairy : public FlyingEnemyBase, public LightSource {
public:
    static constexpr int32_t kSubType = 31;
    static constexpr float kRadius = 7.5f;
    static constexpr float kSpeedLimit = 50;

    static RefPtr<Fairy> initAt(cpVect at, bool stayAtPosition);

    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return true; }
    bool affectedByGravity() override { return false; }
    void updateVelocity(float dt) override;
    using FlyingEnemyBase::updateVelocity;
    bool onCollidedWithGround(cpShape* metal, cpVect at, cpVect normal, float depth) override;
    cpVect pos() override { return FlyingEnemyBase::pos(); }
    // Its picture joins the world's enemies layer.
    void onBirthInWorld(GameRunner* world) override;

    // ---- light ----
    // No light-ball texture is kept by the texture store: the fairy answers none.
    GLuint lightTexture() override { return 0; }
    float scale() override { return 40; }
    float scaleX() override { return scale(); }
    float scaleY() override { return scale(); }
    float rotation() override;
    cpShape* shadowQueryShape() override { return nullptr; }
    bool castShadow() override { return false; }
    bool affectFog() override { return true; }
    bool castLight() override { return true; }
    bool drawsLightPassSelf() override { return false; }
    SimpleRenderData* lighShapeRenderData() override { return nullptr; }

    cpVect acceleration() const { return acceleration_; }
    void setAcceleration(cpVect a) { acceleration_ = a; }
    cpVect startPosition() const { return startPosition_; }
    void setStartPosition(cpVect p) { startPosition_ = p; }
    bool stay() const { return stay_; }
    void setStay(bool s) { stay_ = s; }

protected:
    // The fairy's circle, picture, start position and stay mode (and, staying, its spring and push).
    void initFairy(cpVect at, bool stayAtPosition);

private:
    cpVect acceleration_ = cpvzero;
    cpVect startPosition_ = cpvzero;
    bool stay_ = false;
};

// A fairy that falls under gravity and every second gets a push of 100 to the right, at most 50 fast.
// It does not stay: no spring holds it to where it was made.
class FloatJumpingFairy : public Fairy {
public:
    static RefPtr<FloatJumpingFairy> initAt(cpVect at);

    bool affectedByGravity() override { return true; }
    void updateVelocity(float dt) override;
    using Fairy::updateVelocity;

    float jumpTimer() const { return jumpTimer_; }
    void setJumpTimer(float t) { jumpTimer_ = t; }

private:
    float jumpTimer_ = 1;
};
