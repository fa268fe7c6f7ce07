#pragma once
// The aiming feedback that the creature layer draws before the legs, in the creature layer's (the
// world's) coordinates. In the three tutorial levels it draws:
//  - a short flash fan around the creature after each rope throw: white, at least +-4 degrees wide,
//    showing how far the automatic aim bent the throw away from the tapped direction and following
//    the tapped point; black and +-45 degrees when the throw missed, pointing where the tap was made.
//    It fades over 0.18 s (at 60 % while a finger is held);
//  - while a finger walks or brakes the creature, a line from the creature to the finger and the
//    lit sector of the walking direction the finger selects (white walking, black braking).
// In every level it sets the opacity of the creature's reach indicator (25 while the creature holds
// on, 76 in the air, 0 when it dies or the level is won).
//
// One per level, made and kept by the creature layer; it registers itself as the controls' auto-aim
// receiver while it exists.
#include <string>

#include "framework/CCNode.h"
#include "input/ControlFeedback.h"
#include "render/SimpleRenderData.h"

class AutoAimVisualizer : public CCNode, public AutoAimReceiver {
public:
    static constexpr const char* kShaderName = "PositionColorUColor";
    static constexpr int kFlashVerts = 362;
    static constexpr int kMissFlashVerts = 91;
    static constexpr int kWalkXVerts = 8;
    static constexpr int kWalkHighlightVerts = 91;
    static constexpr float kRadius = 200;
    static constexpr float kFlashTime = 0.18f;
    static constexpr float kMinSectorAngle = 0.06981317007977318f;  // 4 degrees
    static constexpr float kFrameTime = 0.016666668f;
    static constexpr int kPressWalk = 0, kPressBrake = 1, kPressPull = 2;

    // Builds the visualiser for the level and registers it as the instance.
    static RefPtr<AutoAimVisualizer> init(const std::string& levelName);
    using CCNode::init;
    // The registered visualiser, or null.
    static AutoAimVisualizer* instance();
    ~AutoAimVisualizer() override;

    void onRopeSucceededTowards(cpVect tapped, cpVect ropeLocation) override;
    void onRopeFailedTowards(cpVect tapped) override;
    void onWalkTouchAt(cpVect p, bool isBrake) override;
    void onPullAt(cpVect p) override;
    void onPressEnded() override;

    // The flash, the press line and sector, the reach indicator; draw() ticks a sixtieth of a second.
    void tick(float dt);
    void draw() override;

    // 0 along the normal, 1 to its left, 2 against it, 3 to its right.
    static int walkSectorFrom(float angle);
    void updateWalkColors(bool braking, cpVect normal, cpVect pressDir);
    void updateColorsWithSectorAngle(float angle, float maxOpacity);

    SimpleRenderData* autoAimFlash() const { return autoAimFlash_.get(); }
    SimpleRenderData* autoAimMissFlash() const { return autoAimMissFlash_.get(); }
    SimpleRenderData* pressLine() const { return pressLine_.get(); }
    SimpleRenderData* walkX() const { return walkX_.get(); }
    SimpleRenderData* walkHighlight() const { return walkHighlight_.get(); }

    float flashTimer() const { return flashTimer_; }
    float currentSectorAngle() const { return currentSectorAngle_; }
    float currentDir() const { return currentDir_; }
    cpVect currentTarget() const { return currentTarget_; }
    const ccColor4F& currentColor() const { return currentColor_; }
    bool prevRopeFailed() const { return prevRopeFailed_; }
    bool isPressing() const { return isPressing_; }
    int pressMode() const { return pressMode_; }
    cpVect pressPosition() const { return pressPosition_; }
    bool visualisationsEnabled() const { return visualisationsEnabled_; }
    const std::string& levelName() const { return levelName_; }

private:
    void drawData(SimpleRenderData* data, unsigned mode);

    RefPtr<SimpleRenderData> autoAimFlash_;
    RefPtr<SimpleRenderData> autoAimMissFlash_;
    float flashTimer_ = 0;
    float currentSectorAngle_ = 0;
    float currentDir_ = 0;
    cpVect currentTarget_ = cpvzero;
    int colorLocation_ = -1;
    ccColor4F currentColor_{1, 1, 1, 1};
    bool prevRopeFailed_ = false;
    RefPtr<SimpleRenderData> pressLine_;
    bool isPressing_ = false;
    int pressMode_ = kPressWalk;
    cpVect pressPosition_ = cpvzero;
    RefPtr<SimpleRenderData> walkX_;
    RefPtr<SimpleRenderData> walkHighlight_;
    bool visualisationsEnabled_ = false;
    std::string levelName_;
};
