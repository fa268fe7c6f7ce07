#pragma once
// The menus' sound source (a tickable). The least the level loader needs.
#include "core/Tickable.h"
#include "platform/Ref.h"

class MenuSoundSource : public Ref, public Tickable {
public:
    void tick(float) override {}
};
