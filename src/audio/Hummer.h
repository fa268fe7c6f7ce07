#pragma once
// A positional humming sound source (collision type 160) on its placement body. The least the level
// loader needs: the audio subsystem hums.
#include "level/SpriteData.h"
#include "physics/SimpleConstruct.h"

class Hummer : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 160;
    explicit Hummer(cpBody* body) : SimpleConstruct(kCollisionType, body, {}, nullptr) { postInit(); }
    static RefPtr<Hummer> initWithData(const SpriteData&, cpBody* body) { return makeRef<Hummer>(body); }
};
