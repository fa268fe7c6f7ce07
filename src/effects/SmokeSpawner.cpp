#include "effects/SmokeSpawner.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "core/VectorWrapper.h"
#include "framework/CCSpriteFrameCache.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"
#include "render/BodyFollowingSprite.h"
#include "render/ParallaxBatchNode.h"

// ---------------------------------------------------------------- SmokeSpawner

SmokeSpawner::SmokeSpawner(const PlistValue& config, MovePath* path) : PhysConstructBase(kCollisionType), config_(config) {
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetUserData(body, this);
    setBody(body);
    if (path) setPath(path);
    setAffectedByGravity(false);
    spawnTimer_ = valueWithMean(spawnTime(), spawnTimeVariance());
    postInit();
}

float SmokeSpawner::valueWithMean(float mean, float variance) {
    return mean + (GameRunner::unsafeRandom() - 0.5f) * 2.0f * variance;
}

float SmokeSpawner::setting(const char* key) const {
    if (!config_.isDict()) return 0;
    return LevelValues::floatValue(config_.find(key));
}

void SmokeSpawner::warnDelay(float delay) {
    if (delayWarned_) return;
    delayWarned_ = true;
    zlog::warn("smoke spawner \"{}\": delay between clouds {} is too short; {} s is used", uniqueName(), delay,
               kMinCloudDelay);
}

float SmokeSpawner::nextDelay() {
    const float delay = valueWithMean(spawnTime(), spawnTimeVariance());
    if (!(delay >= kMinCloudDelay) && spawnTime() < kMinCloudDelay) warnDelay(spawnTime());
    // A spread wider than the mean may draw a delay at or below 0 now and then; the timer never
    // releases more than one cloud per step, but keep the gap sensible all the same.
    return std::isfinite(delay) ? std::max(delay, kMinCloudDelay) : kMinCloudDelay;
}

std::vector<cpVect> SmokeSpawner::pathPoints() const {
    std::vector<cpVect> points;
    if (MovePath* p = path())
        for (const auto& w : p->wayPoints())
            if (w) points.push_back(w->v());
    return points;
}

float SmokeSpawner::pathLength() const {
    const std::vector<cpVect> points = pathPoints();
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i) length += cpvdist(points[i - 1], points[i]);
    return static_cast<float>(length);
}

SmokeSpawner::CloudValues SmokeSpawner::drawCloudValues() const {
    CloudValues c;
    c.speed = std::max(1.0f, valueWithMean(pathSpeed(), pathSpeedVariance()));
    c.rotSpeed = valueWithMean(rotSpeed(), rotSpeedVariance());
    const float a = std::clamp(valueWithMean(alpha(), alphaVariance()), 0.0f, 1.0f);
    c.opacity = static_cast<int>(a * 255.0f);
    return c;
}

void SmokeSpawner::onBirthInWorld(GameRunner*) {
    if (MovePath* p = path()) {
        p->setSpeed(std::max(0.0f, pathSpeed()));
        p->setAngularV(angularVelocity());
    }
    const float travelTime = pathLength() / pathSpeed();
    // A path without length, a speed of 0 (an endless travel time) or a bad setting: no pre-fill.
    if (!(travelTime > 0) || !std::isfinite(travelTime)) return;
    float spacing = spawnTime();
    if (!(spacing >= kMinCloudDelay)) {
        warnDelay(spacing);
        spacing = kMinCloudDelay;
    }
    int made = 0;
    for (float headStart = 0; headStart < travelTime; headStart += spacing) {
        if (made == kMaxPrefillClouds) {
            zlog::warn("smoke spawner \"{}\": the path takes {} s to travel; only the first {} clouds are placed",
                       uniqueName(), travelTime, kMaxPrefillClouds);
            break;
        }
        spawn(headStart);
        ++made;
    }
}

void SmokeSpawner::tick(float dt, GameRunner*, bool) {
    spawnTimer_ -= dt;
    if (spawnTimer_ < 0) {
        spawnTimer_ = nextDelay();
        spawn(0);
    }
}

void SmokeSpawner::spawn(float headStart) {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    const std::vector<cpVect> points = pathPoints();
    if (points.empty()) return;
    const CloudValues c = drawCloudValues();
    RefPtr<MovePath> cloudPath = MovePath::initWithPoints(MovePath::wrapPoints(points), c.speed, false);
    cloudPath->setAngularV(c.rotSpeed);
    cloudPath->nextPos(headStart);
    RefPtr<SmokeCloud> cloud = SmokeCloud::initAtZNdx(zIndex(), cloudPath.get(), scale());
    if (BodyFollowingSprite* s = cloud->sprite()) s->setOpacity(static_cast<uint8_t>(c.opacity & 0xFF));
    world->spawnPhysConstruct(cloud.get());
}

// ---------------------------------------------------------------- BatchSmokeSpawner

RefPtr<BatchSmokeSpawner> BatchSmokeSpawner::preset(const char* delay, const char* z, MovePath* path) {
    PlistValue c = PlistValue::dict();
    c.set("delayBetweenClouds", PlistValue(std::string(delay)));
    c.set("delayVariance", PlistValue(std::string("1")));
    c.set("speed", PlistValue(std::string("6")));
    c.set("speedVariance", PlistValue(std::string("1")));
    c.set("rotSpeed", PlistValue(std::string("0")));
    c.set("rotSpeedVariance", PlistValue(std::string(".1")));
    c.set("alpha", PlistValue(std::string("1")));
    c.set("alphaVariance", PlistValue(std::string("0")));
    c.set("scale", PlistValue(std::string("3")));
    c.set("z", PlistValue(std::string(z)));
    return makeRef<BatchSmokeSpawner>(c, path);
}

void BatchSmokeSpawner::spawn(float headStart) {
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    const std::vector<cpVect> points = pathPoints();
    if (points.empty()) return;
    const CloudValues c = drawCloudValues();
    const float lifetime = pathLength() / c.speed;
    const cpVect first = points.front();
    const cpVect span = cpvsub(points.back(), first);
    const double spanLength = cpvlength(span);
    // A path that ends where it starts gives no direction: such a cloud stands still.
    const cpVect direction = spanLength > 0 ? cpvmult(span, 1.0 / spanLength) : cpvzero;
    const cpVect velocity = cpvmult(direction, c.speed);
    const float startRot = GameRunner::unsafeRandomWithMean(0, 180);
    const cpVect start = cpvadd(first, cpvmult(velocity, headStart));
    world->addTickable(SmokeCloud2::initAtZ(zIndex(), velocity, c.rotSpeed, scale(), c.opacity, lifetime, start, startRot));
}

// ---------------------------------------------------------------- SmokeCloud2

const char* SmokeCloud2::layerNameForZ(float z) {
    if (z <= -9000) return "smoke9000";
    if (z <= -6000) return "smoke6000";
    return "smoke60";
}

RefPtr<SmokeCloud2> SmokeCloud2::initAtZ(float z, cpVect velocity, float rotSpeed, float scale, int opacity,
                                         float timeToLive, cpVect startPos, float startRot) {
    auto cloud = makeRef<SmokeCloud2>();
    cloud->v_ = velocity;
    cloud->angularV_ = rotSpeed * 180.0f / static_cast<float>(M_PI);
    cloud->timeToLive_ = timeToLive;
    cloud->pos_ = startPos;
    cloud->rot_ = startRot;
    cloud->opacity_ = opacity & 0xFF;
    cloud->scale_ = scale;
    const std::string layerName = layerNameForZ(z);
    ParallaxBatchNodeProtocol* layer = ParallaxBatchNode::patchNodeWithName(layerName);
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(layerName + ".png");
    if (!frame) return cloud;
    RefPtr<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(frame);
    if (!sprite) return cloud;
    sprite->setScale(scale);
    sprite->setPositionInPixels(CCPoint(startPos.x, startPos.y));
    sprite->setRotation(startRot);
    sprite->setOpacity(static_cast<uint8_t>(opacity & 0xFF));
    if (layer)
        if (CCNode* node = layer->layerNode()) node->addChild(sprite.get(), static_cast<int>(z));
    cloud->sprite_ = sprite;
    return cloud;
}

const std::string& SmokeCloud2::uniqueName() const {
    static const std::string name = "SMOKE_CLOUD";
    return name;
}

void SmokeCloud2::tick(float t) {
    timeToLive_ -= t;
    pos_ = cpvadd(pos_, cpvmult(v_, t));
    rot_ += angularV_ * t;
    if (sprite_) {
        const CCPoint p = sprite_->positionInPixels();
        sprite_->setPositionInPixels(CCPoint(p.x + v_.x * t, p.y + v_.y * t));
        sprite_->setRotation(sprite_->rotation() + angularV_ * t);
    }
}

void SmokeCloud2::onRemoveInWorld(GameRunner*) {
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- SmokeCloud

SmokeCloud::SmokeCloud(float z, MovePath* path, float scale) : PhysConstructBase(kCollisionType) {
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetUserData(body, this);
    if (path) {
        const cpVect p = path->currentPos();
        cpBodySetPosition(body, p);
        cpBodySetAngle(body, path->currentAngle());
    }
    setBody(body);
    setAffectedByGravity(false);
    const int depth = static_cast<int>(z * 100);
    if (RefPtr<BodyFollowingSprite> s = BodyFollowingSprite::spriteWithSpriteFrameName("fog128x128l_uusin.png")) {
        s->setZ(depth);
        s->setInitialRot(cpv(1, 0));
        s->setScale(scale);
        addSprite(s.get());
        sprite_ = s.get();
    }
    setTargetLayer(depth < 0 ? 0 : depth > 0 ? 3 : 1);
    if (path) {
        setPath(path);
        path->setParent(this);
    }
    postInit();
    if (sprite_) sprite_->tick(0, this);
}

void SmokeCloud::tick(float dt, GameRunner* world, bool parentStationary) {
    PhysConstructBase::tick(dt, world, parentStationary);
    if (sprite_) sprite_->tick(dt, this);
}
