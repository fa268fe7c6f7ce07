#pragma once
// A sprite-sheet animation construct (collision type 87) started by events. The least the level
// loader needs: the effects subsystem plays it.
#include "physics/SimpleConstruct.h"
#include "platform/PropertyList.h"

class EventListeningAnimation : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 87;

    EventListeningAnimation(const PlistValue& settings, cpBody* body, cpVect scale, cpVect rot, cpVect offset)
        : SimpleConstruct(kCollisionType, body, {}, nullptr), settings_(settings), scale_(scale), initialRot_(rot), offset_(offset) {
        postInit();
    }
    static RefPtr<EventListeningAnimation> initWithSettings(const PlistValue& settings, cpBody* body, const std::string& uniqueName,
                                                            cpVect scaleVect, cpVect initialRot, cpVect offset) {
        auto a = makeRef<EventListeningAnimation>(settings, body, scaleVect, initialRot, offset);
        a->setUniqueName(uniqueName);
        return a;
    }
    cpVect offset() const { return offset_; }
    cpVect initialRot() const { return initialRot_; }

private:
    PlistValue settings_;
    cpVect scale_, initialRot_, offset_;
};
