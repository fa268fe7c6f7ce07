#pragma once
// The shared slime-collision handler: a tickable of every level. The least the level loader needs: the
// slime subsystem handles the slime contacts and gives slimed bodies its gravity.
#include "core/Tickable.h"
#include "platform/Ref.h"

class SlimeCollisionsHandler : public Ref, public Tickable {
public:
    static SlimeCollisionsHandler* instance() {
        static RefPtr<SlimeCollisionsHandler> handler = makeRef<SlimeCollisionsHandler>();
        return handler.get();
    }
    void tick(float) override {}
    // The per-level reset and teardown.
    static void initializeLevel() {}
    static void tearDownLevel() {}
};
