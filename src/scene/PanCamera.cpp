/*
 * Moves a 2D camera towards a pan target inside boundaries that level events can move. Events
 * listed in kCameraEvents set boundary targets, the maximum speed or a centred layout. Each step
 * first eases the boundaries towards their targets, then moves the camera towards panTarget_ at
 * most at the maximum speed. The position is projected onto an optional axis and clamped to the
 * boundaries before every pannable node is moved and the proxies are told. The instance is the
 * most recent camera built with a boundary, or the one given to setInstance.
 */
#include "scene/PanCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

// The destructor clears this only when it still points at the camera being destroyed.
PanCamera* gCurrentCamera = nullptr;

const char* const kCameraEvents[] = {"CAM_L",    "CAM_R",           "CAM_T", "CAM_B", "CAM_MAX_SPEED", "CENTERIZE",
                                     "CENTERIZE_RIGHT", "LOCK_VERTICAL_PANNING"};

// The number an event's text stands for: its leading numeric part, 0 for anything else. Level
// scripts fire these events, so a value that is not finite is refused.
float numberOf(const EventPayload& event) {
    const std::string& text = event.text();
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof reads only a leading number. For example, "120px" gives 120 and "abc" gives 0, while
    // "inf" or a value too large for a float is refused.
    float v = std::strtof(begin, &end);
    if (end == begin) return 0.0f;
    if (!std::isfinite(v)) {
        zlog::error("camera: event value \"{}\" is not a finite number; 0 is used", text);
        return 0.0f;
    }
    return v;
}

// Whole part of a limit, held to the range of a 32-bit integer.
int truncated(float v) {
    if (!std::isfinite(v)) return 0;
    // Truncates towards zero: 3.7 becomes 3, -3.7 becomes -3, and 5e9 is held to 2000000000.
    // Values that are not finite become 0.
    return static_cast<int>(std::clamp(v, -2.0e9f, 2.0e9f));
}

float screenWidthInWorld() { return float(Defaults::screenWidth()) * GLHelper::deviceZoom(); }

// The screen in world points, in whole points.
CCPoint screenSizeInWorld() {
    const float zoom = GLHelper::deviceZoom();
    // The size is truncated after multiplying: a width of 1000 at zoom 1.5 gives 1500, and a width
    // of 1000 at zoom 1.3335 gives 1333.
    return CCPoint(std::trunc(double(float(Defaults::screenWidth()) * zoom)),
                   std::trunc(double(float(Defaults::screenHeight()) * zoom)));
}

// The next limit of a boundary eased towards its target: the target itself once the boundary has
// reached it (the target is then dropped), the screen's edge while that is already past the target,
// else one step from the edge towards the target. `rising`: the limit grows towards its target
// (left and bottom); otherwise it shrinks (right and top).
float easedLimit(std::optional<float>& target, float boundary, float edge, float maxStep, bool rising) {
    // target must hold a value, and the callers check this. Example, rising: target 100, boundary
    // 40, edge 60, step 10 gives 70. With edge 120 it gives 120. With boundary 100 the target is
    // dropped and 100 is returned.
    const float t = *target;
    if (rising ? boundary >= t : boundary <= t) {
        target.reset();
        return t;
    }
    if (rising ? edge >= t : edge <= t) return edge;
    return rising ? std::min(t, edge + maxStep) : std::max(t, edge - maxStep);
}

}  // namespace

// The default camera has no boundary, registers for no events and does not become the instance.
PanCamera::PanCamera() { setUpScreen(CCRect()); }

PanCamera::PanCamera(const CCRect& worldBoundary) {
    setUpScreen(worldBoundary);
    if (EventSystem* bus = EventSystem::instance()) {
        for (const char* name : kCameraEvents) bus->registerListener(this, name);
    }
    // The newest camera built with a boundary replaces any earlier instance.
    gCurrentCamera = this;
}

// Boundaries start at the origin and span at least one screen. A world 800 wide on a screen 1024
// wide gives a right boundary of 1024. A size that is not finite counts as 0.
void PanCamera::setUpScreen(const CCRect& worldBoundary) {
    const CCPoint screen = screenSizeInWorld();
    const double sw = screen.x, sh = screen.y;
    halfScreenSize_ = CCPoint(sw / 2, sh / 2);
    const double w = std::isfinite(worldBoundary.size.width) ? worldBoundary.size.width : 0;
    const double h = std::isfinite(worldBoundary.size.height) ? worldBoundary.size.height : 0;
    leftBoundary_ = 0;
    bottomBoundary_ = 0;
    rightBoundary_ = float(std::max(w, sw));
    topBoundary_ = float(std::max(h, sh));
    limitToWB_ = true;
    worldBoundary_ = CCRect(0, 0, rightBoundary_, topBoundary_);
    cameraMaxSpeed_ = kDefaultMaxSpeed;
    panStarted_ = false;
}

PanCamera::~PanCamera() {
    if (gCurrentCamera == this) gCurrentCamera = nullptr;
}

PanCamera* PanCamera::instance() { return gCurrentCamera; }
void PanCamera::setInstance(PanCamera* camera) { gCurrentCamera = camera; }

void PanCamera::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    const float zoom = GLHelper::deviceZoom();
    if (eventName == "CAM_MAX_SPEED") {
        cameraMaxSpeed_ = numberOf(event);
    } else if (eventName == "CAM_L") {
        // SCREEN_WIDTH puts the left target one effective screen width left of the right target,
        // or of 0 if there is none. With rbTarget_ 2000, zoom 1 and width 1024, lbTarget_ becomes
        // 976.
        if (event.text() == "SCREEN_WIDTH")
            lbTarget_ = rbTarget_.value_or(0.0f) - zoom * float(Defaults::effectiveScreenW());
        else
            lbTarget_ = numberOf(event);
    } else if (eventName == "CAM_R") {
        if (event.text() == "SCREEN_WIDTH")
            rbTarget_ = zoom * float(Defaults::effectiveScreenW());
        else
            rbTarget_ = numberOf(event);
    } else if (eventName == "CAM_B") {
        bbTarget_ = numberOf(event);
    } else if (eventName == "CAM_T") {
        tbTarget_ = numberOf(event);
    } else if (eventName == "CENTERIZE") {
        centerize();
    } else if (eventName == "CENTERIZE_RIGHT") {
        centerizeRight();
    } else if (eventName == "LOCK_VERTICAL_PANNING") {
        verticalPanningLocked_ = true;
    }
}

void PanCamera::centerize() {
    const float w = screenWidthInWorld();
    // With a screen 1024 wide, d is 339, so the limits become 169.5 and 1193.5 and the camera
    // starts at -169.5.
    const float d = 1363.0f - w;
    leftBoundary_ = d / 2;
    rightBoundary_ = w + d / 2;
    cameraStartPos_ = CCPoint(-d / 2, 0);
    screenWideLimits_ = ScreenWideLimits::Centerized;
}

void PanCamera::centerizeRight() {
    float worldWidth = 0;
    if (GameRunner* world = GameRunner::instance(); world && world->levelLoader())
        worldWidth = float(world->levelLoader()->worldBoundary().size.width);
    // The limits cover the last screen width of the world. For a world 3000 wide and a screen 1024
    // wide, the left limit is 1976 and the start is -1976. With no runner or loader the width is 0
    // and the left limit is negative.
    leftBoundary_ = worldWidth - screenWidthInWorld();
    rightBoundary_ = worldWidth;
    cameraStartPos_ = CCPoint(-leftBoundary_, 0);
    screenWideLimits_ = ScreenWideLimits::CenterizedRight;
}

void PanCamera::screenSizeChanged() {
    const CCPoint screen = screenSizeInWorld();
    halfScreenSize_ = CCPoint(screen.x / 2, screen.y / 2);
    // A centred layout is recomputed for the new width first. The limits are then widened to hold
    // at least one screen.
    if (screenWideLimits_ == ScreenWideLimits::Centerized) centerize();
    if (screenWideLimits_ == ScreenWideLimits::CenterizedRight) centerizeRight();
    rightBoundary_ = std::max(rightBoundary_, float(leftBoundary_ + screen.x));
    topBoundary_ = std::max(topBoundary_, float(bottomBoundary_ + screen.y));
    worldBoundary_.size = CCSize(std::max(worldBoundary_.size.width, screen.x), std::max(worldBoundary_.size.height, screen.y));
    // Before the first step the camera has no position to re-place, so only the limits change.
    if (!panStarted_) return;
    const CCPoint p = clampToAxis(currentCameraPos_);
    placeCamera(p, limitToWB_ ? clamp(p) : p);
}

void PanCamera::step(float dt) {
    updateBoundaries(dt);
    CCPoint p;
    if (!panStarted_) {
        p = panTarget_;
        // The first step jumps straight to panTarget_ without easing.
        panStarted_ = true;
    } else {
        p = calcNewCameraPos(dt);
    }
    p = clampToAxis(p);
    placeCamera(p, limitToWB_ ? clamp(p) : p);
    // The loop runs over a copy of proxys_, so a tick that adds or removes proxies does not
    // disturb it.
    for (const Proxy& proxy : std::vector<Proxy>(proxys_))
        if (proxy.tick) proxy.tick(dt);
}

CCPoint PanCamera::calcNewCameraPos(float dt) const {
    const CCPoint d = panTarget_ - currentCameraPos_;
    const float dist = float(ccpLength(d));
    // Example: d is (30,40), the target's velocity (6,8), the maximum speed 100 and dt 0.1. Then
    // dist is 50, along 500, extra 10 and the step 11, so the camera moves 0.22 of d, by (6.6,
    // 8.8).
    const double along = d.x * panTargetVelocity_.x + d.y * panTargetVelocity_.y;
    // A target moving away from the camera lends the camera its speed along the way.
    const double extra = along > 0 ? along / ccpLength(d) : 0.0;
    const float stepLen = float((extra + cameraMaxSpeed_) * dt);
    // A distance under 0.0001, or a NaN one, snaps to the target and avoids dividing by it. So
    // does a step longer than the distance.
    if (!(dist >= 0.0001f) || stepLen > dist) return panTarget_;
    const double f = stepLen / dist;
    return CCPoint(currentCameraPos_.x + d.x * f, currentCameraPos_.y + d.y * f);
}

void PanCamera::updateBoundaries(float dt) {
    // The left limit keeps its float value, while the bottom, right and top limits are truncated
    // to integers before they are set.
    const float maxStep = cameraMaxSpeed_ * dt;
    if (lbTarget_) setLeftLimit(easedLimit(lbTarget_, leftBoundary_, left(), maxStep, true));
    if (bbTarget_) setBottomLimit(truncated(easedLimit(bbTarget_, bottomBoundary_, bottom(), maxStep, true)));
    if (rbTarget_) setRightLimit(truncated(easedLimit(rbTarget_, rightBoundary_, right(), maxStep, false)));
    if (tbTarget_) setTopLimit(truncated(easedLimit(tbTarget_, topBoundary_, top(), maxStep, false)));
}

// Each setter keeps at least one screen between opposite limits. A left limit of 900 with a right
// limit of 1500 and a screen 1024 wide becomes 476.
void PanCamera::setLeftLimit(float v) { leftBoundary_ = std::min(v, rightBoundary_ - screenW()); }
void PanCamera::setRightLimit(int v) { rightBoundary_ = std::max(float(v), leftBoundary_ + screenW()); }
void PanCamera::setBottomLimit(int v) { bottomBoundary_ = std::min(float(v), topBoundary_ - screenH()); }
void PanCamera::setTopLimit(int v) { topBoundary_ = std::max(float(v), bottomBoundary_ + screenH()); }

CCPoint PanCamera::clamp(CCPoint p) {
    if (!limitToWB_) return p;
    const float hw = float(halfScreenSize_.x), hh = float(halfScreenSize_.y);
    // The camera centre stays half a screen inside the limits. With limits 0 and 2000 and a
    // half-width of 512, x is held to the range 512 to 1488.
    const float minX = leftBoundary_ + hw, maxX = rightBoundary_ - hw;
    const float minY = bottomBoundary_ + hh, maxY = topBoundary_ - hh;
    // When the limits are closer than a screen the right and top bounds win.
    return CCPoint(std::min<double>(maxX, std::max<double>(minX, p.x)), std::min<double>(maxY, std::max<double>(minY, p.y)));
}

void PanCamera::setCameraAxisFrom(CCPoint start, CCPoint end) {
    hasCameraAxis_ = true;
    cameraAxisStart_ = start;
    cameraAxisEnd_ = end;
}

CCPoint PanCamera::clampToAxis(CCPoint p) const {
    if (!hasCameraAxis_) return p;
    const CCPoint a = cameraAxisStart_;
    const CCPoint ab = cameraAxisEnd_ - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    // An axis of no length confines the camera to its one point.
    if (!(len2 > 0)) return a;
    // Projects p onto the segment from start to end. On the axis (0,0)-(100,0), the point (50,30)
    // maps to (50,0), (150,5) to the end (100,0), and (-10,0) to the start.
    const double t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2;
    const CCPoint q(ab.x * t, ab.y * t);
    if (float(q.x * ab.x + q.y * ab.y) <= 0) return a;
    if (q.x * q.x + q.y * q.y >= len2) return cameraAxisEnd_;
    return CCPoint(a.x + q.x, a.y + q.y);
}

cpBB PanCamera::visibleArea() const { return cpBBNew(left(), bottom(), right(), top()); }

bool PanCamera::inScreen(CCPoint p) const {
    // The inequalities are strict, so a point exactly half a screen away from the centre counts as
    // outside.
    return std::abs(p.x - currentCameraPos_.x) < halfScreenSize_.x && std::abs(p.y - currentCameraPos_.y) < halfScreenSize_.y;
}

float PanCamera::overlap(float boxLeft, float boxTop, float boxBottom, float boxRight, float viewLeft, float viewTop,
                         float viewBottom, float viewRight) {
    // Gives 1 when the box and the view overlap or touch on both axes, else 0. A box whose right
    // edge lies exactly on the view's left edge counts as touching.
    const bool onX = viewLeft > boxLeft ? boxRight >= viewLeft : boxLeft <= viewRight;
    const bool onY = viewBottom > boxBottom ? boxTop >= viewBottom : boxBottom <= viewTop;
    return onX && onY ? 1.0f : 0.0f;
}

float PanCamera::inScreen(float l, float t, float b, float r) const { return overlap(l, t, b, r, left(), top(), bottom(), right()); }

float PanCamera::bbInScreen(const CCRect& rect) const {
    const float x = float(rect.origin.x), y = float(rect.origin.y);
    return inScreen(x, float(rect.origin.y + rect.size.height), y, float(rect.origin.x + rect.size.width));
}

float PanCamera::cpBBInScreen(cpBB box) const { return inScreen(float(box.l), float(box.t), float(box.b), float(box.r)); }

bool PanCamera::spriteInScreen(CCNode* sprite) const {
    // A sprite without a parent is never on screen. The parent's pixel position serves as the
    // origin and the sprite's box gives only the size, checked against the view widened by 10 on
    // each side.
    if (!sprite || !sprite->parent()) return false;
    const CCPoint origin = sprite->parent()->positionInPixels();
    const CCRect box = sprite->boundingBoxInPixels();
    const float l = float(origin.x), b = float(origin.y);
    const float r = float(origin.x + box.size.width), t = float(origin.y + box.size.height);
    constexpr float kMargin = 10.0f;
    return overlap(l, t, b, r, left() - kMargin, top() + kMargin, bottom() - kMargin, right() + kMargin) != 0.0f;
}

void PanCamera::forceCameraPos(CCPoint p) {
    const CCPoint a = clampToAxis(p);
    const CCPoint c = clamp(p);
    // panTarget_ gets the boundary-clamped point, while the camera position is the point projected
    // onto the axis, so later steps pan from there towards the clamped target.
    panTarget_ = c;
    placeCamera(a, c);
}

void PanCamera::placeCamera(CCPoint pos, CCPoint clamped) {
    // Pannable nodes follow the clamped point when limitToWB_ is set, else the raw one. Proxies
    // always receive the clamped offset and its change since the last placement, over a copy of
    // the list.
    const CCPoint pannedTo = calcOffset(limitToWB_ ? clamped : pos);
    for (const RefPtr<CCNode>& node : pannables_) node->setPositionInPixels(pannedTo);
    const CCPoint o = calcOffset(clamped);
    const CCPoint delta = o - clampedOffset_;
    for (const Proxy& proxy : std::vector<Proxy>(proxys_)) proxy.onMoved(delta, o);
    clampedOffset_ = o;
    currentCameraPos_ = pos;
    currentClampedCameraPos_ = clamped;
}
