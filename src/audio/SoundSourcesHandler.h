#pragma once
// The shared handler of sound sources (a tickable). The least the level loader needs.
#include "core/Tickable.h"
#include "platform/Ref.h"

class SoundSourcesHandler : public Ref, public Tickable {
public:
    static SoundSourcesHandler* instance() {
        static RefPtr<SoundSourcesHandler> handler = makeRef<SoundSourcesHandler>();
        return handler.get();
    }
    void tick(float) override {}
};
