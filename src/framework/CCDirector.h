#pragma once
// The director runs the scene graph: it owns the scheduler, the action manager and the touch
// dispatcher, holds the running scene and the scene stack, and draws one frame per drawScene().
// Each drawn frame advances the scheduler by exactly the animation interval (1/60 s), never by
// the measured time, so updates and actions are frame-locked and runs repeat exactly.
#include <functional>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCScheduler.h"
#include "platform/Ref.h"

class CCActionManager;
class CCDirector;
class CCNode;
class CCScene;
class CCTouchDispatcher;

enum ccDirectorProjection {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 3,
    kCCDirectorProjectionDefault = kCCDirectorProjection2D,
};

class CCDirectorDelegate {
public:
    virtual ~CCDirectorDelegate() = default;
    // The projection was set up again for a new view size (reshapeProjection).
    virtual void directorDidReshapeProjection(CCDirector* director) = 0;
    // With kCCDirectorProjectionCustom the delegate loads the projection matrix itself.
    virtual void updateProjection() {}
};

class CCDirector : public Ref {
public:
    static CCDirector* sharedDirector();
    // Drops the shared director and everything it runs (tests use it to start fresh).
    static void purgeSharedDirector();

    // ---- scenes ----
    CCScene* runningScene() const { return runningScene_.get(); }
    // Starts with a scene; later changes go through replaceScene.
    void runWithScene(CCScene* scene);
    // The new scene replaces the running one at the start of the next drawn frame's drawing
    // (after that frame's scheduler update, so a scene replaced during the update is drawn at once).
    void replaceScene(CCScene* scene);
    void pushScene(CCScene* scene);
    void popScene();
    size_t sceneStackSize() const { return scenes_.size(); }
    // Whether the outgoing scene gets its cleanup when replaced (true).
    bool sendCleanupToScene() const { return sendCleanupToScene_; }

    // ---- the loop ----
    // One whole frame: advance the scheduler by one animation interval unless paused (or by 0
    // after setNextDeltaTimeZero), switch to a pending scene, clear, visit the running scene and
    // count the frame. It does not present the frame.
    void drawScene();
    // drawScene() and then the present callback, for code that must show a frame while the main
    // loop is not running (the loading screen between loading stages). Called from inside a frame
    // it draws the running scene again without advancing time, then presents.
    void drawSceneNow();
    // Called by drawSceneNow to show the frame (the platform layer sets it to swap buffers).
    void setPresentCallback(std::function<void()> present) { present_ = std::move(present); }

    void pause();
    void resume();
    bool isPaused() const { return isPaused_; }
    // The platform's frame loop draws frames only while the director is animating.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return isAnimating_; }
    void setNextDeltaTimeZero(bool zero) { nextDeltaTimeZero_ = zero; }
    bool nextDeltaTimeZero() const { return nextDeltaTimeZero_; }
    ccTime animationInterval() const { return animationInterval_; }
    // The fixed time each frame advances; non-positive or non-finite values are refused.
    void setAnimationInterval(ccTime interval);
    // Ends the run: the scenes leave the stage and are released, animation stops.
    void end();
    bool hasEnded() const { return ended_; }
    unsigned totalFrames() const { return totalFrames_; }
    // The time the last frame advanced the scheduler by.
    ccTime deltaTime() const { return deltaTime_; }

    // ---- view and projection ----
    // Sets the 2D projection and viewport for a view of this size in pixels, remembers the size
    // and tells the delegate.
    void reshapeProjection(const CCSize& sizeInPixels);
    // The drawing zoom: the 2D projection spans the view's size in points times this factor, so
    // the game can keep a drawing space of a fixed height whatever the window (its device zoom).
    // Asked at the start of every frame; the projection is set again when the answer changes.
    // Without a source, or for an answer that is not a positive finite number, the zoom is 1.
    void setDrawingZoomSource(std::function<double()> source);
    double drawingZoom() const;
    // Sets the projection again when the drawing zoom moved since it was last set. The frames
    // drawn here do it themselves; code that draws outside them (a forced loading picture) calls it.
    void followDrawingZoom();
    void setWinSizeInPixels(const CCSize& sizeInPixels) { reshapeProjection(sizeInPixels); }
    ccDirectorProjection projection() const { return projection_; }
    void setProjection(ccDirectorProjection p);
    void setDepthTest(bool on);
    bool depthTest() const { return depthTest_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool displayStats() const { return displayStats_; }
    void setClearColor(const ccColor4F& c) { clearColor_ = c; }
    ccColor4F clearColor() const { return clearColor_; }
    // Whether drawScene issues GL calls. Off before a GL context exists (and in GL-free tests).
    void setGLEnabled(bool on) { glEnabled_ = on; }
    bool isGLEnabled() const { return glEnabled_; }

    // Desktop displays have no separate retina mode: always false, and the scale stays as it is.
    bool enableRetinaDisplay(bool enabled);
    double contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(double s);

    // Size of the drawing space (the view's size in points times the drawing zoom: what the game
    // lays out against) and of the view in pixels.
    CCSize winSize() const;
    CCSize winSizeInPixels() const { return winSizeInPixels_; }
    CCSize displaySizeInPixels() const { return winSizeInPixels_; }
    // View coordinates (points, y down) to the drawing space (y up, zoomed), and back.
    CCPoint convertToGL(const CCPoint& viewPoint) const;
    CCPoint convertToUI(const CCPoint& glPoint) const;

    CCDirectorDelegate* delegate() const { return delegate_; }
    void setDelegate(CCDirectorDelegate* d) { delegate_ = d; }

    CCScheduler* scheduler() const { return scheduler_.get(); }
    void setScheduler(CCScheduler* s);
    CCActionManager* actionManager() const { return actionManager_.get(); }
    void setActionManager(CCActionManager* m);
    CCTouchDispatcher* touchDispatcher() const { return touchDispatcher_.get(); }

    // A node drawn over every scene (null for none).
    CCNode* notificationNode() const { return notificationNode_.get(); }
    void setNotificationNode(CCNode* n);

    ~CCDirector() override;

private:
    CCDirector();
    void setNextScene();
    void setupProjection();

    RefPtr<CCScene> runningScene_;
    RefPtr<CCScene> nextScene_;
    std::vector<RefPtr<CCScene>> scenes_;
    RefPtr<CCNode> notificationNode_;
    RefPtr<CCScheduler> scheduler_;
    RefPtr<CCActionManager> actionManager_;
    RefPtr<CCTouchDispatcher> touchDispatcher_;
    CCDirectorDelegate* delegate_ = nullptr;
    std::function<void()> present_;

    ccTime animationInterval_ = 1.0 / 60.0;
    ccTime deltaTime_ = 0;
    unsigned totalFrames_ = 0;
    bool isPaused_ = false;
    bool isAnimating_ = false;
    bool nextDeltaTimeZero_ = false;
    bool sendCleanupToScene_ = false;
    bool ended_ = false;
    bool depthTest_ = false;
    bool displayStats_ = false;
    bool glEnabled_ = true;
    bool drawing_ = false;
    bool redrawing_ = false;
    ccDirectorProjection projection_ = kCCDirectorProjection2D;
    ccColor4F clearColor_{0, 0, 0, 1};
    double contentScaleFactor_ = 1.0;
    CCSize winSizeInPixels_{1024, 768};
    std::function<double()> drawingZoomSource_;
    double projectedZoom_ = 1.0;  // the drawing zoom the projection was last set with
};
