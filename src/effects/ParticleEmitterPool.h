#pragma once
// The pool of particle emitters. The least the per-level set-up needs until particles are built: the
// pool and its per-level reset and teardown.
#include "platform/Ref.h"

class ParticleEmitterPool : public Ref {
public:
    static ParticleEmitterPool* instance() {
        static RefPtr<ParticleEmitterPool> pool = makeRef<ParticleEmitterPool>();
        return pool.get();
    }
    void initializeLevel() {}
    void tearDownLevel() {}
};
