// Bone world transforms of the fixture skeleton in its setup pose and at chosen animation times:
// parent transforms, relative rotate/translate keys, multiplicative scale keys, linear, stepped
// and Bezier curves, slot attachment and colour keys, draw-order keys, curves themselves.
#include "SkeletonTestSupport.h"
#include "framework/skeleton/AnimationState.h"
#include "framework/skeleton/Skeleton.h"

using skel::Bone;

namespace {

struct Expect {
    float x, y, rotation, scaleX, scaleY;
};

void expectBone(const Bone& b, const Expect& e) {
    SCOPED_TRACE(b.data->name);
    EXPECT_NEAR(b.worldX, e.x, 1e-4);
    EXPECT_NEAR(b.worldY, e.y, 1e-4);
    EXPECT_NEAR(b.worldRotation(), e.rotation, 1e-3);
    EXPECT_NEAR(b.worldScaleX(), e.scaleX, 1e-5);
    EXPECT_NEAR(b.worldScaleY(), e.scaleY, 1e-5);
}

class SkeletonPose : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = skeltest::fixtureData();
        ASSERT_TRUE(data_);
        skeleton_ = makeRef<skel::Skeleton>(data_.get());
    }

    void poseAt(const char* animation, float time) {
        skeleton_->setToSetupPose();
        skel::applyAnimation(*data_->findAnimation(animation), *skeleton_, time, 1);
        skeleton_->updateWorldTransform();
    }

    const Bone& bone(const char* name) { return *skeleton_->findBone(name); }

    RefPtr<skel::SkeletonData> data_;
    RefPtr<skel::Skeleton> skeleton_;
};

}  // namespace

TEST_F(SkeletonPose, SetupPoseComposesParentTransforms) {
    // body points up from the root; arm sits at the body's tip, turned back to point right.
    expectBone(bone("root"), {0, 0, 0, 1, 1});
    expectBone(bone("body"), {0, 0, 90, 1, 1});
    expectBone(bone("arm"), {0, 20, 0, 1, 1});
    float wx, wy;
    bone("arm").localToWorld(16, 0, wx, wy);  // the arm's tip
    EXPECT_NEAR(wx, 16, 1e-4);
    EXPECT_NEAR(wy, 20, 1e-4);
    // Setup slots: the badge slot shows nothing until a key asks for it.
    EXPECT_TRUE(skeleton_->findSlot("arm")->attachment);
    EXPECT_FALSE(skeleton_->findSlot("badge")->attachment);
}

TEST_F(SkeletonPose, WaveAtChosenTimes) {
    struct Case {
        float time;
        Expect body, arm;
    };
    // Arm angle: linear 0 -> 90 over [0, 0.5]; then 90 -> 0 over [0.5, 1] on the curve
    // (0.25, 0, 0.75, 1), whose value a quarter of the way is 0.182356. Body x: 0 held (stepped)
    // until 0.25, then 4, falling linearly to 0 at 1.
    const Case cases[] = {
        {0.0f, {0, 0, 90, 1, 1}, {0, 20, 0, 1, 1}},
        {0.2f, {0, 0, 90, 1, 1}, {0, 20, 36, 1, 1}},
        {0.25f, {4, 0, 90, 1, 1}, {4, 20, 45, 1, 1}},
        {0.5f, {4 - 4 / 3.0f, 0, 90, 1, 1}, {4 - 4 / 3.0f, 20, 90, 1, 1}},
        {0.625f, {2, 0, 90, 1, 1}, {2, 20, 90 - 90 * 0.1823561f, 1, 1}},
        {0.75f, {4 / 3.0f, 0, 90, 1, 1}, {4 / 3.0f, 20, 45, 1, 1}},
        {1.0f, {0, 0, 90, 1, 1}, {0, 20, 0, 1, 1}},
        {5.0f, {0, 0, 90, 1, 1}, {0, 20, 0, 1, 1}},  // past the end: the last key holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        poseAt("wave", c.time);
        expectBone(bone("body"), c.body);
        expectBone(bone("arm"), c.arm);
    }
}

TEST_F(SkeletonPose, JumpScalesThroughTheHierarchy) {
    // At 0.25 the root is up 10 and the body scaled (1.5, 0.75): the arm, offset 20 along the
    // body's x, sits 30 above the body and inherits its scale (swapped, as it is turned back).
    poseAt("jump", 0.25f);
    expectBone(bone("root"), {0, 10, 0, 1, 1});
    expectBone(bone("body"), {0, 10, 90, 1.5f, 0.75f});
    expectBone(bone("arm"), {0, 40, 0, 0.75f, 1.5f});
    poseAt("jump", 0.5f);
    expectBone(bone("body"), {0, 0, 90, 2, 0.5f});
}

TEST_F(SkeletonPose, SlotKeysAndDrawOrder) {
    struct Case {
        const char* animation;
        float time;
        bool badgeShown;
        float armAlpha;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"wave", 0.4f, false, 0.6f, {0, 1, 2, 3}},
        {"wave", 0.5f, true, 0.5f, {0, 1, 2, 3}},
        {"wave", 0.7f, true, 0.3f, {0, 1, 2, 3}},
        {"wave", 0.75f, false, 0.25f, {0, 1, 2, 3}},  // a key with no name hides the attachment
        {"jump", 0.2f, false, 1, {0, 1, 2, 3}},
        {"jump", 0.3f, false, 1, {1, 2, 0, 3}},  // body moved two places up, the others fill in
        {"jump", 0.45f, false, 1, {0, 1, 2, 3}},  // a key without offsets is the setup order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " " + std::to_string(c.time));
        poseAt(c.animation, c.time);
        const skel::Slot* badge = skeleton_->findSlot("badge");
        EXPECT_EQ(badge->attachment != nullptr, c.badgeShown);
        if (badge->attachment) { EXPECT_EQ(badge->attachment->name, "badge"); }
        EXPECT_NEAR(skeleton_->findSlot("arm")->color.a, c.armAlpha, 1e-5);
        EXPECT_EQ(skeleton_->drawOrder(), c.order);
    }
}

TEST_F(SkeletonPose, SkinsFallBackToTheDefaultSkin) {
    EXPECT_FALSE(skeleton_->setSkin("missing"));
    EXPECT_TRUE(skeleton_->setSkin("default"));
    EXPECT_TRUE(skeleton_->setAttachment("badge", "badge"));
    EXPECT_TRUE(skeleton_->findSlot("badge")->attachment);
    EXPECT_FALSE(skeleton_->setAttachment("badge", "arm"));  // another slot's attachment
    EXPECT_FALSE(skeleton_->setAttachment("leg", "badge"));
    EXPECT_TRUE(skeleton_->setAttachment("badge", ""));
    EXPECT_FALSE(skeleton_->findSlot("badge")->attachment);
}

TEST(SkeletonCurve, LinearSteppedAndBezier) {
    skel::Curve linear, stepped, ease, fast;
    stepped.type = skel::Curve::Type::Stepped;
    ease.type = fast.type = skel::Curve::Type::Bezier;
    ease.cx1 = 0.25f, ease.cy1 = 0, ease.cx2 = 0.75f, ease.cy2 = 1;
    fast.cx1 = 0, fast.cy1 = 1, fast.cx2 = 0, fast.cy2 = 1;  // rises at once, flattens out
    struct Case {
        float t, linear, stepped, ease;
    };
    const Case cases[] = {{0, 0, 0, 0}, {0.25f, 0.25f, 0, 0.1823561f}, {0.5f, 0.5f, 0, 0.5f},
                          {0.75f, 0.75f, 0, 0.8176439f}, {1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(linear.apply(c.t), c.linear);
        EXPECT_FLOAT_EQ(stepped.apply(c.t), c.stepped);
        EXPECT_NEAR(ease.apply(c.t), c.ease, 1e-5);
    }
    EXPECT_GT(fast.apply(0.1f), 0.5f);
    // Rotation keys turn the short way round.
    skel::KeyedTimeline<1> turn;
    turn.times = {0, 1};
    turn.values = {{{170}}, {{-170}}};
    turn.curves = {linear, linear};
    EXPECT_NEAR(turn.valueAt(0.5f, true)[0], 180, 1e-4);
    EXPECT_NEAR(turn.valueAt(0.5f, false)[0], 0, 1e-4);
}
