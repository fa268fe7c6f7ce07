#pragma once
// The effects singleton told about hazard explosions. Both hooks are empty. This holds the least the
// areas need; the collision effects' own work builds on it.
#include "platform/Ref.h"

class CollisionEffects : public Ref {
public:
    static CollisionEffects* instance() {
        if (!current()) current() = makeRef<CollisionEffects>();
        return current().get();
    }
    // Replaces the singleton (null makes a fresh one at the next use).
    static void setInstance(RefPtr<CollisionEffects> effects) { current() = std::move(effects); }

    // A spike area exploded something that is not the creature itself.
    virtual void onSpikeExplosion() {}
    // A shredder exploded something.
    virtual void onShredderExplosion() {}

private:
    static RefPtr<CollisionEffects>& current() {
        static RefPtr<CollisionEffects> effects;
        return effects;
    }
};
