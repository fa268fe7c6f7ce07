#pragma once
// What a touch did, shown at the touch point on the world's HUD layer: a tap label to the upper left
// and a press label to the upper right, each in a lit look (the action just taken) or a dim look
// (what the other kind of touch would do now), a thin ring at the point, and a three-finger icon when
// the player gave up the run. After the finger lifts everything fades out: 0.77 s, or 2 s after a
// give-up. The labels and the ring are put on screen only in the three tutorial levels; elsewhere the
// node exists but shows nothing but the three-finger icon.
//
// Behaviour states are the creature's: 1 on the ground, 4 in the air, 5 braking or stopped, 6 hanging
// on a rope.
#include <optional>
#include <string>

#include "framework/CCLabelBMFont.h"
#include "framework/CCNode.h"
#include "framework/CCSprite.h"

class ControlVisualization : public CCNode {
public:
    static constexpr const char* kDimFont = "existence_20_b1.fnt";
    static constexpr const char* kLitFont = "existence_20_b2.fnt";
    static constexpr const char* kThreeFingersFile = "tip_finger_three.png";
    static constexpr const char* kRingFile = "thin_ring2.png";
    static constexpr float kFadeTime = 0.77f;
    static constexpr float kSuicideFadeTime = 2.0f;
    static constexpr int kDimOpacity = 84;

    // A visualization on the world's HUD layer (parentless without a world).
    static RefPtr<ControlVisualization> node();
    bool init() override;

    // Moves the node to the point (screen pixels); the first call builds the look.
    void updatePos(CCPoint p);
    // The creature's behaviour state: fills in the dim labels of what is not shown lit.
    void updateState(int32_t state);
    // A tap command shown lit (the first one only); none changes nothing.
    void updateTapCommand(const std::optional<std::string>& command);
    // A press command shown lit; none clears the command and leaves the label.
    void updatePressCommand(const std::optional<std::string>& command);
    void setTapText(const std::string& text, bool enabled);
    void setPressText(const std::string& text, bool enabled);
    void onThreeFingersAt(CCPoint p);
    void startFading();
    // The fade; YES when it has just ended.
    bool tick(float dt);
    // Shows nothing again and forgets the commands, ready for a new touch.
    void restart();
    // Takes the labels off and the node out of its parent.
    void instakill();
    void postInitIfNecessary();

    static std::string tapCommandForState(int32_t state);
    static std::string pressCommandForState(int32_t state);

    const std::optional<std::string>& currentTapCommand() const { return currentTapCommand_; }
    const std::optional<std::string>& currentPressCommand() const { return currentPressCommand_; }
    CCLabelBMFont* enabledTapSprite() const { return enabledTapSprite_.get(); }
    CCLabelBMFont* enabledPressSprite() const { return enabledPressSprite_.get(); }
    CCLabelBMFont* disabledTapSprite() const { return disabledTapSprite_.get(); }
    CCLabelBMFont* disabledPressSprite() const { return disabledPressSprite_.get(); }
    CCSprite* ball() const { return ball_.get(); }
    CCSprite* threeFingers() const { return threeFingers_.get(); }
    int32_t currentState() const { return currentState_; }
    bool isFading() const { return isFading_; }
    bool isInited() const { return isInited_; }
    bool tapEnabled() const { return tapEnabled_; }
    bool pressEnabled() const { return pressEnabled_; }
    float fadeTimer() const { return fadeTimer_; }
    bool hasFaded() const { return hasFaded_; }
    bool hasSuicided() const { return hasSuicided_; }

private:
    void setPairText(CCLabelBMFont* lit, CCLabelBMFont* dim, const std::string& text, bool enabled);

    std::optional<std::string> currentTapCommand_;
    std::optional<std::string> currentPressCommand_;
    RefPtr<CCLabelBMFont> enabledTapSprite_;
    RefPtr<CCLabelBMFont> enabledPressSprite_;
    RefPtr<CCLabelBMFont> disabledTapSprite_;
    RefPtr<CCLabelBMFont> disabledPressSprite_;
    RefPtr<CCSprite> ball_;
    int32_t currentState_ = 0;
    bool isFading_ = false;
    bool isInited_ = false;
    bool tapEnabled_ = false;
    bool pressEnabled_ = false;
    float fadeTimer_ = 0;
    bool hasFaded_ = false;
    bool hasSuicided_ = false;
    RefPtr<CCSprite> threeFingers_;
};
