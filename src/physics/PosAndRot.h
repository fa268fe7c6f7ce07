#pragma once
// A position with a rotation vector (cosine, sine): what chains and polylines answer for a
// distance along them. A small value record, copied freely.
#include <chipmunk/chipmunk.h>

class PosAndRot {
public:
    constexpr PosAndRot() = default;
    constexpr PosAndRot(cpVect position, cpVect rotation) : pos_(position), rot_(rotation) {}
    // A record of the position and rotation vector.
    static constexpr PosAndRot pos(cpVect position, cpVect rotation) { return PosAndRot(position, rotation); }

    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    cpVect rot() const { return rot_; }
    void setRot(cpVect r) { rot_ = r; }

private:
    cpVect pos_{0, 0};
    cpVect rot_{1, 0};
};
