/*
 * Implements the director singleton. It owns the scheduler, action manager and touch dispatcher,
 * and drives scene changes and per-frame drawing. The scene calls (run, replace, push, pop) only
 * edit the scene stack and set nextScene_. The actual switch happens inside drawScene through
 * setNextScene, which sends exit and cleanup to the outgoing scene and enter to the incoming one.
 * drawScene advances the scheduler by a fixed interval, which also updates actions through a
 * system-priority callback. It then applies any pending scene, re-projects if the drawing zoom
 * changed, clears the buffers, and visits the scene and the notification node. Projection and
 * coordinate conversion take their window size in points from the pixel size, the content scale
 * and the drawing zoom.
 */
#include "framework/CCDirector.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "framework/CCActionManager.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

namespace {
RefPtr<CCDirector>& sharedInstance() {
    static RefPtr<CCDirector> d;
    return d;
}
}  // namespace

CCDirector* CCDirector::sharedDirector() {
    auto& d = sharedInstance();
    // The director is created lazily on first use.
    if (!d) d = RefPtr<CCDirector>(new CCDirector());
    return d.get();
}

void CCDirector::purgeSharedDirector() {
    auto& d = sharedInstance();
    if (!d) return;
    // The local copy keeps the director alive through end(). reset() then drops only the
    // singleton's reference; other RefPtr holders keep the object alive.
    RefPtr<CCDirector> old = d;
    old->end();
    d.reset();
}

CCDirector::CCDirector() {
    scheduler_ = makeRef<CCScheduler>();
    actionManager_ = makeRef<CCActionManager>();
    touchDispatcher_ = makeRef<CCTouchDispatcher>();
    CCActionManager* am = actionManager_.get();
    // The action manager advances through this scheduler callback every frame. The raw pointer it
    // captures depends on actionManager_ owning the manager and on the callback being unscheduled
    // before the manager is replaced or destroyed.
    scheduler_->scheduleUpdateForTarget(am, kCCPrioritySystem, false, [am](ccTime dt) { am->update(dt); });
}

CCDirector::~CCDirector() {
    // Let the scenes leave the stage while the scheduler, action manager and dispatcher still exist.
    if (runningScene_ || !scenes_.empty()) end();
    // Removes the callback whose captured raw pointer would otherwise outlive the director.
    if (scheduler_ && actionManager_) scheduler_->unscheduleUpdateForTarget(actionManager_.get());
}

// ---- scenes ----

void CCDirector::runWithScene(CCScene* scene) {
    if (!scene) {
        zlog::error("CCDirector::runWithScene: null scene");
        return;
    }
    if (runningScene_) {
        zlog::warn("CCDirector::runWithScene: a scene is already running; replacing it");
        // A second run call goes through replaceScene, so the stack does not grow.
        replaceScene(scene);
        return;
    }
    ended_ = false;
    pushScene(scene);
    // This only sets a flag; frames come from whoever calls drawScene.
    startAnimation();
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene) {
        zlog::error("CCDirector::replaceScene: null scene");
        return;
    }
    ended_ = false;
    sendCleanupToScene_ = true;
    // Replacing a scene overwrites the top of the stack. The scene currently shown stays alive
    // through runningScene_ until the switch, when it also receives cleanup.
    if (scenes_.empty()) {
        scenes_.push_back(RefPtr<CCScene>(scene));
    } else {
        scenes_.back() = scene;
    }
    nextScene_ = scene;
}

void CCDirector::pushScene(CCScene* scene) {
    if (!scene) {
        zlog::error("CCDirector::pushScene: null scene");
        return;
    }
    // A pushed-over scene exits without cleanup, so it can come back intact after popScene.
    sendCleanupToScene_ = false;
    scenes_.push_back(RefPtr<CCScene>(scene));
    nextScene_ = scene;
}

void CCDirector::popScene() {
    if (scenes_.empty()) {
        zlog::warn("CCDirector::popScene: no scene to pop");
        return;
    }
    // The popped scene is still held by runningScene_ until setNextScene runs. Popping the last
    // scene ends the director.
    scenes_.pop_back();
    if (scenes_.empty()) {
        end();
        return;
    }
    sendCleanupToScene_ = true;
    nextScene_ = scenes_.back();
}

void CCDirector::setNextScene() {
    RefPtr<CCScene> incoming = nextScene_;
    nextScene_.reset();
    // nextScene_ is cleared first. A pending scene that is already running, such as one replaced
    // with itself, changes nothing.
    if (incoming == runningScene_) return;
    RefPtr<CCScene> outgoing = runningScene_;
    if (outgoing) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        // The outgoing scene is fully exited, and cleaned up if needed, before the incoming scene
        // enters. The local copy keeps it alive after runningScene_ is reassigned.
        if (sendCleanupToScene_) outgoing->cleanup();
    }
    runningScene_ = incoming;
    if (runningScene_) {
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    }
}

// Ending always cleans up the running scene, even one that was pushed over others, and drops the
// whole stack and the notification node. Calling it again with nothing running only resets flags.
void CCDirector::end() {
    ended_ = true;
    nextScene_.reset();
    if (runningScene_) {
        RefPtr<CCScene> outgoing = runningScene_;
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        outgoing->cleanup();
    }
    runningScene_.reset();
    scenes_.clear();
    stopAnimation();
    if (notificationNode_) {
        notificationNode_->onExit();
        notificationNode_->cleanup();
        notificationNode_.reset();
    }
}

// ---- loop ----

void CCDirector::pause() { isPaused_ = true; }

void CCDirector::resume() {
    if (!isPaused_) return;
    isPaused_ = false;
}

void CCDirector::startAnimation() { isAnimating_ = true; }
void CCDirector::stopAnimation() { isAnimating_ = false; }

void CCDirector::setAnimationInterval(ccTime interval) {
    // Writing the test as !(interval > 0) also rejects NaN, which fails every comparison.
    if (!(interval > 0) || !std::isfinite(interval)) {
        zlog::error("CCDirector::setAnimationInterval: bad interval {}", interval);
        return;
    }
    animationInterval_ = interval;
}

void CCDirector::drawScene() {
    // This guard refuses re-entrant frames; drawSceneNow is the route for drawing from inside one.
    if (drawing_) {
        zlog::error("CCDirector::drawScene: called while a frame is being drawn");
        return;
    }
    drawing_ = true;
    // The time step is always the fixed interval, except for one zero step when nextDeltaTimeZero_
    // is set.
    if (nextDeltaTimeZero_) {
        deltaTime_ = 0;
        nextDeltaTimeZero_ = false;
    } else {
        deltaTime_ = animationInterval_;
    }
    // Holding a reference stops a callback that purges the shared director from destroying it in
    // the middle of the frame.
    RefPtr<CCDirector> keep(this);
    // While paused, scheduled updates and actions freeze, but the scene is still drawn.
    if (!isPaused_) scheduler_->update(deltaTime_);

    if (nextScene_) setNextScene();
    followDrawingZoom();

    if (glEnabled_) {
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    // The local RefPtr keeps the scene or node alive during visit, even if that visit changes the
    // director's members.
    if (RefPtr<CCScene> scene = runningScene_) scene->visit();
    if (RefPtr<CCNode> n = notificationNode_) n->visit();
    kmGLPopMatrix();
    ++totalFrames_;
    drawing_ = false;
}

void CCDirector::drawSceneNow() {
    if (!drawing_) {
        drawScene();
        if (present_) present_();
        return;
    }
    // Called from inside a frame (start-up work that runs in a scene's draw and shows progress):
    // draw the running scene again without advancing time, and show it.
    if (redrawing_) return;
    // Nested calls made during the redraw return at once.
    redrawing_ = true;
    if (glEnabled_) {
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    // A zoom switched by the work of this frame applies from this picture on; the frame's own
    // transform under the pushed one is left as it is.
    followDrawingZoom();
    kmGLLoadIdentity();
    if (RefPtr<CCScene> scene = runningScene_) scene->visit();
    kmGLPopMatrix();
    if (present_) present_();
    redrawing_ = false;
}

// ---- view and projection ----

void CCDirector::reshapeProjection(const CCSize& sizeInPixels) {
    // Zero, negative, NaN and infinite sizes are rejected, and the previous size and projection
    // are kept.
    if (!(sizeInPixels.width > 0) || !(sizeInPixels.height > 0) || !std::isfinite(sizeInPixels.width) ||
        !std::isfinite(sizeInPixels.height)) {
        zlog::error("CCDirector::reshapeProjection: bad size {}x{}", sizeInPixels.width, sizeInPixels.height);
        return;
    }
    winSizeInPixels_ = sizeInPixels;
    setupProjection();
    if (delegate_) delegate_->directorDidReshapeProjection(this);
}

void CCDirector::setProjection(ccDirectorProjection p) {
    projection_ = p;
    setupProjection();
}

void CCDirector::setDrawingZoomSource(std::function<double()> source) {
    drawingZoomSource_ = std::move(source);
    followDrawingZoom();
}

double CCDirector::drawingZoom() const {
    const double z = drawingZoomSource_ ? drawingZoomSource_() : 1.0;
    return std::isfinite(z) && z > 0 ? z : 1.0;
}

void CCDirector::followDrawingZoom() {
    // The comparison is exact against the zoom recorded by the last setupProjection.
    if (drawingZoom() != projectedZoom_) setupProjection();
}

void CCDirector::setupProjection() {
    // The zoom is recorded before projecting, so followDrawingZoom stays quiet until the source's
    // value changes. The viewport is set in pixels; the projection uses winSize in points.
    projectedZoom_ = drawingZoom();
    const CCSize pts = winSize();
    if (glEnabled_) glViewport(0, 0, static_cast<GLsizei>(winSizeInPixels_.width), static_cast<GLsizei>(winSizeInPixels_.height));
    switch (projection_) {
        case kCCDirectorProjectionCustom:
            if (delegate_) {
                delegate_->updateProjection();
                break;
            }
            // With a custom projection and no delegate, control falls into the 3D case. There the
            // check fails, so control falls through again into the 2D setup.
            [[fallthrough]];
        case kCCDirectorProjection3D: {
            if (projection_ == kCCDirectorProjection3D) {
                // A 60-degree perspective whose plane z = 0 shows exactly the window.
                const float zeye = static_cast<float>(pts.height / 1.1566);
                kmGLMatrixMode(KM_GL_PROJECTION);
                kmGLLoadIdentity();
                kmGLMultMatrix(kmMat4PerspectiveProjection(60, static_cast<float>(pts.width / pts.height), 0.5f, zeye * 2));
                kmGLMatrixMode(KM_GL_MODELVIEW);
                kmGLLoadIdentity();
                kmGLTranslatef(static_cast<float>(-pts.width / 2), static_cast<float>(-pts.height / 2), -zeye);
                break;
            }
            [[fallthrough]];
        }
        case kCCDirectorProjection2D:
        default:
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            // The origin is at the bottom left, one unit is one point, and depth is kept within
            // ±1024.
            kmGLMultMatrix(kmMat4OrthographicProjection(0, static_cast<float>(pts.width), 0,
                                                        static_cast<float>(pts.height), -1024, 1024));
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            break;
    }
}

void CCDirector::setDepthTest(bool on) {
    // The flag is stored even without GL, and no GL state changes in that case.
    depthTest_ = on;
    if (!glEnabled_) return;
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// Always returns false, whatever the argument.
bool CCDirector::enableRetinaDisplay(bool) { return false; }

void CCDirector::setContentScaleFactor(double s) {
    if (!(s > 0) || !std::isfinite(s)) {
        zlog::error("CCDirector::setContentScaleFactor: bad scale {}", s);
        return;
    }
    contentScaleFactor_ = s;
    // A new scale changes winSize, so the projection is rebuilt right away.
    setupProjection();
}

CCSize CCDirector::winSize() const {
    const double z = drawingZoom();
    // Example: 2048×1536 pixels at scale 2 and zoom 1.5 gives 1536×1152 points.
    return CCSize(winSizeInPixels_.width / contentScaleFactor_ * z, winSizeInPixels_.height / contentScaleFactor_ * z);
}

CCPoint CCDirector::convertToGL(const CCPoint& p) const {
    const double z = drawingZoom();
    // The y axis is flipped and the zoom applied. Example: with zoom 1.5 and a 1152-point window
    // height, (10, 100) maps to (15, 1002), and convertToUI maps it back.
    return CCPoint(p.x * z, winSize().height - p.y * z);
}

CCPoint CCDirector::convertToUI(const CCPoint& p) const {
    const double z = drawingZoom();
    return CCPoint(p.x / z, (winSize().height - p.y) / z);
}

void CCDirector::setScheduler(CCScheduler* s) {
    // Null or the current scheduler is ignored. Otherwise the action manager's callback moves from
    // the old scheduler to the new one.
    if (!s || s == scheduler_.get()) return;
    scheduler_->unscheduleUpdateForTarget(actionManager_.get());
    scheduler_ = s;
    CCActionManager* am = actionManager_.get();
    scheduler_->scheduleUpdateForTarget(am, kCCPrioritySystem, false, [am](ccTime dt) { am->update(dt); });
}

void CCDirector::setActionManager(CCActionManager* m) {
    // The callback is rebound to the new manager on the same scheduler, so the old manager is no
    // longer updated.
    if (!m || m == actionManager_.get()) return;
    scheduler_->unscheduleUpdateForTarget(actionManager_.get());
    actionManager_ = m;
    scheduler_->scheduleUpdateForTarget(m, kCCPrioritySystem, false, [m](ccTime dt) { m->update(dt); });
}

void CCDirector::setNotificationNode(CCNode* n) {
    // The old node exits but gets no cleanup, unlike in end(). Setting the same node again makes
    // it exit and then re-enter.
    if (notificationNode_) notificationNode_->onExit();
    notificationNode_ = n;
    if (notificationNode_) notificationNode_->onEnter();
}

// ---- CCTouch helpers that need the director ----

CCPoint CCTouch::location() const { return CCDirector::sharedDirector()->convertToGL(point_); }
// Both touch locations go through the shared director's convertToGL, so they flip y and apply the
// current drawing zoom. The first such call creates the director if it does not exist yet.
CCPoint CCTouch::previousLocation() const { return CCDirector::sharedDirector()->convertToGL(prevPoint_); }
