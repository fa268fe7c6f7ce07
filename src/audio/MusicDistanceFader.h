#pragma once
// A construct (collision type 164) that, after "START_MUSIC", fades the music by the creature's
// distance. The least the level loader needs.
#include "physics/SimpleConstruct.h"

class MusicDistanceFader : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 164;
    MusicDistanceFader(uint64_t type, cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
        : SimpleConstruct(type, body, shapes, sprite) {
        cpBodySetUserData(body, this);
        postInit();
    }
};
