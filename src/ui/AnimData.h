#pragma once
// What an overlay needs to animate one of its nodes by hand: where the node finally rests, where
// its animation starts and the opacity it reaches. Shared by the animated sprite and labels.
#include <cstdint>

#include "framework/CCGeometry.h"

class AnimData {
public:
    const CCPoint& finalPos() const { return finalPos_; }
    void setFinalPos(const CCPoint& p) { finalPos_ = p; }
    const CCPoint& originalPos() const { return originalPos_; }
    void setOriginalPos(const CCPoint& p) { originalPos_ = p; }
    int32_t finalOpacity() const { return finalOpacity_; }
    void setFinalOpacity(int32_t opacity) { finalOpacity_ = opacity; }

private:
    CCPoint finalPos_{0, 0};
    CCPoint originalPos_{0, 0};
    int32_t finalOpacity_ = 255;
};
