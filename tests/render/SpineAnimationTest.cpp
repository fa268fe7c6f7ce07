// The skeleton construct driven by level events: plays, queues, loops, hides; skeleton events on
// the bus in order; the settings it refuses; and a skeleton posed by an event.
#include <filesystem>

#include "RenderTestSupport.h"
#include "core/EventSystem.h"
#include "scene/GameSimulationLayer.h"
#include "core/RandomHelper.h"
#include "level/SpriteData.h"
#include "physics/PhysicsBody.h"
#include "render/CustomShaders.h"
#include "render/SpineAnimation.h"

using namespace rendertest;

namespace {

// A bundle with the skeleton "steps" (animations idle 0.5 s firing STEP_A at 0.1 and STEP_B at
// 0.3; blink and blink2 0.25 s firing STEP_C / STEP_D at 0.1) and the framework's "test_skeleton".
std::filesystem::path spineBundle() {
    static const std::filesystem::path dir = [] {
        const auto d = scratchDir() / "spine_bundle";
        std::filesystem::create_directories(d);
        const std::filesystem::path src(ZENT_SOURCE_DIR);
        const auto skel = src / "tests/framework/skeleton/fixtures";
        for (const char* f : {"test_skeleton.json", "test_skeleton.atlas", "test_skeleton.png"})
            std::filesystem::copy_file(skel / f, d / f, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(skel / "test_skeleton.atlas", d / "spine_steps.atlas",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(src / "tests/render/fixtures/spine_steps.json", d / "spine_steps.json",
                                   std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

PlistValue list(std::initializer_list<PlistValue> items) {
    PlistValue a = PlistValue::array();
    for (const auto& i : items) a.push(i);
    return a;
}

// Records every bus event.
class Recorder : public EventListener {
public:
    std::vector<std::string> names;
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override { names.push_back(name); }
};

}  // namespace

class SpineAnimationTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        CustomShaders::loadCustomShaders();
        oldBundle_ = Files::bundleDir();
        Files::setBundleDir(spineBundle());
        EventSystem::initializeEventSystem();
        EventSystem::instance()->addListenerForAllEvents(&recorder_);
        RandomHelper::initializeLevel();
    }
    void TearDown() override {
        RandomHelper::clearSeed();
        EventSystem::teardown();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        Files::setBundleDir(oldBundle_);
        GLRenderTest::TearDown();
    }

    PlistValue stepsSettings() {
        PlistValue s = PlistValue::dict();
        s.set("animationFile", "spine_steps");
        s.set("animationNames", list({"idle", "blink", "blink2"}));
        s.set("animationGroups", list({"idle", "blink", "blink"}));
        s.set("timeScales", list({1.0, 1.0, 1.0}));
        s.set("timeScale", 1.0);
        return s;
    }
    RefPtr<SpineAnimation> make(const PlistValue& settings, const std::string& id = "anim") {
        auto record = makeRef<SpriteData>();
        record->setID(id);
        record->setPos(cpv(48, 20));
        record->setScaleVect(cpv(1, 1));
        record->setZOrder(3);
        auto a = SpineAnimation::initWithSettings(settings, PhysicsBody::newRogueBody(), record.get());
        EXPECT_TRUE(a);
        return a;
    }
    // Steps the skeleton in frames of 1/60 s.
    static void run(SpineAnimation* a, float seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) a->skeleton()->update(1 / 60.0f);
    }
    // The STEP_ events the bus saw since the last call.
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        for (const auto& n : recorder_.names)
            if (n.rfind("STEP_", 0) == 0) out.push_back(n.substr(5));
        recorder_.names.clear();
        return out;
    }

    Recorder recorder_;
    std::filesystem::path oldBundle_;
};

using Steps = std::vector<std::string>;

TEST_F(SpineAnimationTest, QueuedOnceThenTheLoopResumesWithEventsInOrder) {
    auto a = make(stepsSettings());
    ASSERT_TRUE(a->skeleton()->isLoaded());
    EXPECT_FALSE(a->isPlaying());
    run(a.get(), 0.5f);
    EXPECT_EQ(steps(), Steps{});  // nothing plays before the first event

    EventSystem::fire("anim_PLAY_LOOP", nullptr, "idle");
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->currentAnimLoop(), "idle");
    run(a.get(), 0.2f);
    EXPECT_EQ(steps(), (Steps{"A"}));
    EventSystem::fire("anim_QUEUE_ONCE", nullptr, "blink");
    EXPECT_EQ(a->nextAnimName(), "blink");
    // idle ends, then one blink (C or D), then idle again.
    run(a.get(), 0.3f + 0.25f + 0.5f + 0.02f);
    const Steps seen = steps();
    ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "B");
    EXPECT_TRUE(seen[1] == "C" || seen[1] == "D");
    EXPECT_EQ(seen[2], "A");
    EXPECT_EQ(seen[3], "B");
    EXPECT_EQ(a->currentAnimLoop(), "idle");
    EXPECT_TRUE(a->nextAnimName().empty());
}

TEST_F(SpineAnimationTest, QueueLoopStartsAtOnceAndRepeatsPickingMembersByTheSafeRandomSource) {
    auto run1 = [&] {
        RandomHelper::initializeLevel();
        EventSystem::initializeEventSystem();
        EventSystem::instance()->addListenerForAllEvents(&recorder_);
        auto a = make(stepsSettings());
        EventSystem::fire("anim_QUEUE_LOOP", nullptr, "blink");
        EXPECT_TRUE(a->isPlaying());
        EXPECT_EQ(a->currentAnimLoop(), "blink");
        run(a.get(), 2.0f);
        return steps();
    };
    const Steps first = run1();
    EXPECT_EQ(first.size(), 8u);  // eight passes of 0.25 s
    EXPECT_EQ(run1(), first);   // replay-safe: the same picks again
    bool both = false;
    for (const auto& s : first) both |= s != first[0];
    EXPECT_TRUE(both) << "two members of one group are both picked";
}

TEST_F(SpineAnimationTest, HideStopAndPlayOnceForms) {
    auto a = make(stepsSettings());
    // Play once and hide: hidden at the end, shown again by the next play.
    EventSystem::fire("anim_PLAY_ONCE_AND_HIDE", nullptr, "blink");
    EXPECT_TRUE(a->skeleton()->isVisible());
    run(a.get(), 0.3f);
    EXPECT_TRUE(a->hidden());
    EXPECT_FALSE(a->skeleton()->isVisible());
    EventSystem::fire("anim_PLAY_ONCE_AND_STOP", nullptr, "idle");
    EXPECT_FALSE(a->hidden());
    run(a.get(), 0.6f);
    EXPECT_FALSE(a->isPlaying());
    steps();

    // Queue-stop during a loop: the current pass completes and nothing follows.
    EventSystem::fire("anim_PLAY_LOOP", nullptr, "idle");
    run(a.get(), 0.2f);
    EventSystem::fire("anim_QUEUE_STOP");
    run(a.get(), 1.0f);
    EXPECT_EQ(steps(), (Steps{"A", "B"}));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->currentAnimLoop().empty());

    // Play once and continue: the loop resumes after the one pass.
    EventSystem::fire("anim_PLAY_LOOP", nullptr, "idle");
    run(a.get(), 0.2f);
    EventSystem::fire("anim_PLAY_ONCE_AND_CONTINUE", nullptr, "blink");
    run(a.get(), 0.25f + 0.5f);
    const Steps resumed = steps();
    ASSERT_EQ(resumed.size(), 4u);
    EXPECT_EQ(resumed[0], "A");
    EXPECT_EQ(resumed[2], "A");

    // The hide event clears loops and queues; the animation under it keeps playing hidden, so a
    // queued group plays at once only after it completed.
    EventSystem::fire("anim_HIDE_ANIM");
    EXPECT_TRUE(a->hidden());
    EXPECT_TRUE(a->currentAnimLoop().empty());
    EventSystem::fire("anim_QUEUE_ONCE", nullptr, "blink");
    EXPECT_EQ(a->nextAnimName(), "blink");
    run(a.get(), 0.6f);
    EXPECT_TRUE(a->nextAnimName().empty());
    EXPECT_FALSE(a->hidden());

    // A payload that is no group of this construct does nothing; nor do other constructs' events.
    EventSystem::fire("anim_HIDE_ANIM");
    run(a.get(), 1.0f);
    EventSystem::fire("anim_PLAY_LOOP", nullptr, "nosuchgroup");
    EventSystem::fire("anim_PLAY_LOOP");
    EventSystem::fire("other_PLAY_LOOP", nullptr, "idle");
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->hidden());
}

TEST_F(SpineAnimationTest, SettingsAreValidated) {
    // No master time scale: animations play at their own scale, not frozen.
    PlistValue s = stepsSettings();
    s.erase("timeScale");
    s.set("timeScales", list({0.5, 2.0, 1.0}));
    auto a = make(s);
    EXPECT_EQ(a->masterTimeScale(), 1.0f);
    EventSystem::fire("anim_PLAY_ONCE_AND_STOP", nullptr, "idle");
    EXPECT_FLOAT_EQ(a->skeleton()->timeScale(), 0.5f);
    run(a.get(), 0.25f);
    EXPECT_EQ(steps(), (Steps{"A"}));  // idle at half speed: 0.125 s in

    // Lists of other lengths, or not lists, are refused: no group, nothing plays, no read past.
    struct Case {
        const char* what;
        PlistValue groups, scales;
    } cases[] = {
        {"short groups", list({"idle"}), list({1.0, 1.0, 1.0})},
        {"short time scales", list({"idle", "blink", "blink"}), list({1.0})},
        {"groups not a list", PlistValue("idle"), list({1.0, 1.0, 1.0})},
        {"time scales missing", list({"idle", "blink", "blink"}), PlistValue()},
    };
    for (const Case& c : cases) {
        PlistValue bad = stepsSettings();
        bad.set("animationGroups", c.groups);
        if (c.scales.isNull())
            bad.erase("timeScales");
        else
            bad.set("timeScales", c.scales);
        auto b = make(bad, "bad");
        EXPECT_TRUE(b->animsByGroups().empty()) << c.what;
        EventSystem::fire("bad_PLAY_LOOP", nullptr, "idle");
        EXPECT_FALSE(b->isPlaying()) << c.what;
    }

    // A bad entry is left out, the others stay.
    PlistValue mixed = stepsSettings();
    mixed.set("animationNames", list({"idle", 5, "blink2"}));
    mixed.set("timeScales", list({1.0, 1.0, "fast"}));
    auto m = make(mixed, "mixed");
    EXPECT_EQ(m->animsByGroups().size(), 1u);
    EXPECT_EQ(m->animsByGroups().at("idle").size(), 1u);

    // Missing skeleton files: a construct whose node draws nothing.
    PlistValue missing = stepsSettings();
    missing.set("animationFile", "nosuchskeleton");
    auto n = make(missing, "missing");
    EXPECT_FALSE(n->skeleton()->isLoaded());
    EventSystem::fire("missing_PLAY_LOOP", nullptr, "idle");
    n->skeleton()->update(0.1f);
}

TEST_F(SpineAnimationTest, FollowsTheBodyAndStartsHiddenWhenAsked) {
    PlistValue s = stepsSettings();
    s.set("initiallyHidden", "true");
    auto record = makeRef<SpriteData>();
    record->setID("f");
    record->setRot(cpv(0, 1));
    record->setScaleVect(cpv(2, 1));
    record->setFlipX(true);
    auto a = SpineAnimation::initWithSettings(s, PhysicsBody::newRogueBody(), record.get());
    EXPECT_TRUE(a->hidden());
    EXPECT_NEAR(a->startAngle(), -90, 1e-4);
    EXPECT_EQ(a->skeleton()->scaleX(), -2);
    cpBodySetPosition(a->body(), cpv(10, 20));
    cpBodySetAngle(a->body(), M_PI / 2);
    a->followBody();
    EXPECT_EQ(a->skeleton()->position(), CCPoint(10, 20));
    EXPECT_NEAR(a->skeleton()->rotation(), -180, 1e-4);
}

// The framework's test skeleton put on its pose half-way through "wave" by a level event, plain
// and as a gradient-tinted silhouette, in the root layer.
TEST_F(SpineAnimationTest, GoldenPosedByALevelEvent) {
    auto root = CCNode::node();
    GameSimulationLayer::setRootLayer(root.get());
    PlistValue plain = PlistValue::dict();
    plain.set("animationFile", "test_skeleton");
    plain.set("animationNames", list({"wave"}));
    plain.set("animationGroups", list({"hello"}));
    plain.set("timeScales", list({1.0}));
    PlistValue tinted = plain;
    tinted.set("affectColors", "true");
    tinted.set("gradTopColor", "{1, 0.5, 0, 1}");
    tinted.set("gradBottomColor", "{0, 0.5, 1, 1}");

    auto a = make(plain, "left");
    auto b = make(tinted, "right");
    a->skeleton()->setPosition(28, 14);
    b->skeleton()->setPosition(68, 14);
    a->onBirthInWorld(nullptr);
    b->onBirthInWorld(nullptr);
    EXPECT_EQ(a->skeleton()->parent(), root.get());
    EXPECT_EQ(a->skeleton()->zOrder(), 3);
    EventSystem::fire("left_PLAY_ONCE_AND_STOP", nullptr, "hello");
    EventSystem::fire("right_PLAY_LOOP", nullptr, "hello");
    run(a.get(), 0.5f);
    run(b.get(), 0.5f);
    root->visit();
    GameSimulationLayer::setRootLayer(nullptr);
    EXPECT_EQ(steps(), Steps{});
    expectGolden("spine_posed_by_event", flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight), kWidth,
                 kHeight);
}
