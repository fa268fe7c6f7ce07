#pragma once
// The effects singleton told about hazard explosions (both hooks are empty), and the tickable of the
// collision splashes and sounds each level adds. This holds the least the areas and the level loader
// need; the collision effects' own work builds on it.
#include "core/Tickable.h"
#include "platform/Ref.h"

class CollisionEffects : public Ref, public Tickable {
public:
    void tick(float) override {}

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
