#pragma once
// The burst of the creature's eye when it dies: particles popped out of the eye's centre in a fan
// around a start direction, carried along with the eye's velocity. The least the eye needs until
// particles are built: the settings it makes and a node to put on a layer.
#include <chipmunk/chipmunk.h>

#include "framework/CCNode.h"

class PopeyeParticleSystem : public CCNode {
public:
    static RefPtr<PopeyeParticleSystem> node() {
        auto p = makeRef<PopeyeParticleSystem>();
        p->init();
        return p;
    }
    void setEyeCenter(cpVect p) { eyeCenter_ = p; }
    cpVect eyeCenter() const { return eyeCenter_; }
    void setEyeVelocity(cpVect v) { eyeVelocity_ = v; }
    cpVect eyeVelocity() const { return eyeVelocity_; }
    void setPopStartDir(cpVect d) { popStartDir_ = d; }
    cpVect popStartDir() const { return popStartDir_; }
    void setEmittingEnabled(bool e) { emittingEnabled_ = e; }
    bool emittingEnabled() const { return emittingEnabled_; }
    void setSourcePosition(cpVect p) { sourcePosition_ = p; }
    cpVect sourcePosition() const { return sourcePosition_; }

private:
    cpVect eyeCenter_ = cpvzero;
    cpVect eyeVelocity_ = cpvzero;
    cpVect popStartDir_ = cpv(1, 0);
    cpVect sourcePosition_ = cpvzero;
    bool emittingEnabled_ = false;
};
