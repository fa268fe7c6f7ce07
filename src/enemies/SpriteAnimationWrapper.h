#pragma once
// The sprite of a state-machine enemy's state: a framework sprite of one image with a running time
// that the enemy ticks. A repeating animation starts its time again at 0 once it exceeds the length.
#include <string>

#include "framework/CCSprite.h"

class SpriteAnimationWrapper : public CCSprite {
public:
    // A sprite of the image (a sheet's frame of that name when one is loaded, else the image file),
    // repeating. An image that cannot be had gives an empty sprite (logged), which still ticks.
    static RefPtr<SpriteAnimationWrapper> initWithFile(const std::string& file);

    void start() { isCurrentlyRunning_ = true; }
    void stop() { isCurrentlyRunning_ = false; }
    void tick(float dt);
    bool isFinished() const { return currentTime_ > length_; }
    int z() const { return zOrder(); }
    CCSprite* sprite() { return this; }

    float length() const { return length_; }
    void setLength(float l) { length_ = l; }
    bool isCurrentlyRunning() const { return isCurrentlyRunning_; }
    void setIsCurrentlyRunning(bool r) { isCurrentlyRunning_ = r; }
    bool isRepeating() const { return isRepeating_; }
    void setIsRepeating(bool r) { isRepeating_ = r; }
    float currentTime() const { return currentTime_; }
    void setCurrentTime(float t) { currentTime_ = t; }
    const std::string& file() const { return file_; }

private:
    float length_ = 0;
    bool isCurrentlyRunning_ = false;
    bool isRepeating_ = true;
    float currentTime_ = 0;
    std::string file_;
};
