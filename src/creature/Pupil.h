#pragma once
// A pupil sprite over the creature's body that drifts at a fixed speed towards where the creature
// stares, never further than its largest movement from the eye's centre.
#include <chipmunk/chipmunk.h>

#include <string>

#include "framework/CCSprite.h"

class Zent2;

class Pupil : public CCSprite {
public:
    // Null when the image cannot be had.
    static RefPtr<Pupil> pupilWithFile(const std::string& file, cpVect offset, float movement, Zent2* zent);
    bool initWithFile(const std::string& file, cpVect offset, float movement, Zent2* zent);
    using CCSprite::initWithFile;

    // Moves the pupil by at most speed x dt towards the stare direction (a unit vector) scaled by
    // the largest movement, and places it over the creature.
    void tick(float dt, Zent2* zent, cpVect stareDir);

    cpVect eyeCenterOffset() const { return eyeCenterOffset_; }
    void setEyeCenterOffset(cpVect o) { eyeCenterOffset_ = o; }
    cpVect pupilOffset() const { return pupilOffset_; }
    void setPupilOffset(cpVect o) { pupilOffset_ = o; }
    float maxMovement() const { return maxMovement_; }
    void setMaxMovement(float m) { maxMovement_ = m; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

private:
    void placeOver(Zent2* zent);

    cpVect eyeCenterOffset_ = cpvzero;
    cpVect pupilOffset_ = cpvzero;
    float maxMovement_ = 0;
    float speed_ = 2;
};
