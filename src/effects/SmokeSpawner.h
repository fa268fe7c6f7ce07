#pragma once
// Smoke spawners (collision type 63) moving along a path. The least the level loader needs: the
// particle subsystem spawns the clouds.
#include <string>

#include "physics/PhysicsBody.h"
#include "physics/MovePath.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class SmokeSpawner : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 63;

    SmokeSpawner(const PlistValue& config, MovePath* path) : SimpleConstruct(kCollisionType, freeBody(), {}, nullptr), config_(config) {
        cpBodySetUserData(body(), this);
        if (path) setPath(path);
        setAffectedByGravity(false);
        postInit();
    }
    const PlistValue& config() const { return config_; }

private:
    static cpBody* freeBody() { return PhysicsBody::newBody(1, 1); }
    PlistValue config_;
};

class BatchSmokeSpawner : public SmokeSpawner {
public:
    using SmokeSpawner::SmokeSpawner;
    static RefPtr<BatchSmokeSpawner> initWithConfig(const PlistValue& config, MovePath* path) {
        return makeRef<BatchSmokeSpawner>(config, path);
    }
    static RefPtr<BatchSmokeSpawner> initAtPresetM60WithMovePath(MovePath* path) { return preset("30", "-60", path); }
    static RefPtr<BatchSmokeSpawner> initAtPresetM6000WithMovePath(MovePath* path) { return preset("40", "-6000", path); }
    static RefPtr<BatchSmokeSpawner> initAtPresetM9000WithMovePath(MovePath* path) { return preset("120", "-9000", path); }

private:
    static RefPtr<BatchSmokeSpawner> preset(const char* delay, const char* z, MovePath* path) {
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
};
