#pragma once
// A tap at a world position (whole numbers). Executing it asks the controls to jump or throw the
// rope there.
#include <chipmunk/chipmunk.h>

#include "input/GestureCommand.h"

class TapGestureCommand : public GestureCommand {
public:
    // The point is cut to whole numbers.
    static RefPtr<TapGestureCommand> initWithTimeStamp(int64_t timeStamp, cpVect pos) {
        return makeRef<TapGestureCommand>(timeStamp, pos);
    }
    TapGestureCommand(int64_t timeStamp, cpVect pos);

    cpVect p() const { return p_; }
    void setP(cpVect p) { p_ = p; }
    cpVect pos() const { return p_; }

    bool executeWithParent(TapOnlyControls* parent) override;
    std::string description() const override;
    std::string archiveClassName() const override { return "TapGestureCommand"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;

private:
    cpVect p_;
};
