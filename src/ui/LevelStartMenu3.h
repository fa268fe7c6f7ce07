#pragma once
// A level-start overlay that travels the camera along the level: over a darkened screen it shows the
// level's tip lines, pauses the game and locks the controls; after 0.8 s the camera travels from the
// end of the level nearer the creature to the other end, its speed rising with a constant acceleration
// over the first stretch, holding, and falling over the last; the first touch ends it, sends the
// camera back to the creature and starts the game. Nothing in the game makes one today.
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "input/TouchData.h"

class CCLabelBMFont;
class CCSprite;

class LevelStartMenu3 : public CCLayer, public Tickable, public TouchListener {
public:
    static constexpr const char* kShadeImage = "shade_black.png";
    static constexpr const char* kFont = "existence_font.fnt";
    static constexpr float kStartDelay = 0.8f;
    static constexpr float kMaxAccelerationDistance = 200;
    static constexpr float kReturnSpeed = 600;

    static RefPtr<LevelStartMenu3> initWithLevelName(const std::string& levelName, int levelNdx,
                                                     const std::optional<std::string>& tipText);
    using CCLayer::init;

    // The camera speed at `panMade` pixels along a travel of `panLength` with the given acceleration
    // distance and top speed; never below 1.
    static float speedAt(float panMade, float panLength, float accelerationDistance, float targetSpeed);

    void tick(float dt) override;
    bool isFinished() override { return finished_; }
    bool tickInPausedMode() override { return true; }
    bool onTouchDown(TouchData* d, bool paused) override;
    void onBirthInWorld(GameRunner*) override {}
    void onLevelStarted(GameRunner*) override {}
    void onDeathInWorld(GameRunner*) override {}
    void onRemoveInWorld(GameRunner* world) override;

    float accelerationDistance() const { return accelerationDistance_; }
    void setAccelerationDistance(float v) { accelerationDistance_ = v; }
    float panLength() const { return panLength_; }
    void setPanLength(float v) { panLength_ = v; }
    float panMade() const { return panMade_; }
    void setPanMade(float v) { panMade_ = v; }
    float targetSpeed() const { return targetSpeed_; }
    void setTargetSpeed(float v) { targetSpeed_ = v; }
    float currentSpeed() const { return currentSpeed_; }
    void setCurrentSpeed(float v) { currentSpeed_ = v; }
    bool finished() const { return finished_; }
    void setFinished(bool v) { finished_ = v; }
    float timePassed() const { return timePassed_; }
    void setTimePassed(float v) { timePassed_ = v; }

    // The title (made but not shown), the tip lines and the shade.
    CCLabelBMFont* titleLabel() const { return title_.get(); }
    const std::vector<RefPtr<CCLabelBMFont>>& tipLabels() const { return tips_; }
    CCSprite* shade() const { return shade_.get(); }
    // Where the camera travels from and to (equal when there is nothing to travel).
    CCPoint panStart() const { return panStart_; }
    CCPoint panEnd() const { return panEnd_; }

private:
    void initOverlay(const std::string& levelName, int levelNdx, const std::optional<std::string>& tipText);
    void measureTravel();

    float accelerationDistance_ = 0;
    float panLength_ = -1;
    float panMade_ = 0;
    float targetSpeed_ = 0;
    float currentSpeed_ = 0;
    bool finished_ = false;
    float timePassed_ = 0;

    RefPtr<CCSprite> shade_;
    RefPtr<CCLabelBMFont> title_;
    std::vector<RefPtr<CCLabelBMFont>> tips_;
    CCPoint panStart_, panEnd_;
};
