#pragma once
// Drives the feast on a bunny. Stand-in until the feast is built: it will hand legs to the bunny's
// parts and tear them off; the creature already makes one.
#include <vector>

#include "creature/Tentacle4.h"
#include "platform/Ref.h"

class Zent2;
class ExplodingBunny;

class EatTentacleOrganizer : public Ref {
public:
    static RefPtr<EatTentacleOrganizer> initWithZent(Zent2* zent) {
        (void)zent;
        return makeRef<EatTentacleOrganizer>();
    }
    // Takes the legs that eat the bunny (kept here until the feast uses them).
    void postWithTentacles(const std::vector<RefPtr<Tentacle4>>& tentacles, ExplodingBunny* bunny, Zent2* zent) {
        (void)bunny, (void)zent;
        tentacles_ = tentacles;
    }
    void onZentDied() {}
    const std::vector<RefPtr<Tentacle4>>& tentacles() const { return tentacles_; }

private:
    std::vector<RefPtr<Tentacle4>> tentacles_;
};
