#pragma once
// The texture rectangle of one picture on its sheet, in texture coordinates (0 to 1).
#include "platform/Ref.h"

class FrameCoordinates : public Ref {
public:
    FrameCoordinates(float top, float bottom, float right, float left)
        : top_(top), bottom_(bottom), left_(left), right_(right) {}

    float top() const { return top_; }
    void setTop(float v) { top_ = v; }
    float bottom() const { return bottom_; }
    void setBottom(float v) { bottom_ = v; }
    float left() const { return left_; }
    void setLeft(float v) { left_ = v; }
    float right() const { return right_; }
    void setRight(float v) { right_ = v; }

private:
    float top_, bottom_, left_, right_;
};
