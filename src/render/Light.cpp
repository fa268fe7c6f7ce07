/*
 * Creates two world objects: a light fixed at a point, and a fog cloud whose sprite follows a
 * physics body. The cloud's body is made first and registered with the cloud as its owner. Each
 * tick then copies the body's position onto the sprite.
 */
#include "render/Light.h"

#include "physics/CollisionHandler.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"
#include "render/AnimatedSprite.h"

RefPtr<Light> Light::initAt(cpVect position) {
    auto light = makeRef<Light>();
    light->position_ = position;
    light->postInit();
    return light;
}

RefPtr<FogCloud> FogCloud::initWithSprite(const std::string& file, unsigned bufferLayer, cpVect at) {
    auto sprite = CascadingSprite::spriteWithFile(file, bufferLayer);
    if (!sprite) {
        zlog::error("FogCloud: no sprite from \"{}\"", file);
        return nullptr;
    }
    auto cloud = makeRef<FogCloud>();
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetPosition(body, at);
    cloud->setBody(body);
    setBodyOwner(body, cloud.get());
    cloud->setSprite(sprite.get());
    cloud->addSprite(sprite.get());
    sprite->setPositionInPixels(CCPoint(at.x, at.y));
    cloud->postInit();
    return cloud;
}

void FogCloud::tick(float, GameRunner*, bool) {
    if (sprite_ && body_) {
        const cpVect p = cpBodyGetPosition(body_);
        // Because the sprite follows the body, moving the body moves the cloud on screen.
        sprite_->setPositionInPixels(CCPoint(p.x, p.y));
    }
}

CascadingSprite* FogCloud::sprite() const { return static_cast<CascadingSprite*>(sprite_.get()); }

void FogCloud::setSprite(CascadingSprite* sprite) { sprite_ = sprite; }
