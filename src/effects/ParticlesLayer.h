#pragma once
// The layer the level's particle effects draw in. The least the level scene needs until the effects are built: an empty layer.
#include "framework/CCLayer.h"

class ParticlesLayer : public CCLayer {
public:
    static RefPtr<ParticlesLayer> node() {
        RefPtr<ParticlesLayer> l = makeRef<ParticlesLayer>();
        l->init();
        return l;
    }
};
