#pragma once
// Drives the feast on a bunny. Stand-in until the feast is built: it will hand legs to the bunny's
// parts and tear them off; the creature already makes one.
#include "platform/Ref.h"

class Zent2;

class EatTentacleOrganizer : public Ref {
public:
    static RefPtr<EatTentacleOrganizer> initWithZent(Zent2* zent) {
        (void)zent;
        return makeRef<EatTentacleOrganizer>();
    }
};
