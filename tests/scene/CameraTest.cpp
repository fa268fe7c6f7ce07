// The level camera: panning to a focus, the axis, the limits and their events, the proxies and the
// visibility questions; the camera controller and the camera body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "scene/CameraBody.h"
#include "scene/CameraController.h"
#include "core/EventSystem.h"
#include "scene/PanCamera.h"
#include "framework/CCNode.h"
#include "render/GLHelper.h"

namespace {

// A proxy that records what the camera tells it.
class RecordingProxy : public CCNode {
public:
    // The camera calls this with the change in its offset and the new clamped offset;
    // ProxiesAndPannablesFollow expects one call per step, the first change being the whole first
    // offset because the offset starts from zero.
    void onCameraMoved(CCPoint delta, CCPoint clamped) {
        deltas.push_back(delta);
        offsets.push_back(clamped);
    }
    // Records each dt so the test can check that a proxy is ticked once per camera step, with the
    // same dt the step got.
    void tick(float dt) { ticks.push_back(dt); }
    std::vector<CCPoint> deltas, offsets;
    std::vector<float> ticks;
};

// Sets up a 1024 x 768 screen at zoom 1, so half the screen is 512 x 384 and the view around a
// centre at (1000, 1000) spans x 488..1512 and y 616..1384.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        GLHelper::mapMode();  // zoom 1: the screen is 1024 x 768 world points
        EventSystem::initializeEventSystem();
    }
    // Undoes every global that SetUp and the tests touch, so the next test starts with no display
    // size, no event bus and no device zoom source.
    void TearDown() override {
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        Defaults::setDeviceZoomSource(nullptr);
    }
    // A camera over a world of the size, placed at `start` by its first step.
    RefPtr<PanCamera> cameraAt(double w, double h, CCPoint start) {
        // Creating a camera also makes it the current instance
        // (CreationSizesTheLimitsAndBecomesCurrent checks this).
        RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(CCRect(0, 0, w, h));
        camera->setPanTarget(start);
        // The first step jumps straight to the target whatever dt is, so a dt of 0 is enough to
        // place it.
        camera->step(0);
        return camera;
    }
    // Steps the camera towards a fixed focus the way the level does: the world hands over the focus
    // clamped by the camera.
    static void follow(PanCamera* camera, CCPoint focus, int steps) {
        for (int i = 0; i < steps; ++i) {
            camera->setPanTarget(camera->clamp(focus));
            camera->step(kDt);
        }
    }
    // One step at the cap of 600 points per second moves 600 * 0.85 / 60 = 8.5 points; the
    // expected values below are written in these terms.
    static constexpr float kDt = 0.85f / 60.0f;
};

// Compares both coordinates within 1e-3 and labels any failure with `what`.
void expectPoint(CCPoint p, double x, double y, const std::string& what) {
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
}

}  // namespace

// Each case gives a world placed at (10, 20); the limits always start at 0, 0, and a world that is
// smaller than the screen, empty or not finite gets one screen, 1024 x 768.
TEST_F(CameraTest, CreationSizesTheLimitsAndBecomesCurrent) {
    struct Case {
        double w, h;
        float right, top;
    } cases[] = {{4000, 2000, 4000, 2000}, {500, 300, 1024, 768}, {0, 0, 1024, 768}, {NAN, INFINITY, 1024, 768}};
    for (const Case& c : cases) {
        RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(CCRect(10, 20, c.w, c.h));
        EXPECT_EQ(PanCamera::instance(), camera.get());
        EXPECT_EQ(camera->leftBoundary(), 0.0f);
        EXPECT_EQ(camera->bottomBoundary(), 0.0f);
        EXPECT_EQ(camera->rightBoundary(), c.right) << c.w;
        EXPECT_EQ(camera->topBoundary(), c.top) << c.h;
        EXPECT_EQ(camera->cameraMaxSpeed(), 600.0f);
        expectPoint(camera->halfScreenSize(), 512, 384, "half screen");
    }
    // Tearing the bus down releases the last references to the cameras, so the current instance
    // must go back to null.
    EventSystem::teardown();  // the bus held the cameras as listeners
    EXPECT_EQ(PanCamera::instance(), nullptr) << "a destroyed camera leaves no current camera";
}

// Start at (2000, 2000): a far target gains 8.5 a step; a target moving away at 300 adds its speed
// for 900 * kDt = 12.75; one moving closer does not slow the camera; a target 5 away, under 8.5,
// is reached exactly.
TEST_F(CameraTest, PansToTheFocusAtACappedSpeed) {
    // A world narrower than the screen keeps the centre at half the screen.
    RefPtr<PanCamera> narrow = cameraAt(500, 300, CCPoint(900, 900));
    expectPoint(narrow->currentClampedCameraPos(), 512, 384, "narrow world");

    RefPtr<PanCamera> camera = cameraAt(10000, 10000, CCPoint(2000, 2000));
    expectPoint(camera->currentCameraPos(), 2000, 2000, "the first step jumps");
    struct Case {
        const char* what;
        CCPoint target, velocity;
        double expectX;
    } cases[] = {
        {"far target: one capped step", CCPoint(3000, 2000), CCPoint(0, 0), 2000 + 600 * kDt},
        {"target moving away lends its speed", CCPoint(3000, 2000), CCPoint(300, 0), 2000 + 900 * kDt},
        {"target moving closer lends nothing", CCPoint(3000, 2000), CCPoint(-300, 0), 2000 + 600 * kDt},
        {"target within one step", CCPoint(2005, 2000), CCPoint(0, 0), 2005},
        {"target 0.00005 away snaps", CCPoint(2000.00005, 2000), CCPoint(0, 0), 2000.00005},
    };
    for (const Case& c : cases) {
        RefPtr<PanCamera> cam = cameraAt(10000, 10000, CCPoint(2000, 2000));
        cam->setPanTarget(c.target);
        cam->setPanTargetVelocity(c.velocity);
        cam->step(kDt);
        EXPECT_NEAR(cam->currentCameraPos().x, c.expectX, 1e-3) << c.what;
        EXPECT_NEAR(cam->currentCameraPos().y, 2000, 1e-9) << c.what;
    }
    // dt 0 after the first step holds the camera where it is.
    camera->setPanTarget(CCPoint(5000, 5000));
    camera->step(0);
    expectPoint(camera->currentCameraPos(), 2000, 2000, "dt 0");
    EXPECT_FALSE(std::isnan(camera->cameraOffset().x));
}

// The centre is projected onto the segment a..b and clamped to its ends; for example (2000, 1000)
// on the diagonal (1000, 1000)..(2000, 2000) projects to (1500, 1500), and a zero-length axis
// gives its one point with no NaN.
TEST_F(CameraTest, AxisConfinesTheCentre) {
    struct Case {
        const char* what;
        CCPoint a, b, p, expect;
    } cases[] = {
        {"projection inside", CCPoint(1000, 1000), CCPoint(3000, 1000), CCPoint(2000, 1500), CCPoint(2000, 1000)},
        {"before the start", CCPoint(1000, 1000), CCPoint(3000, 1000), CCPoint(500, 1500), CCPoint(1000, 1000)},
        {"past the end", CCPoint(1000, 1000), CCPoint(3000, 1000), CCPoint(4000, 900), CCPoint(3000, 1000)},
        {"diagonal", CCPoint(1000, 1000), CCPoint(2000, 2000), CCPoint(2000, 1000), CCPoint(1500, 1500)},
        {"zero length: its one point", CCPoint(1500, 1200), CCPoint(1500, 1200), CCPoint(4000, 900), CCPoint(1500, 1200)},
    };
    for (const Case& c : cases) {
        RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(CCRect(0, 0, 10000, 10000));
        camera->setCameraAxisFrom(c.a, c.b);
        CCPoint q = camera->clampToAxis(c.p);
        expectPoint(q, c.expect.x, c.expect.y, c.what);
        camera->setPanTarget(c.p);
        camera->step(0);
        expectPoint(camera->currentCameraPos(), c.expect.x, c.expect.y, c.what);
        EXPECT_FALSE(std::isnan(camera->cameraOffset().x) || std::isnan(camera->cameraOffset().y)) << c.what;
    }
}

// Worked cases: an inward CAM_L 1000 starts from the view's left edge, 1000 - 512 = 488, and gains
// 8.5 a step; CAM_T 300 over CAM_B 100 stops at 100 + 768 = 868; text like "far" reads as 0, and
// the right limit then stays one screen, 1024, from the left one.
TEST_F(CameraTest, LimitEventsMoveTheLimits) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> events;
        int steps;
        float left, right, bottom, top;
    } cases[] = {
        {"outward right: at once", {{"CAM_R", "6000"}}, 1, 0, 6000, 0, 5000},
        {"inward left: closes in from the view's edge", {{"CAM_L", "1000"}}, 1, 488 + 600 * kDt, 5000, 0, 5000},
        {"inward left: reached after enough steps", {{"CAM_L", "1000"}}, 200, 1000, 5000, 0, 5000},
        {"top below bottom plus a screen stops there", {{"CAM_B", "100"}, {"CAM_T", "300"}}, 400, 0, 5000, 100, 868},
        {"non-numeric text is 0", {{"CAM_R", "far"}}, 400, 0, 1024, 0, 5000},
        {"SCREEN_WIDTH pair", {{"CAM_R", "SCREEN_WIDTH"}, {"CAM_L", "SCREEN_WIDTH"}}, 400, 0, 1024, 0, 5000},
        {"centerize", {{"CENTERIZE", ""}}, 0, (1363 - 1024) / 2.0f, 1024 + (1363 - 1024) / 2.0f, 0, 5000},
    };
    for (const Case& c : cases) {
        RefPtr<PanCamera> camera = cameraAt(5000, 5000, CCPoint(1000, 1000));
        // The events are fired before any step, so each case sees all of its limit targets at
        // once.
        for (auto& [name, data] : c.events) EventSystem::fire(name, nullptr, data);
        follow(camera.get(), CCPoint(1000, 1000), c.steps);
        EXPECT_NEAR(camera->leftBoundary(), c.left, 1e-2) << c.what;
        EXPECT_NEAR(camera->rightBoundary(), c.right, 1e-2) << c.what;
        EXPECT_NEAR(camera->bottomBoundary(), c.bottom, 1e-2) << c.what;
        EXPECT_NEAR(camera->topBoundary(), c.top, 1e-2) << c.what;
    }
    // The closing left limit pushes the camera right with it.
    RefPtr<PanCamera> camera = cameraAt(5000, 5000, CCPoint(512, 1000));
    EventSystem::fire("CAM_L", nullptr, "2000");
    follow(camera.get(), CCPoint(512, 1000), 3);
    const double pushed = camera->currentClampedCameraPos().x;
    EXPECT_GT(pushed, 512 + 600 * kDt);
    EXPECT_LE(pushed, 512 + 3 * 600 * kDt + 1e-3) << "at most the limit's speed";
    // The SCREEN_WIDTH pair: the left target is the right target minus one screen.
    RefPtr<PanCamera> paired = cameraAt(5000, 5000, CCPoint(3000, 1000));
    EventSystem::fire("CAM_R", nullptr, "SCREEN_WIDTH");
    EventSystem::fire("CAM_L", nullptr, "SCREEN_WIDTH");
    // Both targets must be set before they are dereferenced; with SCREEN_WIDTH the left target is
    // defined from the right one.
    ASSERT_TRUE(paired->rbTarget() && paired->lbTarget());
    EXPECT_EQ(*paired->lbTarget(), *paired->rbTarget() - 1024.0f);
    EventSystem::fire("LOCK_VERTICAL_PANNING");
    EXPECT_TRUE(paired->verticalMovementLocked());
    // The test expects the speed to read 0 after a "nan" value.
    EventSystem::fire("CAM_MAX_SPEED", nullptr, "nan");
    EXPECT_EQ(paired->cameraMaxSpeed(), 0.0f) << "a value that is not finite is refused";
}

// The first step to (1000, 800) gives the offset (512 - 1000, 384 - 800) = (-488, -416); the
// second targets 1100, which is more than 8.5 away, so the offset changes by -8.5 in x only.
TEST_F(CameraTest, ProxiesAndPannablesFollow) {
    RefPtr<PanCamera> camera = PanCamera::initWithWorldBoundary(CCRect(0, 0, 5000, 5000));
    RefPtr<RecordingProxy> proxy = makeRef<RecordingProxy>();
    RefPtr<CCNode> pannable = CCNode::node();
    camera->addProxied(proxy.get());
    camera->addPannable(pannable.get());
    camera->setPanTarget(CCPoint(1000, 800));
    camera->step(0);
    camera->setPanTarget(CCPoint(1100, 800));
    camera->step(kDt);
    ASSERT_EQ(proxy->offsets.size(), 2u);
    expectPoint(proxy->offsets[0], 512 - 1000, 384 - 800, "first offset");
    expectPoint(proxy->deltas[0], 512 - 1000, 384 - 800, "first change");
    expectPoint(proxy->deltas[1], -600 * kDt, 0, "second change");
    expectPoint(pannable->position(), 512 - 1000 - 600 * kDt, 384 - 800, "pannable at the offset");
    expectPoint(camera->cameraOffset(), pannable->position().x, pannable->position().y, "camera offset");
    EXPECT_EQ(proxy->ticks, (std::vector<float>{0.0f, kDt})) << "a proxy with tick is ticked after the move";
    // A centre outside the limits: the pannable gets the clamped offset.
    camera->forceCameraPos(CCPoint(-500, -500));
    expectPoint(pannable->position(), 0, 0, "clamped to the lower-left limits");
}

TEST_F(CameraTest, VisibilityQuestions) {
    RefPtr<PanCamera> camera = cameraAt(5000, 5000, CCPoint(1000, 1000));
    // View: x 488..1512, y 616..1384.
    EXPECT_TRUE(camera->inScreen(CCPoint(1000, 1000)));
    // inScreen uses strict comparisons, while bbInScreen counts a touching edge as overlap and
    // returns 1 or 0.
    EXPECT_FALSE(camera->inScreen(CCPoint(1512, 1000))) << "the edge is outside (strict)";
    EXPECT_EQ(camera->bbInScreen(CCRect(1512, 1000, 10, 10)), 1.0f) << "a box touching the edge overlaps";
    EXPECT_EQ(camera->bbInScreen(CCRect(1513, 1000, 10, 10)), 0.0f);
    EXPECT_EQ(camera->bbInScreen(CCRect(0, 0, 5000, 5000)), 1.0f) << "a box around the view";
    cpBB area = camera->visibleArea();
    EXPECT_EQ(area.l, 488);
    EXPECT_EQ(area.t, 1384);

    RefPtr<CCNode> parent = CCNode::node();
    RefPtr<CCNode> sprite = CCNode::node();
    sprite->setContentSize(CCSize(20, 20));
    parent->addChild(sprite.get());
    // The sprite is 20 points wide; at 1520 the test expects it visible, at 1523 not, so both the
    // sprite's size and its parent's position count.
    parent->setPosition(1520, 1000);  // 8 points right of the view
    EXPECT_TRUE(camera->spriteInScreen(sprite.get()));
    parent->setPosition(1523, 1000);
    EXPECT_FALSE(camera->spriteInScreen(sprite.get()));
    RefPtr<CCNode> loose = CCNode::node();
    // A sprite with no parent is always reported as outside.
    EXPECT_FALSE(camera->spriteInScreen(loose.get())) << "a sprite without parent";
}

TEST_F(CameraTest, ControllerAndCameraBody) {
    CameraController::destroyInstance();
    // initializeLevel only resets a controller that exists; instance() is the call that creates
    // one.
    CameraController::initializeLevel();
    EXPECT_EQ(CameraController::existingInstance(), nullptr) << "the per-level reset makes no controller";
    CameraController* controller = CameraController::instance();
    controller->setWillAdjustCamera(true);
    CameraController::initializeLevel();
    EXPECT_FALSE(controller->willAdjustCamera());
    CameraController::destroyInstance();

    RefPtr<PanCamera> camera = cameraAt(5000, 5000, CCPoint(1000, 1000));
    // The body is asked for (3000, 3000) but is checked at (512, 384), so its position depends on
    // the camera made just before it; it has no shapes and no gravity, so nothing can collide with
    // it.
    RefPtr<CameraBody> body = CameraBody::initAt(cpv(3000, 3000));
    EXPECT_EQ(body->uniqueName(), "CAMERA_BODY");
    EXPECT_EQ(body->collisionType(), 818u);
    EXPECT_TRUE(body->shapes().empty());
    EXPECT_FALSE(body->subjectToGrabity());
    expectPoint(CCPoint(body->pos().x, body->pos().y), 512, 384, "starts at the clamp of the origin");
}
