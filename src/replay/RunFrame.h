#pragma once
// One recorded frame of a ghost run: where the creature's body was, how it moved and what it was
// doing (walking, swinging on a rope, in the air, dead). A frame is written as one text piece, its
// fields joined by "=", the first field the frame type; points are "{x, y}".
//
//   types 0 and 2: "type={pos}={vel}"
//   type 1:        "type={pos}={vel}={ropePos}=ropeLength"
//   type 4:        "type={pos}={vel}={deathPos}=deathCause"
//
// Type 3 is the hidden frame: a run without a current frame shows it, and it is never written.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Ref.h"

class RunFrame : public Ref {
public:
    // The frame types.
    static constexpr int kWalking = 0;
    static constexpr int kRope = 1;
    static constexpr int kAir = 2;
    static constexpr int kHidden = 3;
    static constexpr int kDeath = 4;

    static RefPtr<RunFrame> initAt(cpVect pos, cpVect vel, int frameType);

    // The frame as its text piece.
    virtual std::string writeData() const;
    virtual bool drawRope() const { return frameType_ == kRope; }
    virtual cpVect pos() const { return pos_; }
    // The body velocity; for a walking frame the mean surface normal of the holding tentacles.
    virtual cpVect vel() const { return vel_; }
    int frameType() const { return frameType_; }

    // One frame from its text piece, with `offset` added to the x of its positions (not of its
    // velocity). None, logged by the caller, when the type is not 0, 1, 2 or 4, a field the type
    // needs is missing or a number in it is not a finite number.
    static RefPtr<RunFrame> createFrame(std::string_view text, float offset);
    // "{x, y}" (blanks around the numbers allowed); none when the text is not such a point or
    // a coordinate is not finite.
    static std::optional<cpVect> readVectFrom(std::string_view text);
    // "{x, y}" with six decimals.
    static std::string writeVect(cpVect v);

protected:
    RunFrame() = default;
    std::string writeHead() const;

    cpVect pos_ = cpvzero;
    cpVect vel_ = cpvzero;
    int frameType_ = kAir;
};

// A frame swinging on a rope: the rope's anchor (the tip of the first rope tentacle) and length.
class RopeFrame : public RunFrame {
public:
    static RefPtr<RopeFrame> initAt(cpVect pos, cpVect vel, cpVect ropePos, float ropeLength);

    std::string writeData() const override;
    virtual cpVect ropePos() const { return ropePos_; }
    float ropeLength() const { return ropeLength_; }

protected:
    RopeFrame() = default;
    cpVect ropePos_ = cpvzero;
    float ropeLength_ = 0;
};

// The last frame of a run that ended in death: where and of what the creature died.
class DeathFrame : public RunFrame {
public:
    static RefPtr<DeathFrame> initAt(cpVect pos, cpVect vel, cpVect deathPos, int deathCause);

    std::string writeData() const override;
    cpVect deathPos() const { return deathPos_; }
    int deathCause() const { return deathCause_; }

private:
    DeathFrame() = default;
    cpVect deathPos_ = cpvzero;
    int deathCause_ = 0;
};
