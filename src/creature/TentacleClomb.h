#pragma once
// One bulge that runs along the rope while the creature pulls itself in: a small sprite with its
// place along the rope (0 to 1), its speed in rope lengths per second, its sideways offset from the
// rope's line and its base scales.
#include <string>

#include "framework/CCSprite.h"

class TentacleClomb : public CCSprite {
public:
    // The sheet frame of that name when its sheet is loaded, else the bundle's image; without
    // either (a world that draws nothing) a sprite without texture that still moves and scales.
    static RefPtr<TentacleClomb> clombWithFile(const std::string& file);

    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    float distanceTravelled() const { return distanceTravelled_; }
    void setDistanceTravelled(float d) { distanceTravelled_ = d; }
    float offset() const { return offset_; }
    void setOffset(float o) { offset_ = o; }
    float origScaleX() const { return origScaleX_; }
    void setOrigScaleX(float s) { origScaleX_ = s; }
    float origScaleY() const { return origScaleY_; }
    void setOrigScaleY(float s) { origScaleY_ = s; }

private:
    float speed_ = -1;
    float distanceTravelled_ = 0;
    float offset_ = 0;
    float origScaleX_ = 1;
    float origScaleY_ = 1;
};
