#pragma once
// A light standing at a point: a construct (collision type 31) without body or shapes that answers
// as a light source of scale 40 lighting and fogging, casting no shadow.
#include "physics/PhysConstructBase.h"
#include "render/LightSource.h"

class Light : public PhysConstructBase, public LightSource {
public:
    static constexpr uint64_t kCollisionType = 31;
    static RefPtr<Light> initAt(cpVect position);
    Light() : PhysConstructBase(kCollisionType) {}

    void tick(float, GameRunner*, bool) override {}
    bool affectedByGravity() override { return false; }
    cpVect position() const { return position_; }
    void setPosition(cpVect p) { position_ = p; }

    // No light-ball texture ships with the game: none (0).
    GLuint lightTexture() override { return 0; }
    float scale() override { return 40; }
    float scaleX() override { return scale(); }
    float scaleY() override { return scale(); }
    cpVect pos() override { return position_; }
    float rotation() override { return 0; }
    cpShape* shadowQueryShape() override { return nullptr; }
    bool castShadow() override { return false; }
    bool affectFog() override { return true; }
    bool castLight() override { return true; }
    bool drawsLightPassSelf() override { return false; }
    SimpleRenderData* lighShapeRenderData() override { return nullptr; }

private:
    cpVect position_ = cpvzero;
};

// A fog cloud: a light body (mass 1) carrying a cascading sprite that follows it.
class CascadingSprite;

class FogCloud : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 804;
    // Null (logged) when the image cannot be loaded.
    static RefPtr<FogCloud> initWithSprite(const std::string& file, unsigned bufferLayer, cpVect at);
    FogCloud() : PhysConstructBase(kCollisionType) {}

    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool affectedByGravity() override { return false; }
    CascadingSprite* sprite() const;
    void setSprite(CascadingSprite* sprite);

private:
    RefPtr<CCNode> sprite_;
};
