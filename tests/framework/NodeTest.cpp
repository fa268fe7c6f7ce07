// Node tree: child order, tags, removal with cleanup, life cycle, transforms and the pixel accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/CCActionInterval.h"
#include "framework/CCDirector.h"
#include "framework/CCLayer.h"
#include "framework/CCNode.h"
#include "framework/CCScene.h"

namespace {

class NodeTree : public ::testing::Test {
protected:
    // GL drawing is off; tests that need a running scene start one themselves.
    void SetUp() override {
        CCDirector::purgeSharedDirector();
        CCDirector::sharedDirector()->setGLEnabled(false);
    }
    void TearDown() override { CCDirector::purgeSharedDirector(); }

    // Returns the children's tags in their stored order, which is the order the assertions
    // compare.
    static std::vector<int> tags(CCNode* parent) {
        std::vector<int> out;
        for (auto& c : parent->children()) out.push_back(c->tag());
        return out;
    }
    static RefPtr<CCNode> tagged(int tag) {
        auto n = CCNode::node();
        n->setTag(tag);
        return n;
    }
};

// Records the order in which nodes are drawn.
struct DrawRecorder : CCNode {
    // Not owned; each draw appends the node's tag, so the log records visit order.
    std::vector<int>* log = nullptr;
    void draw() override { log->push_back(tag()); }
};

// Children sort by z, then by insertion: z -1 holds 2, 5; z 0 holds 1, 3; z 5 holds 4.
TEST_F(NodeTree, ChildrenAreOrderedByZThenInsertionAndReorderGoesLast) {
    auto parent = CCNode::node();
    parent->addChild(tagged(1), 0);
    parent->addChild(tagged(2), -1);
    parent->addChild(tagged(3), 0);
    parent->addChild(tagged(4), 5);
    parent->addChild(tagged(5), -1);
    EXPECT_EQ(tags(parent), (std::vector<int>{2, 5, 1, 3, 4}));

    // Reordering counts as a fresh insertion, so even an unchanged z moves the child to the end of
    // its z group.
    parent->reorderChild(parent->getChildByTag(1), 0);  // same z: now after 3
    EXPECT_EQ(tags(parent), (std::vector<int>{2, 5, 3, 1, 4}));
    // Tag 4 joins z -1 after 5, ahead of the z 0 children.
    parent->reorderChild(parent->getChildByTag(4), -1);
    EXPECT_EQ(tags(parent), (std::vector<int>{2, 5, 4, 3, 1}));
    EXPECT_EQ(parent->getChildByTag(4)->zOrder(), -1);
}

// Children with negative z draw before the parent, the rest after in child order; a hidden node
// skips its own draw and its whole subtree, so 4 and its child 5 never appear.
TEST_F(NodeTree, VisitDrawsNegativeZBeforeTheParentAndSkipsHiddenSubtrees) {
    std::vector<int> log;
    auto make = [&](int tag) {
        auto n = makeRef<DrawRecorder>();
        n->log = &log;
        n->setTag(tag);
        return n;
    };
    auto root = make(0);
    auto a = make(1), b = make(2), c = make(3), hidden = make(4), under = make(5);
    root->addChild(a, 1);
    root->addChild(b, -2);
    root->addChild(c, 1);
    root->addChild(hidden, 0);
    hidden->addChild(under);
    hidden->setVisible(false);
    root->visit();
    // b (z -2), then root, then a and c (z 1, insertion order).
    EXPECT_EQ(log, (std::vector<int>{2, 0, 1, 3}));
}

// Adding an ancestor as a child is refused (a is above c), as is a child that already has a
// parent, and null; a keeps b as its only child.
TEST_F(NodeTree, AddChildRefusesNodesThatAlreadyHaveAParentOrMakeACycle) {
    auto a = CCNode::node(), b = CCNode::node(), c = CCNode::node();
    a->addChild(b);
    b->addChild(c);
    c->addChild(a);  // cycle
    EXPECT_EQ(a->parent(), nullptr);
    a->addChild(c);  // already has a parent
    EXPECT_EQ(c->parent(), b.get());
    EXPECT_EQ(a->childrenCount(), 1u);
    a->addChild(nullptr);
    EXPECT_EQ(a->childrenCount(), 1u);
}

// One drawScene ticks the selector once; removal stops the subtree either way, but only cleanup
// clears the running move and the schedule.
TEST_F(NodeTree, RemovalWithCleanupStopsActionsAndSelectorsWithoutItKeepsThem) {
    CCDirector* d = CCDirector::sharedDirector();
    auto scene = CCScene::node();
    d->runWithScene(scene);
    d->drawScene();
    for (bool cleanup : {true, false}) {
        auto node = CCNode::node();
        auto child = CCNode::node();
        node->addChild(child);
        scene->addChild(node);
        int ticks = 0;
        child->schedule("t", [&](ccTime) { ++ticks; });
        child->runAction(CCMoveBy::actionWithDuration(10, ccp(100, 0)));
        d->drawScene();
        EXPECT_EQ(ticks, 1);
        scene->removeChild(node, cleanup);
        EXPECT_FALSE(node->isRunning());
        EXPECT_FALSE(child->isRunning());
        EXPECT_EQ(child->numberOfRunningActions(), cleanup ? 0u : 1u) << "cleanup " << cleanup;
        EXPECT_EQ(child->isScheduled("t"), !cleanup) << "cleanup " << cleanup;
        // Back on stage: a node removed without cleanup carries on where it stopped.
        scene->addChild(node);
        d->drawScene();
        EXPECT_EQ(ticks, cleanup ? 1 : 2) << "cleanup " << cleanup;
        // Clearing the scene gives the next round a fresh start.
        scene->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(NodeTree, LifeCycleCallsReachTheWholeSubtree) {
    // Each override logs before calling the base, so a parent's line appears before its child's in
    // all three phases.
    struct Tracer : CCNode {
        std::vector<std::string>* log;
        std::string name;
        void onEnter() override {
            log->push_back("enter " + name);
            CCNode::onEnter();
        }
        void onEnterTransitionDidFinish() override {
            log->push_back("finish " + name);
            CCNode::onEnterTransitionDidFinish();
        }
        void onExit() override {
            log->push_back("exit " + name);
            CCNode::onExit();
        }
    };
    std::vector<std::string> log;
    auto make = [&](const char* n) {
        auto t = makeRef<Tracer>();
        t->log = &log;
        t->name = n;
        return t;
    };
    auto p = make("p"), c = make("c");
    p->addChild(c);
    auto scene = CCScene::node();
    scene->addChild(p);
    CCDirector* d = CCDirector::sharedDirector();
    d->runWithScene(scene);
    d->drawScene();
    EXPECT_TRUE(c->isRunning());
    auto other = CCScene::node();
    // Replacing the scene runs exit on the old one, parent first.
    d->replaceScene(other);
    d->drawScene();
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "enter c", "finish p", "finish c", "exit p", "exit c"}));
}

TEST_F(NodeTree, TransformsMapNodePointsToWorldPoints) {
    struct Case {
        const char* what;
        CCPoint position, anchor;
        CCSize size;
        double rotation, scaleX, scaleY;
        bool ignoreAnchor;
        CCPoint local, world;
    };
    // Positive rotation turns clockwise, and local points are offset by the anchor in points. With
    // the centre anchor (2,1), local (0,0) maps to (10-2, 20-1) = (8,19); scaled, (4,2) - (2,1) =
    // (2,1) becomes (4,3) + (10,20) = (14,23); with 180 degrees and scale 2, (1,1) becomes (-2,-2)
    // + (5,5) = (3,3).
    const Case cases[] = {
        {"plain", {10, 20}, {0, 0}, {4, 2}, 0, 1, 1, false, {1, 1}, {11, 21}},
        {"centre anchor", {10, 20}, {0.5, 0.5}, {4, 2}, 0, 1, 1, false, {0, 0}, {8, 19}},
        {"ignore anchor", {10, 20}, {0.5, 0.5}, {4, 2}, 0, 1, 1, true, {0, 0}, {10, 20}},
        {"scaled about anchor", {10, 20}, {0.5, 0.5}, {4, 2}, 0, 2, 3, false, {4, 2}, {14, 23}},
        {"rotated 90 clockwise", {0, 0}, {0, 0}, {4, 2}, 90, 1, 1, false, {1, 0}, {0, -1}},
        {"rotated about anchor", {10, 10}, {0.5, 0.5}, {2, 2}, 90, 1, 1, false, {2, 1}, {10, 9}},
        {"rotate and scale", {5, 5}, {0, 0}, {1, 1}, 180, 2, 2, false, {1, 1}, {3, 3}},
        {"mirror", {0, 0}, {0, 0}, {1, 1}, 0, -1, 1, false, {3, 2}, {-3, 2}},
    };
    for (const Case& c : cases) {
        auto n = CCNode::node();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        n->setPosition(c.position);
        n->setRotation(c.rotation);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        const CCPoint w = n->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-9) << c.what;
        EXPECT_NEAR(w.y, c.world.y, 1e-9) << c.what;
        // Each case also converts the world point back to check the inverse.
        const CCPoint back = n->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-9) << c.what;
        EXPECT_NEAR(back.y, c.local.y, 1e-9) << c.what;
    }
}

TEST_F(NodeTree, NestedTransformsComposeAndBoundingBoxCoversTheRotatedContent) {
    auto parent = CCNode::node();
    parent->setPosition(ccp(100, 0));
    parent->setScale(2);
    auto child = CCNode::node();
    child->setPosition(ccp(10, 5));
    child->setRotation(90);
    child->setContentSize(CCSize(4, 2));
    parent->addChild(child);
    // (1,0) rotated clockwise is (0,-1), plus (10,5) gives (10,4) in the parent; the parent's
    // scale 2 and offset 100 give (120,8).
    const CCPoint w = child->convertToWorldSpace(ccp(1, 0));
    EXPECT_NEAR(w.x, 120, 1e-9);
    EXPECT_NEAR(w.y, 8, 1e-9);
    // The 4 by 2 content turned 90 degrees about anchor (0,0) spans x 0..2 and y -4..0; offset by
    // (10,5) this gives origin (10,1) and size 2 by 4.
    const CCRect bb = child->boundingBox();  // in the parent's space
    EXPECT_NEAR(bb.origin.x, 10, 1e-9);
    EXPECT_NEAR(bb.origin.y, 1, 1e-9);
    EXPECT_NEAR(bb.size.width, 2, 1e-9);
    EXPECT_NEAR(bb.size.height, 4, 1e-9);
    // The anchor is (0,0), so anchor-relative coordinates equal node coordinates and the point
    // returns to (1,0).
    const CCPoint ar = child->convertToNodeSpaceAR(w);
    EXPECT_NEAR(ar.x, 1, 1e-9);
    EXPECT_NEAR(ar.y, 0, 1e-9);
}

TEST_F(NodeTree, SkewShearsAlongTheAxes) {
    auto n = CCNode::node();
    // A 45 degree x skew shifts x by y * tan(45) = y, so (0,1) goes to (1,1).
    n->setSkewX(45);
    const CCPoint p = n->convertToWorldSpace(ccp(0, 1));
    EXPECT_NEAR(p.x, 1, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
}

TEST_F(NodeTree, PixelAccessorsPassThroughAndBoundingBoxInPixelsIgnoresPlacement) {
    auto n = CCNode::node();
    n->setPositionInPixels(ccp(100, 50));
    n->setContentSizeInPixels(CCSize(20, 10));
    n->setAnchorPoint(ccp(0.5, 0.5));
    n->setScale(3);
    n->setRotation(30);
    EXPECT_EQ(n->positionInPixels(), ccp(100, 50));
    EXPECT_EQ(n->contentSizeInPixels(), CCSize(20, 10));
    // Only the content size counts: position, anchor, scale and rotation do not move or grow the
    // box.
    EXPECT_EQ(n->boundingBoxInPixels(), CCRect(0, 0, 20, 10));
    CCDirector* d = CCDirector::sharedDirector();
    // At a 1024 by 768 projection the pixel display size and the window size are equal.
    d->reshapeProjection(CCSize(1024, 768));
    EXPECT_EQ(d->displaySizeInPixels(), CCSize(1024, 768));
    EXPECT_EQ(d->winSize(), CCSize(1024, 768));
}

TEST_F(NodeTree, RemovingASiblingFromOnExitDuringRemoveAllIsSafe) {
    struct Remover : CCNode {
        // Not owned; the test's reference keeps b alive.
        CCNode* victim = nullptr;
        void onExit() override {
            CCNode::onExit();
            // The parent check skips b once it has already left the scene.
            if (victim && victim->parent()) victim->removeFromParentAndCleanup(true);
        }
    };
    auto scene = CCScene::node();
    CCDirector::sharedDirector()->runWithScene(scene);
    CCDirector::sharedDirector()->drawScene();
    auto a = makeRef<Remover>();
    auto b = CCNode::node();
    scene->addChild(a);
    scene->addChild(b);
    a->victim = b.get();
    // Removing a triggers its onExit, which removes sibling b during the same removal; both must
    // end detached with the scene empty.
    scene->removeChild(a, true);
    EXPECT_EQ(scene->childrenCount(), 0u);
    EXPECT_EQ(b->parent(), nullptr);
}

}  // namespace
