#pragma once
// The level camera. Each frame the level layer gives it a target point and the target's velocity and
// steps it: the centre moves towards the target at a capped speed, is confined to an optional axis
// segment and to four limits that level events can move during play; then the pannable nodes (the
// scroller) are placed so that the centre is in the middle of the screen and the proxy layers are told
// how far the view moved. It also answers whether points, boxes and sprites are on screen.
#include <chipmunk/chipmunk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "platform/Ref.h"

class PanCamera : public Ref, public EventListener {
public:
    static constexpr float kDefaultMaxSpeed = 600.0f;

    // Only the rectangle's width and height are used. Registers for the camera events on the current
    // event bus and becomes the current camera.
    explicit PanCamera(const CCRect& worldBoundary);
    static RefPtr<PanCamera> initWithWorldBoundary(const CCRect& worldBoundary) {
        return makeRef<PanCamera>(worldBoundary);
    }
    ~PanCamera() override;

    // The current camera, or null.
    static PanCamera* instance();
    static void setInstance(PanCamera* camera);

    // One camera step with the world step dt (0 places the camera without easing on the first step).
    void step(float dt);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // A layer told of every camera move (onCameraMoved(change, clampedOffset)), and ticked with the
    // camera when it has tick(float). Kept.
    template <class T>
    void addProxied(T* layer) {
        if (!layer) return;
        Proxy proxy;
        proxy.hold = layer;
        proxy.onMoved = [layer](CCPoint delta, CCPoint clamped) { layer->onCameraMoved(delta, clamped); };
        if constexpr (requires(T* l, float dt) { l->tick(dt); }) proxy.tick = [layer](float dt) { layer->tick(dt); };
        proxys_.push_back(std::move(proxy));
    }
    // A node whose position becomes the camera offset every step. Kept.
    void addPannable(CCNode* node) {
        if (node) pannables_.push_back(node);
    }
    size_t proxyCount() const { return proxys_.size(); }
    // The object registered as proxy number i (in registration order).
    Ref* proxyAt(size_t i) const { return i < proxys_.size() ? proxys_[i].hold.get() : nullptr; }
    const std::vector<RefPtr<CCNode>>& pannables() const { return pannables_; }

    virtual CCPoint clamp(CCPoint p);
    CCPoint clampToAxis(CCPoint p) const;
    CCPoint calcOffset(CCPoint p) const { return CCPoint(halfScreenSize_.x - p.x, halfScreenSize_.y - p.y); }
    virtual CCPoint cameraOffset() { return calcOffset(limitToWB_ ? currentClampedCameraPos_ : currentCameraPos_); }
    bool limitToWorldBoundary() const { return limitToWB_; }
    void setLimitToWorldBoundary(bool limit) { limitToWB_ = limit; }

    // The view's edges around the current centre.
    float left() const { return float(currentCameraPos_.x - halfScreenSize_.x); }
    float right() const { return float(currentCameraPos_.x + halfScreenSize_.x); }
    float bottom() const { return float(currentCameraPos_.y - halfScreenSize_.y); }
    float top() const { return float(currentCameraPos_.y + halfScreenSize_.y); }
    // left, bottom, right, top.
    cpBB visibleArea() const;
    // Strictly inside the view.
    bool inScreen(CCPoint p) const;
    // 1 when the box overlaps the view (closed intervals), else 0.
    float inScreen(float left, float top, float bottom, float right) const;
    float bbInScreen(const CCRect& r) const;
    float cpBBInScreen(cpBB box) const;
    // The box from the sprite's parent's position to that position plus the sprite's content size,
    // against the view grown by 10 points on every side.
    bool spriteInScreen(CCNode* sprite) const;

    void forceCameraPos(CCPoint p);
    // The window changed size: the screen in world points is measured again, limits made from the
    // screen's width ("CENTERIZE", "CENTERIZE_RIGHT") are made again, the limits stay at least one
    // screen apart, and a camera already placed is placed again around its centre.
    void screenSizeChanged();
    void updatePannables() {}
    double inPixels(double v) const { return v; }
    CCPoint _halfScreenSizeVector() const { return halfScreenSize_; }

    // Limits (they stay at least one screen apart).
    void setLeftLimit(float v);
    void setRightLimit(int v);
    void setBottomLimit(int v);
    void setTopLimit(int v);
    float leftBoundary() const { return leftBoundary_; }
    float rightBoundary() const { return rightBoundary_; }
    float topBoundary() const { return topBoundary_; }
    float bottomBoundary() const { return bottomBoundary_; }
    const std::optional<float>& lbTarget() const { return lbTarget_; }
    const std::optional<float>& rbTarget() const { return rbTarget_; }
    const std::optional<float>& bbTarget() const { return bbTarget_; }
    const std::optional<float>& tbTarget() const { return tbTarget_; }

    void setCameraAxisFrom(CCPoint start, CCPoint end);
    bool hasCameraAxis() const { return hasCameraAxis_; }
    CCPoint cameraAxisStart() const { return cameraAxisStart_; }
    CCPoint cameraAxisEnd() const { return cameraAxisEnd_; }

    void setPanTarget(CCPoint p) { panTarget_ = p; }
    CCPoint panTarget() const { return panTarget_; }
    void setPanTargetVelocity(CCPoint v) { panTargetVelocity_ = v; }
    CCPoint panTargetVelocity() const { return panTargetVelocity_; }
    void setCameraMaxSpeed(float s) { cameraMaxSpeed_ = s; }
    float cameraMaxSpeed() const { return cameraMaxSpeed_; }
    CCPoint cameraSpeed() const { return cameraSpeed_; }
    bool panStarted() const { return panStarted_; }
    CCPoint currentCameraPos() const { return currentCameraPos_; }
    CCPoint currentClampedCameraPos() const { return currentClampedCameraPos_; }
    virtual CCPoint cameraStartPos() { return cameraStartPos_; }
    CCPoint clampedOffset() const { return clampedOffset_; }
    CCPoint halfScreenSize() const { return halfScreenSize_; }
    const CCRect& worldBoundary() const { return worldBoundary_; }
    bool verticalPanningLocked() const { return verticalPanningLocked_; }
    virtual bool verticalMovementLocked() { return verticalPanningLocked_; }

    // The pan move towards the target for one step of dt.
    CCPoint calcNewCameraPos(float dt) const;
    void updateBoundaries(float dt);

protected:
    // A camera over an empty world that listens to no events and is not made current (for cameras
    // that stand in for the level's in tests).
    PanCamera();

private:
    void setUpScreen(const CCRect& worldBoundary);
    // The limits that centre the view on the reference screen's width, or that show the level's
    // right end.
    void centerize();
    void centerizeRight();
    // Puts the camera at `pos` (held to its axis) and `clamped` (held to the world): pans the
    // pannable nodes and tells the proxies how far the clamped view moved.
    void placeCamera(CCPoint pos, CCPoint clamped);
    struct Proxy {
        RefPtr<Ref> hold;
        std::function<void(CCPoint, CCPoint)> onMoved;
        std::function<void(float)> tick;
    };
    float screenW() const { return float(2 * halfScreenSize_.x); }
    float screenH() const { return float(2 * halfScreenSize_.y); }
    static float overlap(float boxLeft, float boxTop, float boxBottom, float boxRight, float viewLeft, float viewTop,
                         float viewBottom, float viewRight);

    std::vector<Proxy> proxys_;
    std::vector<RefPtr<CCNode>> pannables_;
    CCRect worldBoundary_;
    CCPoint panTarget_;
    CCPoint currentCameraPos_;
    CCPoint currentClampedCameraPos_;
    float cameraMaxSpeed_ = kDefaultMaxSpeed;
    CCPoint cameraSpeed_;
    bool panStarted_ = false;
    CCPoint cameraStartPos_;
    CCPoint clampedOffset_;
    bool hasCameraAxis_ = false;
    CCPoint cameraAxisStart_, cameraAxisEnd_;
    bool limitToWB_ = true;
    CCPoint halfScreenSize_;
    float leftBoundary_ = 0, rightBoundary_ = 0, topBoundary_ = 0, bottomBoundary_ = 0;
    CCPoint panTargetVelocity_;
    std::optional<float> lbTarget_, rbTarget_, bbTarget_, tbTarget_;
    bool verticalPanningLocked_ = false;
    enum class ScreenWideLimits { None, Centerized, CenterizedRight };
    ScreenWideLimits screenWideLimits_ = ScreenWideLimits::None;  // the last of the two events, made again on a resize
};
