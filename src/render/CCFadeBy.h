#pragma once
// Changes the target's opacity by a given amount over the action's duration, kept between a
// minimum and a maximum (opacities as fractions 0 to 1).
#include "framework/CCAction.h"

class CCFadeBy : public CCActionInterval {
public:
    static RefPtr<CCFadeBy> actionWithDuration(ccTime duration, float deltaOpacity, float minOpacit, float maxOpacity,
                                               float initialOpacity);
    bool initWithDuration(ccTime duration, float deltaOpacity, float minOpacit, float maxOpacity, float initialOpacity);
    using CCActionInterval::initWithDuration;
    void update(double t) override;

    float dOpacity() const { return dOpacity_; }
    float minOpacity() const { return minOpacity_; }
    float maxOpacity() const { return maxOpacity_; }
    float initialOpacity() const { return initialOpacity_; }

private:
    float dOpacity_ = 0, minOpacity_ = 0, maxOpacity_ = 1, initialOpacity_ = 1;
};
