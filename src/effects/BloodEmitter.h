#pragma once
// Blood drops spilled from a point on a body. The least the tentacles need until the effects are
// built: the emitter records its body, offset, settings and timing; it emits nothing yet.
#include <chipmunk/chipmunk.h>

#include <string>

#include "platform/Ref.h"

class BloodEmitter : public Ref {
public:
    static RefPtr<BloodEmitter> initWithBody(cpBody* body, cpVect offset, const std::string& emitterSettings) {
        auto e = makeRef<BloodEmitter>();
        e->body_ = body;
        e->offset_ = offset;
        e->settings_ = emitterSettings;
        return e;
    }
    // Pulses the flow with a heart beat.
    void setUseHeartBeat(bool on) { useHeartBeat_ = on; }
    bool useHeartBeat() const { return useHeartBeat_; }
    // Direction and length of the emitter's life.
    void setLifeDir(float dir) { lifeDir_ = dir; }
    float lifeDir() const { return lifeDir_; }
    void setLifeTime(float t) { lifeTime_ = t; }
    float lifeTime() const { return lifeTime_; }
    float maxLifeTime() const { return 1.0f; }
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    cpBody* body() const { return body_; }
    cpVect offset() const { return offset_; }
    const std::string& settings() const { return settings_; }

private:
    cpBody* body_ = nullptr;  // not kept
    cpVect offset_ = cpvzero;
    std::string settings_;
    bool useHeartBeat_ = false;
    float lifeDir_ = 1;
    float lifeTime_ = 0;
    bool stopped_ = false;
};
