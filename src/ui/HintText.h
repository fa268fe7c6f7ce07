#pragma once
// A hint text (collision type 62) on an anchor body at a point, showing the custom data's "text". The
// least the level loader needs: the menus subsystem shows and fades it.
#include <chipmunk/chipmunk.h>

#include "physics/PhysicsBody.h"
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class HintText : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 62;
    HintText(cpVect at, const PlistValue& customData) : SimpleConstruct(kCollisionType, anchorAt(at), {}, nullptr), data_(customData) {
        cpBodySetUserData(body(), this);
        setAffectedByGravity(false);
        postInit();
    }
    static RefPtr<HintText> initAt(cpVect at, const PlistValue& customData) { return makeRef<HintText>(at, customData); }

private:
    static cpBody* anchorAt(cpVect at) {
        cpBody* b = PhysicsBody::newRogueBody();
        cpBodySetPosition(b, at);
        return b;
    }
    PlistValue data_;
};
