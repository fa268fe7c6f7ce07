#pragma once
// Slime shooters and droppers placed by the level loader. The least the loader needs: the slime
// subsystem reads their settings and shoots.
#include <chipmunk/chipmunk.h>

#include "physics/PhysicsBody.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class SlimeShooter : public SimpleConstruct {
public:
    SlimeShooter(const PlistValue& settings, cpVect at, cpVect rot)
        : SimpleConstruct(107, anchorAt(at), {}, nullptr), settings_(settings), rot_(rot) {
        cpBodySetUserData(body(), this);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<SlimeShooter> initWithSettings(const PlistValue& settings, cpVect at, cpVect rot) {
        return makeRef<SlimeShooter>(settings, at, rot);
    }
    const PlistValue& settings() const { return settings_; }
    cpVect shootRot() const { return rot_; }

protected:
    static cpBody* anchorAt(cpVect at) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        return b;
    }

private:
    PlistValue settings_;
    cpVect rot_;
};

// A shooter whose slimes hang before they drop.
class SlimeDropper : public SlimeShooter {
public:
    using SlimeShooter::SlimeShooter;
    static RefPtr<SlimeDropper> initWithSettings(const PlistValue& settings, cpVect at, cpVect rot) {
        return makeRef<SlimeDropper>(settings, at, rot);
    }
};
