/*
 * Implements the scene-graph node: child management, life-cycle propagation, the drawing
 * traversal, the cached local transform and its inverse, and thin forwarding to the action manager
 * and scheduler. Children live in a vector of strong references kept sorted by z and then by
 * arrival, and each child points back to its parent through a raw pointer that removal and
 * destruction reset. Adding or removing a child while the parent is running calls the child's
 * enter or exit callbacks right away. Property setters mark the transform dirty, and
 * nodeToParentTransform rebuilds and caches the matrix on its next use.
 */
#include "framework/CCNode.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCTouch.h"
#include "platform/Log.h"

// Each addChild and reorderChild takes the next value, so a later arrival gets a larger number.
unsigned CCNode::globalOrderOfArrival_ = 1;

CCNode::CCNode() {
    // Every node shares the director's scheduler and action manager unless setScheduler or
    // setActionManager replaces them.
    CCDirector* director = CCDirector::sharedDirector();
    scheduler_ = director->scheduler();
    actionManager_ = director->actionManager();
}

CCNode::~CCNode() {
    // A node that goes away while something still refers to it by pointer must not be called back.
    if (actionManager_) actionManager_->removeAllActionsFromTarget(this);
    if (scheduler_) scheduler_->unscheduleAllSelectorsForTarget(this);
    // Children may outlive this node through other references, so their raw back-pointers are
    // cleared.
    for (auto& child : children_) child->parent_ = nullptr;
}

RefPtr<CCNode> CCNode::node() {
    auto n = makeRef<CCNode>();
    // The result of init is ignored; the node is returned either way.
    n->init();
    return n;
}

// ---- children ----

void CCNode::addChild(CCNode* child) {
    if (!child) {
        zlog::error("CCNode::addChild: null child");
        return;
    }
    // Uses the child's own z and tag; the null check must come first because both are read through
    // the pointer.
    addChild(child, child->zOrder_, child->tag_);
}

void CCNode::addChild(CCNode* child, int z) {
    if (!child) {
        zlog::error("CCNode::addChild: null child");
        return;
    }
    addChild(child, z, child->tag_);
}

void CCNode::addChild(CCNode* child, int z, int tag) {
    if (!child) {
        zlog::error("CCNode::addChild: null child");
        return;
    }
    // Refusals: already parented, the node itself, or any ancestor. Example: for A→B→C,
    // C->addChild(A) walks up through B, then A, matches, and is refused.
    if (child->parent_) {
        zlog::error("CCNode::addChild: the child already has a parent");
        return;
    }
    if (child == this) {
        zlog::error("CCNode::addChild: a node cannot be its own child");
        return;
    }
    for (CCNode* p = parent_; p; p = p->parent_) {
        if (p == child) {
            zlog::error("CCNode::addChild: adding an ancestor as a child would make a cycle");
            return;
        }
    }
    // The child is inserted before its parent pointer is set, so the callbacks below see a fully
    // attached child.
    insertChild(child, z);
    child->tag_ = tag;
    child->parent_ = this;
    child->orderOfArrival_ = globalOrderOfArrival_++;
    // A child added to a running node enters at once, which resumes its scheduler and actions.
    if (isRunning_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::insertChild(CCNode* child, int z) {
    child->zOrder_ = z;
    // After every child with z' <= z: children stay ordered by z, then by arrival.
    auto pos = std::upper_bound(children_.begin(), children_.end(), z,
                                [](int zz, const RefPtr<CCNode>& c) { return zz < c->zOrder_; });
    children_.insert(pos, RefPtr<CCNode>(child));
}

CCNode* CCNode::getChildByTag(int tag) const {
    // Untagged nodes carry the invalid tag by default, so searching for it is refused instead of
    // matching them.
    if (tag == kCCNodeTagInvalid) {
        zlog::warn("CCNode::getChildByTag: invalid tag");
        return nullptr;
    }
    // Returns the first match in z-then-arrival order.
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

void CCNode::removeFromParentAndCleanup(bool doCleanup) {
    if (parent_) parent_->removeChild(this, doCleanup);
}

void CCNode::removeChild(CCNode* child, bool doCleanup) {
    if (!child) return;
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    // Removing a node that is not a child does nothing.
    if (it == children_.end()) return;
    detachChild(child, doCleanup);
}

void CCNode::removeChildByTag(int tag, bool doCleanup) {
    if (tag == kCCNodeTagInvalid) {
        zlog::warn("CCNode::removeChildByTag: invalid tag");
        return;
    }
    if (CCNode* child = getChildByTag(tag))
        removeChild(child, doCleanup);
    else
        zlog::warn("CCNode::removeChildByTag: no child with tag {}", tag);
}

void CCNode::detachChild(CCNode* child, bool doCleanup) {
    RefPtr<CCNode> keep(child);  // the child may be released below; finish with it first
    // Exit callbacks run if either side is running, so a child still marked running is paused
    // before it leaves.
    if (isRunning_ || child->isRunning_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Cleanup runs before the back-pointer is cleared.
    if (doCleanup) child->cleanup();
    child->parent_ = nullptr;
    // onExit may already have changed the list; look the child up again.
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void CCNode::removeAllChildrenWithCleanup(bool doCleanup) {
    std::vector<RefPtr<CCNode>> old;
    // Swapping first leaves the list empty for any onExit callback. The old references are
    // released when the function returns.
    old.swap(children_);
    for (auto& child : old) {
        if (isRunning_ || child->isRunning_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (doCleanup) child->cleanup();
        child->parent_ = nullptr;
    }
}

void CCNode::reorderChild(CCNode* child, int z) {
    if (!child) return;
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        zlog::warn("CCNode::reorderChild: not a child of this node");
        return;
    }
    // Keeps the child alive across erase, which may drop its last reference.
    RefPtr<CCNode> keep = *it;
    children_.erase(it);
    // Takes a fresh arrival number, and insertChild places the child after every sibling of the
    // same z.
    child->orderOfArrival_ = globalOrderOfArrival_++;
    insertChild(child, z);
}

// ---- properties ----

void CCNode::setPosition(const CCPoint& p) {
    position_ = p;
    setTransformDirty();
}

void CCNode::setAnchorPoint(const CCPoint& p) {
    // An unchanged anchor does not mark the transform dirty.
    if (p == anchorPoint_) return;
    anchorPoint_ = p;
    // Example: a content size of 100x40 with anchor (0.5,0.5) gives an anchor in points of
    // (50,20).
    anchorPointInPoints_ = CCPoint(contentSize_.width * p.x, contentSize_.height * p.y);
    setTransformDirty();
}

void CCNode::setIgnoreAnchorPointForPosition(bool v) {
    if (v == ignoreAnchorPointForPosition_) return;
    ignoreAnchorPointForPosition_ = v;
    setTransformDirty();
}

void CCNode::setContentSize(const CCSize& s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    // The anchor in points scales with the size, so the same fractional anchor stays at the same
    // relative spot.
    anchorPointInPoints_ = CCPoint(s.width * anchorPoint_.x, s.height * anchorPoint_.y);
    setTransformDirty();
}

void CCNode::setRotation(double degrees) {
    rotation_ = degrees;
    setTransformDirty();
}

double CCNode::scale() const {
    if (scaleX_ != scaleY_) zlog::warn("CCNode::scale: scaleX ({}) and scaleY ({}) differ", scaleX_, scaleY_);
    return scaleX_;
}

void CCNode::setScale(double s) {
    scaleX_ = scaleY_ = s;
    setTransformDirty();
}

void CCNode::setScaleX(double s) {
    scaleX_ = s;
    setTransformDirty();
}

void CCNode::setScaleY(double s) {
    scaleY_ = s;
    setTransformDirty();
}

void CCNode::setSkewX(double degrees) {
    skewX_ = degrees;
    setTransformDirty();
}

void CCNode::setSkewY(double degrees) {
    skewY_ = degrees;
    setTransformDirty();
}

CCRect CCNode::boundingBox() {
    // The node's rectangle passed through its local transform. Example: size 10x10, anchor (0,0),
    // position (5,5), scale 2 gives (5,5)-(25,25).
    return CCRectApplyAffineTransform(CCRect(CCPointZero, contentSize_), nodeToParentTransform());
}

// ---- life cycle ----

void CCNode::onEnter() {
    // Iterate over a copy: a child's onEnter may change its siblings.
    const auto kids = children_;
    for (auto& c : kids) c->onEnter();
    // Children enter before this node resumes; onExit reverses the order, pausing this node before
    // its children.
    resumeSchedulerAndActions();
    isRunning_ = true;
}

void CCNode::onEnterTransitionDidFinish() {
    const auto kids = children_;
    for (auto& c : kids) c->onEnterTransitionDidFinish();
}

void CCNode::onExitTransitionDidStart() {
    const auto kids = children_;
    for (auto& c : kids) c->onExitTransitionDidStart();
}

void CCNode::onExit() {
    pauseSchedulerAndActions();
    isRunning_ = false;
    const auto kids = children_;
    for (auto& c : kids) c->onExit();
}

void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    const auto kids = children_;
    // Recurses through the whole subtree, stopping every descendant's actions and selectors.
    for (auto& c : kids) c->cleanup();
}

// ---- drawing ----

void CCNode::visit() {
    // An invisible node skips its whole subtree, children included.
    if (!visible_) return;
    kmGLPushMatrix();
    transform();
    // Children below z 0 first, then this node, then the rest. Keep the list alive while drawing.
    const auto kids = children_;
    size_t i = 0;
    // Example: child z values [-2,-1,0,3] visit -2 and -1, then draw(), then 0 and 3, so z 0
    // children draw over their parent.
    for (; i < kids.size() && kids[i]->zOrder_ < 0; ++i) kids[i]->visit();
    draw();
    for (; i < kids.size(); ++i) kids[i]->visit();
    kmGLPopMatrix();
}

void CCNode::transform() {
    kmMat4 m = CGAffineToGL(nodeToParentTransform());
    // The 2D affine transform carries no depth, so vertexZ is written into this matrix entry
    // before the matrix is multiplied onto the stack.
    m.at(2, 3) = vertexZ_;
    kmGLMultMatrix(m);
}

void CCNode::transformAncestors() {
    if (parent_) {
        // Recursion applies the root-most ancestor first, down to the parent; this node's own
        // transform is not applied here.
        parent_->transformAncestors();
        parent_->transform();
    }
}

CCGLProgram* CCNode::shaderProgram() const { return shaderProgram_.get(); }
void CCNode::setShaderProgram(CCGLProgram* program) { shaderProgram_ = program; }

void CCNode::useShaderProgramWithBuiltins() {
    if (!shaderProgram_) {
        zlog::error("CCNode: drawing without a shader program");
        return;
    }
    shaderProgram_->use();
    shaderProgram_->setUniformsForBuiltins();
}

// ---- transforms ----

CCAffineTransform CCNode::nodeToParentTransform() {
    // Returns the cached matrix until a setter marks it dirty.
    if (!isTransformDirty_) return transform_;
    double x = position_.x, y = position_.y;
    if (ignoreAnchorPointForPosition_) {
        // Shifts the position by the anchor offset, which the subtraction below cancels, so the
        // lower-left corner sits at the position when scale is 1.
        x += anchorPointInPoints_.x;
        y += anchorPointInPoints_.y;
    }
    double c = 1, s = 0;
    if (rotation_ != 0) {
        // Negated because rotation is clockwise while the math rotates counter-clockwise.
        const double radians = -CC_DEGREES_TO_RADIANS(rotation_);  // clockwise
        c = std::cos(radians);
        s = std::sin(radians);
    }
    const bool needsSkew = skewX_ != 0 || skewY_ != 0;
    const CCPoint& ap = anchorPointInPoints_;
    // Rotate and scale about the anchor point: fold the anchor offset into the translation.
    if (!needsSkew && (ap.x != 0 || ap.y != 0)) {
        // Example: position (10,20), anchor in points (50,20), scale 2, no rotation give x = -90
        // and y = -20, so the anchor maps to (2·50-90, 2·20-20) = (10,20), the position.
        x += c * -ap.x * scaleX_ + -s * -ap.y * scaleY_;
        y += s * -ap.x * scaleX_ + c * -ap.y * scaleY_;
    }
    transform_ = CCAffineTransformMake(c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y);
    if (needsSkew) {
        const CCAffineTransform skew = CCAffineTransformMake(1, std::tan(CC_DEGREES_TO_RADIANS(skewY_)),
                                                             std::tan(CC_DEGREES_TO_RADIANS(skewX_)), 1, 0, 0);
        // With skew, the anchor offset is not folded into the translation; it is applied
        // afterwards as a translation of the combined matrix.
        transform_ = CCAffineTransformConcat(skew, transform_);
        if (ap.x != 0 || ap.y != 0) transform_ = CCAffineTransformTranslate(transform_, -ap.x, -ap.y);
    }
    isTransformDirty_ = false;
    return transform_;
}

CCAffineTransform CCNode::parentToNodeTransform() {
    // Checks the transform flag as well, because nodeToParentTransform clears it without touching
    // the inverse.
    if (isInverseDirty_ || isTransformDirty_) {
        inverse_ = CCAffineTransformInvert(nodeToParentTransform());
        isInverseDirty_ = false;
    }
    return inverse_;
}

CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    // Each step applies the accumulated transform first and then the ancestor's, walking up to the
    // root.
    for (CCNode* p = parent_; p; p = p->parent_) t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

// Recomputed and inverted on every call; there is no cache at the world level.
CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return convertToNodeSpace(worldPoint) - anchorPointInPoints_;
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(nodePoint + anchorPointInPoints_);
}

// A null touch maps to the origin. convertToGL turns the view location into GL coordinates before
// it is converted.
CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    if (!touch) return CCPointZero;
    return convertToNodeSpace(CCDirector::sharedDirector()->convertToGL(touch->locationInView()));
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) {
    if (!touch) return CCPointZero;
    return convertToNodeSpaceAR(CCDirector::sharedDirector()->convertToGL(touch->locationInView()));
}

// ---- actions ----

CCActionManager* CCNode::actionManager() const { return actionManager_.get(); }

void CCNode::setActionManager(CCActionManager* m) {
    // Actions are stopped on the old manager before switching, so none stay registered there under
    // this node.
    if (m == actionManager_.get()) return;
    stopAllActions();
    actionManager_ = m;
}

CCAction* CCNode::runAction(CCAction* action) {
    if (!action) {
        zlog::error("CCNode::runAction: null action");
        return nullptr;
    }
    // Without a manager the action is not run, and null is returned.
    if (!actionManager_) return nullptr;
    // A node that is not running gets its action added paused; onEnter resumes it.
    actionManager_->addAction(action, this, !isRunning_);
    return action;
}

void CCNode::stopAllActions() {
    if (actionManager_) actionManager_->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action) {
    if (actionManager_) actionManager_->removeAction(action);
}

void CCNode::stopActionByTag(int tag) {
    if (tag == kCCActionTagInvalid) {
        zlog::warn("CCNode::stopActionByTag: invalid tag");
        return;
    }
    if (actionManager_) actionManager_->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag) {
    if (tag == kCCActionTagInvalid) {
        zlog::warn("CCNode::getActionByTag: invalid tag");
        return nullptr;
    }
    return actionManager_ ? actionManager_->getActionByTag(tag, this) : nullptr;
}

unsigned CCNode::numberOfRunningActions() {
    return actionManager_ ? actionManager_->numberOfRunningActionsInTarget(this) : 0;
}

// ---- scheduling ----

CCScheduler* CCNode::scheduler() const { return scheduler_.get(); }

void CCNode::setScheduler(CCScheduler* s) {
    if (s == scheduler_.get()) return;
    unscheduleAllSelectors();
    scheduler_ = s;
}

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    if (!scheduler_) return;
    // A request for the system priority is replaced with kCCPriorityNonSystemMin.
    if (priority == kCCPrioritySystem) priority = kCCPriorityNonSystemMin;
    // The lambda captures this; the destructor unschedules the node, so the lambda is not called
    // after destruction.
    scheduler_->scheduleUpdateForTarget(this, priority, !isRunning_, [this](ccTime dt) { update(dt); });
}

void CCNode::unscheduleUpdate() {
    if (scheduler_) scheduler_->unscheduleUpdateForTarget(this);
}

void CCNode::update(ccTime) {}

void CCNode::schedule(const std::string& key, SEL_SCHEDULE selector, ccTime interval) {
    if (!scheduler_) return;
    // Keyed by name per node, and paused while the node is not running.
    scheduler_->scheduleSelector(key, this, interval, !isRunning_, std::move(selector));
}

void CCNode::unschedule(const std::string& key) {
    if (scheduler_) scheduler_->unscheduleSelector(key, this);
}

bool CCNode::isScheduled(const std::string& key) const {
    // const_cast only because the scheduler's lookup takes a non-const target.
    return scheduler_ && scheduler_->isScheduled(key, const_cast<CCNode*>(this));
}

void CCNode::unscheduleAllSelectors() {
    if (scheduler_) scheduler_->unscheduleAllSelectorsForTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    if (scheduler_) scheduler_->pauseTarget(this);
    if (actionManager_) actionManager_->pauseTarget(this);
}

void CCNode::resumeSchedulerAndActions() {
    if (scheduler_) scheduler_->resumeTarget(this);
    if (actionManager_) actionManager_->resumeTarget(this);
}

std::string CCNode::description() const {
    // Reports the tag, z, position and content size.
    return fmt::format("<CCNode tag={} z={} pos=({}, {}) size=({}, {})>", tag_, zOrder_, position_.x, position_.y,
                       contentSize_.width, contentSize_.height);
}
