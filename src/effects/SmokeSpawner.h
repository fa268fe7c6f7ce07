#pragma once
// Background fog. A smoke spawner is an invisible construct (collision type 63) whose movement path is
// the track of its clouds: it releases a cloud every few seconds (a random delay around
// "delayBetweenClouds") that drifts from the path's first point towards its last, turning slowly, and
// vanishes after travelling the path's length. When it enters the world it pre-fills the path with
// clouds spread along it, so the fog is there from the first frame.
//
// BatchSmokeSpawner, the kind every level uses, makes plain sprites (SmokeCloud2) in one of the
// background batch layers "smoke60", "smoke6000" and "smoke9000", ticked as world tickables. The base
// SmokeSpawner makes physical clouds (SmokeCloud) that follow a copy of the path.
//
// Settings are read anew from the config at each use: texts or numbers, a missing key reads as 0.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/Tickable.h"
#include "framework/CCSprite.h"
#include "physics/MovePath.h"
#include "physics/PhysConstructBase.h"
#include "platform/PropertyList.h"

class BodyFollowingSprite;

class SmokeSpawner : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 63;
    // Shortest delay between two clouds and spacing of the pre-fill: a delay of 0 or less in the
    // settings would release a cloud every step (or never end the pre-fill).
    static constexpr float kMinCloudDelay = 1.0f;
    // Most clouds the pre-fill makes for one spawner (a very slow path would otherwise ask for
    // thousands).
    static constexpr int kMaxPrefillClouds = 256;

    SmokeSpawner(const PlistValue& config, MovePath* path);
    static RefPtr<SmokeSpawner> initWithConfig(const PlistValue& config, MovePath* path) {
        return makeRef<SmokeSpawner>(config, path);
    }

    // m + (r - 0.5) x 2 x s with r from the plain (not replay-safe) generator.
    static float valueWithMean(float mean, float variance);

    // ---- settings ----
    float spawnTime() const { return setting("delayBetweenClouds"); }
    float spawnTimeVariance() const { return setting("delayVariance"); }
    float pathSpeed() const { return setting("speed"); }
    float pathSpeedVariance() const { return setting("speedVariance"); }
    float rotSpeed() const { return setting("rotSpeed"); }
    float rotSpeedVariance() const { return setting("rotSpeedVariance"); }
    float alpha() const { return setting("alpha"); }
    float alphaVariance() const { return setting("alphaVariance"); }
    float scale() const { return setting("scale"); }
    float zIndex() const { return setting("z"); }

    // Pre-fills the path with clouds (in place of the base construct's birth handling).
    void onBirthInWorld(GameRunner* world) override;
    // Counts down to the next cloud; the spawner itself does not move.
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // Makes one cloud that has already travelled `headStart` seconds.
    virtual void spawn(float headStart);

    const PlistValue& config() const { return config_; }
    void setConfig(const PlistValue& config) { config_ = config; }
    float spawnTimer() const { return spawnTimer_; }
    void setSpawnTimer(float t) { spawnTimer_ = t; }

protected:
    // The random values of one cloud, drawn in this order.
    struct CloudValues {
        float speed;     // points per second, at least 1
        float rotSpeed;  // radians per second
        int opacity;     // 0 to 255
    };
    CloudValues drawCloudValues() const;
    // A random delay for the timer, never below kMinCloudDelay.
    float nextDelay();
    // The path's waypoints and length (0 without a path or with fewer than two points).
    std::vector<cpVect> pathPoints() const;
    float pathLength() const;
    float setting(const char* key) const;
    // Logs a bad delay once per spawner.
    void warnDelay(float delay);

private:
    PlistValue config_;
    float spawnTimer_ = 0;
    bool delayWarned_ = false;
};

// The spawner of the levels: its clouds are sprites of a background batch layer.
class BatchSmokeSpawner : public SmokeSpawner {
public:
    using SmokeSpawner::SmokeSpawner;
    static RefPtr<BatchSmokeSpawner> initWithConfig(const PlistValue& config, MovePath* path) {
        return makeRef<BatchSmokeSpawner>(config, path);
    }
    static RefPtr<BatchSmokeSpawner> initAtPresetM60WithMovePath(MovePath* path) { return preset("30", "-60", path); }
    static RefPtr<BatchSmokeSpawner> initAtPresetM6000WithMovePath(MovePath* path) { return preset("40", "-6000", path); }
    static RefPtr<BatchSmokeSpawner> initAtPresetM9000WithMovePath(MovePath* path) { return preset("120", "-9000", path); }

    // A cloud moving in a straight line from the first path point towards the last, appended to the
    // world's tickables.
    void spawn(float headStart) override;

private:
    static RefPtr<BatchSmokeSpawner> preset(const char* delay, const char* z, MovePath* path);
};

// One cloud of a batch spawner: a sprite of a background batch layer that drifts and turns until its
// time runs out.
class SmokeCloud2 : public Ref, public Tickable {
public:
    // The batch layer a cloud at depth z lives in.
    static const char* layerNameForZ(float z);

    // rotSpeed in radians per second; opacity's low 8 bits are used; startRot in degrees.
    static RefPtr<SmokeCloud2> initAtZ(float z, cpVect velocity, float rotSpeed, float scale, int opacity, float timeToLive,
                                       cpVect startPos, float startRot);

    const std::string& uniqueName() const;
    bool tickInPausedMode() override { return false; }
    bool isFinished() override { return timeToLive_ < 0; }
    void tick(float t) override;
    void onRemoveInWorld(GameRunner* world) override;

    // Null when the level has no layer of the cloud's depth or its sheet has no cloud frame.
    CCSprite* sprite() const { return sprite_.get(); }
    void setSprite(CCSprite* s) { sprite_ = s; }
    cpVect v() const { return v_; }
    void setV(cpVect v) { v_ = v; }
    // Degrees per second.
    float angularV() const { return angularV_; }
    void setAngularV(float w) { angularV_ = w; }
    float timeToLive() const { return timeToLive_; }
    void setTimeToLive(float t) { timeToLive_ = t; }
    // Where the cloud is (kept also when it has no sprite).
    cpVect position() const { return pos_; }
    float rotation() const { return rot_; }
    // 0 to 255.
    int opacity() const { return opacity_; }
    float scale() const { return scale_; }

private:
    RefPtr<CCSprite> sprite_;
    cpVect v_ = cpvzero;
    float angularV_ = 0;
    float timeToLive_ = 0;
    cpVect pos_ = cpvzero;
    float rot_ = 0;
    int opacity_ = 0;
    float scale_ = 1;
};

// One cloud of a plain spawner: a construct carried along its own copy of the path, its sprite
// following the body; it is removed when the path ends.
class SmokeCloud : public PhysConstructBase {
public:
    static constexpr uint64_t kCollisionType = 809;

    SmokeCloud(float z, MovePath* path, float scale);
    static RefPtr<SmokeCloud> initAtZNdx(float z, MovePath* path, float scale) { return makeRef<SmokeCloud>(z, path, scale); }

    bool affectedByGravity() override { return false; }
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onPathEndReached() override { setState(2); }

    BodyFollowingSprite* sprite() const { return sprite_; }
    void setSprite(BodyFollowingSprite* s) { sprite_ = s; }

private:
    BodyFollowingSprite* sprite_ = nullptr;  // held by sprites()
};
