#pragma once
// Three fingers on the screen: the creature gives up, after ending a hint screen that waits for
// the player. Keeps the screen centre of the fingers (whole numbers), where the feedback is drawn.
#include <chipmunk/chipmunk.h>

#include "input/GestureCommand.h"

class ThreeFingerGestureCommand : public GestureCommand {
public:
    static RefPtr<ThreeFingerGestureCommand> initWithTimeStamp(int64_t timeStamp, cpVect pos) {
        return makeRef<ThreeFingerGestureCommand>(timeStamp, pos);
    }
    ThreeFingerGestureCommand(int64_t timeStamp, cpVect pos);

    cpVect iconPos() const { return iconPos_; }
    void setIconPos(cpVect p) { iconPos_ = p; }

    bool executeWithParent(TapOnlyControls* parent) override;
    std::string description() const override;
    std::string archiveClassName() const override { return "ThreeFingerGestureCommand"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;

private:
    cpVect iconPos_;
};
