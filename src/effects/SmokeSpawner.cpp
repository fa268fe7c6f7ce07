/*
 * Releases smoke clouds along the spawner's movement path and draws each cloud's random speed,
 * turn rate and opacity from the config. The tick counts down a timer and calls spawn with no head
 * start. onBirthInWorld calls spawn repeatedly with growing head starts so the path starts out
 * filled. The base spawn builds a SmokeCloud that rides its own copy of the path. The batch spawn
 * builds a SmokeCloud2 that moves in a straight line, using a frame cropped to its visible texels
 * and cached per frame.
 */
#include "effects/SmokeSpawner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/CrossPlatformPaths.h"
#include "core/GameRunner.h"
#include "core/VectorWrapper.h"
#include "framework/CCImage.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"
#include "platform/Files.h"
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
    // The first delay skips nextDelay's floor, so a mean or spread at or below 0 releases the
    // first cloud on the first tick.
    spawnTimer_ = valueWithMean(spawnTime(), spawnTimeVariance());
    postInit();
}

float SmokeSpawner::valueWithMean(float mean, float variance) {
    // For r between 0 and 1 the result lies within variance of the mean; for example, mean 30,
    // variance 1 and r 0.75 give 30 + 0.25 × 2 × 1 = 30.5.
    return mean + (GameRunner::unsafeRandom() - 0.5f) * 2.0f * variance;
}

float SmokeSpawner::setting(const char* key) const {
    // A config that is not a dictionary reads every setting as 0, and a speed of 0 then gives an
    // endless travel time, so there is no pre-fill.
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
    // The warning fires only when the configured mean is below the floor, not when a wide spread
    // pulls a single draw below it. The negated comparison also catches NaN.
    if (!(delay >= kMinCloudDelay) && spawnTime() < kMinCloudDelay) warnDelay(spawnTime());
    // A spread wider than the mean may draw a delay at or below 0 now and then; the timer never
    // releases more than one cloud per step, but keep the gap sensible all the same.
    return std::isfinite(delay) ? std::max(delay, kMinCloudDelay) : kMinCloudDelay;
}

std::vector<cpVect> SmokeSpawner::pathPoints() const {
    std::vector<cpVect> points;
    // Null waypoints are skipped.
    if (MovePath* p = path())
        for (const auto& w : p->wayPoints())
            if (w) points.push_back(w->v());
    return points;
}

float SmokeSpawner::pathLength() const {
    const std::vector<cpVect> points = pathPoints();
    double length = 0;
    // The length is the sum of the segment lengths; for example, (0,0), (3,4), (3,10) gives 5 + 6
    // = 11.
    for (size_t i = 1; i < points.size(); ++i) length += cpvdist(points[i - 1], points[i]);
    return static_cast<float>(length);
}

SmokeSpawner::CloudValues SmokeSpawner::drawCloudValues() const {
    CloudValues c;
    // The floor of 1 keeps the batch cloud's lifetime, length divided by speed, finite.
    c.speed = std::max(1.0f, valueWithMean(pathSpeed(), pathSpeedVariance()));
    c.rotSpeed = valueWithMean(rotSpeed(), rotSpeedVariance());
    const float a = std::clamp(valueWithMean(alpha(), alphaVariance()), 0.0f, 1.0f);
    // The value is truncated, not rounded: an alpha of 0.5 gives 127.
    c.opacity = static_cast<int>(a * 255.0f);
    return c;
}

void SmokeSpawner::onBirthInWorld(GameRunner*) {
    if (MovePath* p = path()) {
        // A negative speed is clamped to 0 for the spawner's own path.
        p->setSpeed(std::max(0.0f, pathSpeed()));
        p->setAngularV(angularVelocity());
    }
    // For example, a 300-point path at speed 6 takes 50 s.
    const float travelTime = pathLength() / pathSpeed();
    // A path without length, a speed of 0 (an endless travel time) or a bad setting: no pre-fill.
    if (!(travelTime > 0) || !std::isfinite(travelTime)) return;
    float spacing = spawnTime();
    if (!(spacing >= kMinCloudDelay)) {
        warnDelay(spacing);
        spacing = kMinCloudDelay;
    }
    int made = 0;
    // Spacing uses the mean delay, not a random one: 50 s of travel at a spacing of 30 gives head
    // starts 0 and 30, so two clouds.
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
        // The timer is reset rather than carried over, so leftover time is dropped and at most one
        // cloud is released per step.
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
    // Each cloud gets a fresh path at its own drawn speed, and nextPos(headStart) moves it ahead
    // as though it had already travelled that long.
    RefPtr<MovePath> cloudPath = MovePath::initWithPoints(MovePath::wrapPoints(points), c.speed, false);
    cloudPath->setAngularV(c.rotSpeed);
    cloudPath->nextPos(headStart);
    RefPtr<SmokeCloud> cloud = SmokeCloud::initAtZNdx(zIndex(), cloudPath.get(), scale());
    if (BodyFollowingSprite* s = cloud->sprite()) s->setOpacity(static_cast<uint8_t>(c.opacity & 0xFF));
    world->spawnPhysConstruct(cloud.get());
}

// ---------------------------------------------------------------- BatchSmokeSpawner

RefPtr<BatchSmokeSpawner> BatchSmokeSpawner::preset(const char* delay, const char* z, MovePath* path) {
    // Preset values are texts, read through the same setting path as level configs.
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
    // The lifetime lets the cloud cover the path's length; for example, 300 points at speed 6 last
    // 50 s.
    const float lifetime = pathLength() / c.speed;
    const cpVect first = points.front();
    const cpVect span = cpvsub(points.back(), first);
    const double spanLength = cpvlength(span);
    // A path that ends where it starts gives no direction: such a cloud stands still.
    const cpVect direction = spanLength > 0 ? cpvmult(span, 1.0 / spanLength) : cpvzero;
    const cpVect velocity = cpvmult(direction, c.speed);
    const float startRot = GameRunner::unsafeRandomWithMean(0, 180);
    // The head start moves the start point along the velocity, matching what the pre-fill asks
    // for.
    const cpVect start = cpvadd(first, cpvmult(velocity, headStart));
    world->addTickable(SmokeCloud2::initAtZ(zIndex(), velocity, c.rotSpeed, scale(), c.opacity, lifetime, start, startRot));
}

// ---------------------------------------------------------------- SmokeCloud2

namespace {

// Whether a texel of premultiplied RGBA8888 stays fully transparent in a texture of `format`;
// nothing for formats whose alpha this does not know.
std::optional<bool> transparentIn(int format, const uint8_t* texel) {
    switch (format) {
        // Only the alpha bits that the format keeps decide the result: RGBA4444 drops alpha below
        // 16 to 0, and RGB5A1 drops alpha below 128 to 0.
        case kCCTexture2DPixelFormat_RGBA8888: return texel[3] == 0;
        case kCCTexture2DPixelFormat_RGBA4444: return (texel[3] >> 4) == 0;
        case kCCTexture2DPixelFormat_RGB5A1: return (texel[3] >> 7) == 0;
        default: return std::nullopt;
    }
}

// The cloud picture cut down to the texels that show in its texture, with a texel of transparent
// margin so that filtering at the cut reads the same neighbours: the cloud is a soft round puff in
// a square, and a quad that size covers only the pixels the whole square changes (about two
// thirds of them) for the same picture. Blended fog is the most expensive thing a mist level
// draws. The frame itself when it cannot be cut (a rotated, trimmed or scaled frame, an image
// that cannot be read, a format without alpha).
CCSpriteFrame* visibleCloudFrame(const std::string& layerName, CCSpriteFrame* frame) {
    // Keyed by the frame, which the entry holds so that its address is not reused meanwhile.
    static std::map<CCSpriteFrame*, std::pair<RefPtr<CCSpriteFrame>, RefPtr<CCSpriteFrame>>> cache;
    // A cache hit returns the cut frame, or the frame itself when no cut was possible.
    if (auto it = cache.find(frame); it != cache.end()) return it->second.second.get();
    // Clearing the whole cache once it holds more than 16 frames bounds its size and releases the
    // frames it held.
    if (cache.size() > 16) cache.clear();
    RefPtr<CCSpriteFrame> result(frame);
    CCTexture2D* texture = frame->texture();
    const CCRect r = frame->rectInPixels();
    // Only frames whose rectangle, offset and original size all match the untrimmed pixel
    // rectangle are cropped.
    const bool plain = texture && !frame->isRotated() && frame->rect() == r && frame->offset() == CCPointZero &&
                       frame->originalSize() == r.size;
    std::optional<CCImage> image;
    if (plain)
        if (std::optional<std::string> file = CrossPlatformPaths::spritesheetPngFileForSheet(layerName, true)) {
            std::filesystem::path path(*file);
            if (!path.is_absolute())
                if (std::optional<std::filesystem::path> p = Files::bundlePath(*file)) path = *p;
            image = CCImage::fromPNGFile(path);
        }
    const int x0 = int(r.origin.x), y0 = int(r.origin.y), w = int(r.size.width), h = int(r.size.height);
    // The image must have the texture's exact size so that image texel coordinates match texture
    // coordinates.
    if (image && x0 >= 0 && y0 >= 0 && w > 0 && h > 0 && x0 + w <= image->width && y0 + h <= image->height &&
        image->width == int(texture->pixelsWide()) && image->height == int(texture->pixelsHigh())) {
        int minX = w, maxX = -1, minY = h, maxY = -1;
        bool known = true;
        for (int y = 0; y < h && known; ++y)
            for (int x = 0; x < w; ++x) {
                const std::optional<bool> clear =
                    transparentIn(texture->pixelFormat(), &image->data[(size_t(y0 + y) * size_t(image->width) + size_t(x0 + x)) * 4]);
                // A format whose alpha is not known abandons the cut entirely.
                if (!clear) {
                    known = false;
                    break;
                }
                if (*clear) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        // maxX is still -1 when every texel is transparent, and then the frame is kept whole.
        if (known && maxX >= 0) {
            // Example: visible columns 21 to 106 of 128 become 20 to 107 with the margin, clamped
            // at the square's edges.
            minX = std::max(0, minX - 1), minY = std::max(0, minY - 1);
            maxX = std::min(w - 1, maxX + 1), maxY = std::min(h - 1, maxY + 1);
            const float cw = float(maxX - minX + 1), ch = float(maxY - minY + 1);
            // The offset of the cut's centre from the square's, y up.
            const CCPoint offset(float(minX) + cw / 2 - float(w) / 2, float(h) / 2 - (float(minY) + ch / 2));
            if (RefPtr<CCSpriteFrame> cut = CCSpriteFrame::frameWithTexture(
                    texture, CCRect(float(x0 + minX), float(y0 + minY), cw, ch), false, offset, r.size))
                result = cut;
        }
    }
    cache[frame] = {RefPtr<CCSpriteFrame>(frame), result};
    return result.get();
}

}  // namespace

const char* SmokeCloud2::layerNameForZ(float z) {
    // The checks run deepest first: z -8999 falls in smoke6000 and z -60 in smoke60.
    if (z <= -9000) return "smoke9000";
    if (z <= -6000) return "smoke6000";
    return "smoke60";
}

RefPtr<SmokeCloud2> SmokeCloud2::initAtZ(float z, cpVect velocity, float rotSpeed, float scale, int opacity,
                                         float timeToLive, cpVect startPos, float startRot) {
    auto cloud = makeRef<SmokeCloud2>();
    cloud->v_ = velocity;
    // Radians become degrees for the sprite; for example, 0.1 rad/s is about 5.73 °/s.
    cloud->angularV_ = rotSpeed * 180.0f / static_cast<float>(M_PI);
    cloud->timeToLive_ = timeToLive;
    cloud->pos_ = startPos;
    cloud->rot_ = startRot;
    cloud->opacity_ = opacity & 0xFF;
    cloud->scale_ = scale;
    const std::string layerName = layerNameForZ(z);
    ParallaxBatchNodeProtocol* layer = ParallaxBatchNode::patchNodeWithName(layerName);
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(layerName + ".png");
    // A cloud without a sprite still moves its stored position and expires.
    if (!frame) return cloud;
    RefPtr<CCSprite> sprite = CCSprite::spriteWithSpriteFrame(visibleCloudFrame(layerName, frame));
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
    // isFinished tests for a value below 0, so the cloud outlives its lifetime by up to one step.
    timeToLive_ -= t;
    pos_ = cpvadd(pos_, cpvmult(v_, t));
    rot_ += angularV_ * t;
    if (sprite_) {
        const CCPoint p = sprite_->positionInPixels();
        // The sprite is moved by the same step in pixels, not set from pos_.
        sprite_->setPositionInPixels(CCPoint(p.x + v_.x * t, p.y + v_.y * t));
        sprite_->setRotation(sprite_->rotation() + angularV_ * t);
    }
}

void SmokeCloud2::onRemoveInWorld(GameRunner*) {
    // This detaches the sprite from its batch layer.
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- SmokeCloud

SmokeCloud::SmokeCloud(float z, MovePath* path, float scale) : PhysConstructBase(kCollisionType) {
    cpBody* body = PhysicsBody::newBody(1, 1);
    cpBodySetUserData(body, this);
    if (path) {
        // The body starts where the path's head start left it, not at the first point.
        const cpVect p = path->currentPos();
        cpBodySetPosition(body, p);
        cpBodySetAngle(body, path->currentAngle());
    }
    setBody(body);
    setAffectedByGravity(false);
    // For example, z -60 gives a depth of -6000.
    const int depth = static_cast<int>(z * 100);
    if (RefPtr<BodyFollowingSprite> s = BodyFollowingSprite::spriteWithSpriteFrameName("fog128x128l_uusin.png")) {
        s->setZ(depth);
        s->setInitialRot(cpv(1, 0));
        s->setScale(scale);
        addSprite(s.get());
        sprite_ = s.get();
    }
    // A negative depth selects target layer 0, a depth of 0 selects 1 and a positive depth selects
    // 3.
    setTargetLayer(depth < 0 ? 0 : depth > 0 ? 3 : 1);
    if (path) {
        setPath(path);
        path->setParent(this);
    }
    postInit();
    // Ticking with 0 places the sprite on the body before the first frame.
    if (sprite_) sprite_->tick(0, this);
}

void SmokeCloud::tick(float dt, GameRunner* world, bool parentStationary) {
    // The base tick moves the body along the path first, so the sprite follows the new position.
    PhysConstructBase::tick(dt, world, parentStationary);
    if (sprite_) sprite_->tick(dt, this);
}
