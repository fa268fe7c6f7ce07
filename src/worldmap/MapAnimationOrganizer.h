#pragma once
// The world map's opening animation, as far as the level-line lights ask it: whether it runs.
// The least its callers need until the world map's own organiser replaces it.
#include "platform/Ref.h"

class MapAnimationOrganizer : public Ref {
public:
    virtual bool isAnimating() const { return animating_; }
    void setAnimating(bool animating) { animating_ = animating; }

private:
    bool animating_ = false;
};
