#pragma once
// The base of every object in the scene graph. A node has a position, anchor point, content
// size, rotation (clockwise degrees), scale and skew, keeps its children ordered by z then by
// the order they were added, runs actions and scheduled selectors, and draws itself and its
// children in visit().
#include <string>
#include <vector>

#include "framework/CCAffineTransform.h"
#include "framework/CCGeometry.h"
#include "framework/CCScheduler.h"
#include "platform/Ref.h"

class CCAction;
class CCActionManager;
class CCGLProgram;
class CCCamera;

constexpr int kCCNodeTagInvalid = -1;

class CCNode : public Ref {
public:
    CCNode();
    ~CCNode() override;

    static RefPtr<CCNode> node();
    virtual bool init() { return true; }

    // ---- children ----
    // Adds a child at z (default: the child's own z order) with a tag (default: its own tag).
    // A child that already has a parent is refused with a logged error.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int z);
    virtual void addChild(CCNode* child, int z, int tag);
    CCNode* getChildByTag(int tag) const;
    const std::vector<RefPtr<CCNode>>& children() const { return children_; }
    size_t childrenCount() const { return children_.size(); }
    CCNode* parent() const { return parent_; }
    void setParent(CCNode* p) { parent_ = p; }

    // Removal with cleanup stops the removed nodes' actions and scheduled selectors.
    void removeFromParentAndCleanup(bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeChild(CCNode* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup = true);
    // Moves the child to z; it then comes after every other child of that z.
    virtual void reorderChild(CCNode* child, int z);
    // Children are kept sorted as they are added; kept for callers that ask for it.
    virtual void sortAllChildren() {}

    // ---- properties ----
    int zOrder() const { return zOrder_; }
    // Only the value; a node in a parent is moved with reorderChild.
    void setZOrder(int z) { zOrder_ = z; }
    float vertexZ() const { return vertexZ_; }
    void setVertexZ(float z) { vertexZ_ = z; }
    unsigned orderOfArrival() const { return orderOfArrival_; }
    void setOrderOfArrival(unsigned o) { orderOfArrival_ = o; }

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void* userData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }
    Ref* userObject() const { return userObject_.get(); }
    void setUserObject(Ref* o) { userObject_ = o; }

    virtual bool visible() const { return visible_; }
    bool isVisible() const { return visible(); }
    virtual void setVisible(bool v) { visible_ = v; }

    const CCPoint& position() const { return position_; }
    virtual void setPosition(const CCPoint& p);
    void setPosition(double x, double y) { setPosition(CCPoint(x, y)); }
    const CCPoint& anchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const CCPoint& p);
    const CCPoint& anchorPointInPoints() const { return anchorPointInPoints_; }
    bool ignoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }
    virtual void setIgnoreAnchorPointForPosition(bool v);
    const CCSize& contentSize() const { return contentSize_; }
    virtual void setContentSize(const CCSize& s);

    // Clockwise, in degrees.
    double rotation() const { return rotation_; }
    virtual void setRotation(double degrees);
    // The common scale; reading it when scaleX and scaleY differ logs a warning and gives scaleX.
    double scale() const;
    virtual void setScale(double s);
    double scaleX() const { return scaleX_; }
    virtual void setScaleX(double s);
    double scaleY() const { return scaleY_; }
    virtual void setScaleY(double s);
    double skewX() const { return skewX_; }
    virtual void setSkewX(double degrees);
    double skewY() const { return skewY_; }
    virtual void setSkewY(double degrees);

    // The game's pixel vocabulary: straight pass-throughs of the point values.
    void setPositionInPixels(const CCPoint& p) { setPosition(p); }
    CCPoint positionInPixels() const { return position_; }
    CCSize contentSizeInPixels() const { return contentSize_; }
    void setContentSizeInPixels(const CCSize& s) { setContentSize(s); }
    // The rectangle at (0, 0) with the content size: position, anchor, scale and rotation do not enter it.
    CCRect boundingBoxInPixels() const { return CCRect(CCPointZero, contentSize_); }

    // The content rectangle transformed into the parent's space.
    CCRect boundingBox();

    // ---- life cycle ----
    bool isRunning() const { return isRunning_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops actions and scheduled selectors of this node and its children.
    virtual void cleanup();

    // ---- drawing ----
    virtual void draw() {}
    virtual void visit();
    // Multiplies the current model-view matrix by this node's transform.
    void transform();
    // Applies the transforms of this node's ancestors and this node to the model-view matrix.
    void transformAncestors();

    CCGLProgram* shaderProgram() const;
    void setShaderProgram(CCGLProgram* program);
    // Convenience for draw(): use the program and set its built-in uniforms.
    void useShaderProgramWithBuiltins();

    // ---- transforms ----
    virtual CCAffineTransform nodeToParentTransform();
    CCAffineTransform parentToNodeTransform();
    CCAffineTransform nodeToWorldTransform();
    CCAffineTransform worldToNodeTransform();
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    // Relative to the anchor point instead of the lower-left corner.
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    // A touch's location (view coordinates, y down) in this node's space.
    CCPoint convertTouchToNodeSpace(class CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(class CCTouch* touch);
    // The node transform changed (position, anchor, size, rotation, scale, skew).
    bool isTransformDirty() const { return isTransformDirty_; }
    void setTransformDirty() { isTransformDirty_ = isInverseDirty_ = true; }

    // ---- actions ----
    CCActionManager* actionManager() const;
    void setActionManager(CCActionManager* m);
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned numberOfRunningActions();

    // ---- scheduling ----
    CCScheduler* scheduler() const;
    void setScheduler(CCScheduler* s);
    // update(dt) every frame, at priority 0 or the given one (lower runs first).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    virtual void unscheduleUpdate();
    virtual void update(ccTime dt);
    // A named selector every `interval` seconds (0: every frame), with the time since its last call.
    void schedule(const std::string& key, SEL_SCHEDULE selector, ccTime interval = 0);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    std::string description() const;

protected:
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool doCleanup);

    std::vector<RefPtr<CCNode>> children_;
    CCNode* parent_ = nullptr;

    CCPoint position_;
    CCPoint anchorPoint_;
    CCPoint anchorPointInPoints_;
    CCSize contentSize_;
    double rotation_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    double skewX_ = 0, skewY_ = 0;
    float vertexZ_ = 0;
    int zOrder_ = 0;
    unsigned orderOfArrival_ = 0;
    int tag_ = kCCNodeTagInvalid;
    bool visible_ = true;
    bool ignoreAnchorPointForPosition_ = false;
    bool isRunning_ = false;
    bool isTransformDirty_ = true;
    bool isInverseDirty_ = true;
    CCAffineTransform transform_;
    CCAffineTransform inverse_;

    void* userData_ = nullptr;
    RefPtr<Ref> userObject_;
    RefPtr<CCGLProgram> shaderProgram_;
    RefPtr<CCActionManager> actionManager_;
    RefPtr<CCScheduler> scheduler_;

private:
    static unsigned globalOrderOfArrival_;
};
