#pragma once
// A construct's event-driven sound source. This holds the least its callers need (an empty source
// ticked with its construct); the audio work builds on it.
#include "core/Tickable.h"
#include "platform/Ref.h"

class ZetSoundSource : public Ref, public Tickable {
public:
    void tick(float dt) override { (void)dt; }
};
