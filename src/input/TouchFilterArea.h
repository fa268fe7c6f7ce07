#pragma once
// A circle of the level that the player's touches are limited to, for a tutorial that asks for a
// tap on one spot: while it is the controller's limiter, a touch outside the circle is refused or
// cancelled, and inside it only taps pass. A refusal flashes the overlay's red. Neither the outline
// nor the overlay is drawn; both are kept as render data for whoever shows them.
#include <array>
#include <vector>

#include <chipmunk/chipmunk.h>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "input/TouchData.h"

class TouchFilterArea : public CCLayer, public Tickable, public TouchLimiter {
public:
    static constexpr float kFlashSeconds = 0.15f;
    static constexpr float kFlashRed = 0.3f;
    using Color = std::array<float, 4>;

    // An area at that world point; it becomes the current controller's limiter and joins the
    // world's front-most layer.
    static RefPtr<TouchFilterArea> initAt(cpVect at, float radius);

    // Activating makes the area the current controller's limiter; deactivating gives it up.
    void setIsActivated(bool on);
    bool limitedTouch(TouchData* d) override;

    void tick(float dt) override;
    bool tickInPausedMode() override { return true; }
    bool isFinished() override { return false; }
    void onRemoveInWorld(GameRunner* world) override;
    void draw() override {}

    // Colours the overlay render data only; overlayColor() stays as created.
    void setOverlayColor(const Color& c) { overlayRenderColor_ = c; }

    cpVect center() const { return pos_; }
    cpVect pos() const { return pos_; }
    float radius() const { return radius_; }
    bool isActivated() const { return isActivated_; }
    bool isFlashing() const { return isFlashing_; }
    float flashFadeInTimer() const { return flashFadeInTimer_; }
    float flashFadeOutTimer() const { return flashFadeOutTimer_; }
    const Color& overlayColor() const { return overlayColor_; }
    // The colour the overlay render data has now.
    const Color& overlayRenderColor() const { return overlayRenderColor_; }
    bool isTapArea() const { return isTapArea_; }
    void setIsTapArea(bool b) { isTapArea_ = b; }
    // Centre then 33 rim points (the last closing the circle), world coordinates.
    const std::vector<CCPoint>& outline() const { return outline_; }
    // The full-screen quad in pixels.
    const std::vector<CCPoint>& overlayQuad() const { return overlay_; }

private:
    std::vector<CCPoint> outline_;
    std::vector<CCPoint> overlay_;
    cpVect pos_ = cpvzero;
    float radius_ = 0;
    bool isActivated_ = false;
    bool isFlashing_ = false;
    float flashFadeInTimer_ = 0;
    float flashFadeOutTimer_ = 0;
    Color overlayColor_{0, 0, 0, 0.5f};
    Color overlayRenderColor_{0, 0, 0, 0.5f};
    bool isTapArea_ = false;
};
