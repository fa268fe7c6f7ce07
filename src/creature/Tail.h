#pragma once
// A leg's fading trail. Stand-in until trails are built: it will keep the last points of the leg's tip
// with their alpha and draw them as a fading line; the leg already feeds it once per drawn frame.
#include <chipmunk/chipmunk.h>

#include <cstdint>

#include "platform/Ref.h"

class Tail : public Ref {
public:
    struct Color {
        float r, g, b, a;
    };
    static RefPtr<Tail> initWithNPoints(int32_t nPoints, float fadeTime, float visibleAlpha, cpVect startPos,
                                        Color color) {
        (void)nPoints, (void)fadeTime, (void)visibleAlpha, (void)color;
        auto t = makeRef<Tail>();
        t->prevPos_ = startPos;
        return t;
    }
    void setLineWidth(float w) { (void)w; }
    void newPointAt(cpVect point, float relativeAlpha, int32_t tentacleNdx) {
        (void)relativeAlpha, (void)tentacleNdx;
        prevPos_ = point;
    }
    void tick(float dt) { (void)dt; }
    // The newest point.
    cpVect prevPos() const { return prevPos_; }

private:
    cpVect prevPos_ = cpvzero;
};
