// Animation state timing at the game's fixed 1/60 s step: on which frame each event and
// completion is heard, in what order, what listeners may do to the tracks, queued animations,
// cross-fades, clearing and time scales.
#include <cmath>

#include "SkeletonTestSupport.h"
#include "framework/skeleton/AnimationState.h"
#include "framework/skeleton/Skeleton.h"

using skel::AnimationState;

namespace {

constexpr float kStep = 1.0f / 60.0f;

class StateTiming : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = skeltest::fixtureData();
        ASSERT_TRUE(data_);
        skeleton_ = makeRef<skel::Skeleton>(data_.get());
        mixes_ = makeRef<skel::AnimationStateData>(data_.get());
        state_ = makeRef<AnimationState>(mixes_.get());
        state_->setEventListener([this](int track, const skel::Event& e) {
            log_.push_back(fmt::format("{} t{} {} {}", frame_, track, e.data->name, e.intValue));
            if (onEvent_) onEvent_(e);
        });
        state_->setCompleteListener([this](int track, int loops) {
            log_.push_back(fmt::format("{} t{} complete {}", frame_, track, loops));
            if (onComplete_) onComplete_();
        });
    }

    // A fresh state, log and frame count for the next case of a table.
    void restart() {
        log_.clear();
        frame_ = 0;
        onEvent_ = nullptr;
        onComplete_ = nullptr;
        SetUp();
    }

    // Steps n frames of 1/60 s and poses the skeleton after each, as the node does.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++frame_;
            state_->update(kStep);
            pose();
        }
    }

    void pose() {
        skeleton_->setToSetupPose();
        state_->apply(*skeleton_);
        skeleton_->updateWorldTransform();
    }

    using Log = std::vector<std::string>;

    RefPtr<skel::SkeletonData> data_;
    RefPtr<skel::Skeleton> skeleton_;
    RefPtr<skel::AnimationStateData> mixes_;
    RefPtr<AnimationState> state_;
    int frame_ = 0;
    Log log_;
    std::function<void(const skel::Event&)> onEvent_;
    std::function<void()> onComplete_;
};

}  // namespace

TEST_F(StateTiming, EventsAndCompletionLandOnTheirFrames) {
    struct Case {
        const char* animation;
        bool loop;
        float timeScale;
        int frames;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Events at 0.5 s and 1.0 s: frames 30 and 60; a non-looping animation completes once,
        // after its last event.
        {"wave", false, 1, 200, {"30 t0 STOMP 3", "60 t0 STOMP 7", "60 t0 complete 1"}},
        {"wave",
         true,
         1,
         125,
         {"30 t0 STOMP 3", "60 t0 STOMP 7", "60 t0 complete 1", "90 t0 STOMP 3", "120 t0 STOMP 7", "120 t0 complete 2"}},
        {"jump", true, 1, 95, {"30 t0 complete 1", "60 t0 complete 2", "90 t0 complete 3"}},
        {"wave", false, 2, 100, {"15 t0 STOMP 3", "30 t0 STOMP 7", "30 t0 complete 1"}},
        {"wave", false, 0.5f, 130, {"60 t0 STOMP 3", "120 t0 STOMP 7", "120 t0 complete 1"}},
        {"wave", true, 0, 500, {}},  // time scale 0: the animation never moves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} loop {} scale {}", c.animation, c.loop, c.timeScale));
        restart();
        state_->setTimeScale(c.timeScale);
        ASSERT_TRUE(state_->setAnimation(0, c.animation, c.loop));
        run(c.frames);
        EXPECT_EQ(log_, c.expected);
    }
}

TEST_F(StateTiming, LoopingPoseWrapsAndOnePassStepSeesEveryNotice) {
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    run(75);  // 1.25 s: a quarter into the second pass
    EXPECT_NEAR(state_->current(0)->animationTime(), 0.25, 1e-4);
    EXPECT_NEAR(skeleton_->findBone("arm")->worldRotation(), 45, 1e-3);

    // One long step across two whole passes still reports every event and completion, in order.
    restart();
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    frame_ = 1;
    state_->update(2.25f);
    EXPECT_EQ(log_, (Log{"1 t0 STOMP 3", "1 t0 STOMP 7", "1 t0 complete 1", "1 t0 STOMP 3", "1 t0 STOMP 7",
                         "1 t0 complete 2"}));
}

TEST_F(StateTiming, CompletionListenerChainsAnimationsLikeTheGameDoes) {
    // The game's pattern: on every completion, clear the tracks and set the next animation once.
    std::vector<std::string> playlist = {"jump", "wave"};
    size_t next = 0;
    onComplete_ = [&] {
        if (next >= playlist.size()) return;
        state_->clearTracks();
        state_->setAnimation(0, playlist[next++], false);
        pose();
    };
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    run(60);
    // The new animation shows its first frame on the frame the old one completed.
    EXPECT_EQ(state_->current(0)->animation()->name, "jump");
    EXPECT_NEAR(skeleton_->findBone("root")->worldY, 0, 1e-5);
    run(200);
    EXPECT_EQ(log_, (Log{"30 t0 STOMP 3", "60 t0 STOMP 7", "60 t0 complete 1", "90 t0 complete 1", "120 t0 STOMP 3",
                         "150 t0 STOMP 7", "150 t0 complete 1"}));
}

TEST_F(StateTiming, NoticesOfAReplacedEntryAreDropped) {
    // A single step crossing both events and the end: the first listener call clears the track,
    // so the rest of that entry's notices are not heard.
    onEvent_ = [&](const skel::Event&) { state_->clearTracks(); };
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    frame_ = 1;
    state_->update(1.5f);
    EXPECT_EQ(log_, (Log{"1 t0 STOMP 3"}));
    EXPECT_EQ(state_->current(0), nullptr);

    // Replacing from a listener: the new entry's notices start with the next step.
    restart();
    onEvent_ = [&](const skel::Event& e) {
        if (e.intValue == 3) state_->setAnimation(0, "jump", true);
    };
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    run(61);
    EXPECT_EQ(log_, (Log{"30 t0 STOMP 3", "60 t0 complete 1"}));
}

TEST_F(StateTiming, QueuedAnimationsFollowInOrder) {
    // Queued after a one-shot: it starts where the first ends; the first still reports its end.
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    ASSERT_TRUE(state_->addAnimation(0, "jump", false, 0));
    ASSERT_TRUE(state_->addAnimation(0, "jump", true, 0));
    run(150);
    EXPECT_EQ(log_, (Log{"30 t0 STOMP 3", "60 t0 STOMP 7", "60 t0 complete 1", "90 t0 complete 1", "120 t0 complete 1",
                         "150 t0 complete 2"}));
    EXPECT_TRUE(state_->current(0)->loop());

    // A positive delay counts from the start of the entry before it, even a looping one.
    restart();
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    skel::TrackEntry* queued = state_->addAnimation(0, "jump", false, 0.25f);
    ASSERT_TRUE(queued);
    EXPECT_DOUBLE_EQ(queued->delay(), 0.25);
    run(14);
    EXPECT_EQ(state_->current(0)->animation()->name, "wave");
    run(1);
    EXPECT_EQ(state_->current(0)->animation()->name, "jump");
    run(30);
    EXPECT_EQ(log_, (Log{"45 t0 complete 1"}));

    // With a mix, a queued animation starts the mix duration before the end of the one before
    // it, which then fades out silently under it.
    restart();
    ASSERT_TRUE(mixes_->setMix("wave", "jump", 0.2f));
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    skel::TrackEntry* jump = state_->addAnimation(0, "jump", false, 0);
    ASSERT_TRUE(jump);
    EXPECT_NEAR(jump->delay(), 0.8, 1e-6);
    run(54);  // jump started at frame 48: 0.1 s into the 0.2 s mix
    ASSERT_TRUE(state_->current(0)->mixingFrom());
    EXPECT_NEAR(state_->current(0)->mixingFrom()->trackTime(), 0.9, 1e-5);
    // jump at 0.1 s would lift the root 4; half of that while mixing from wave's 0.
    EXPECT_NEAR(skeleton_->findBone("root")->worldY, 2, 1e-3);
    run(40);
    EXPECT_EQ(log_, (Log{"30 t0 STOMP 3", "78 t0 complete 1"}));

    // Queued behind a one-shot that ended long ago: it plays as if set at that moment.
    restart();
    ASSERT_TRUE(state_->setAnimation(0, "jump", false));
    run(100);
    ASSERT_TRUE(state_->addAnimation(0, "wave", false, 0));
    run(31);
    EXPECT_EQ(log_, (Log{"30 t0 complete 1", "130 t0 STOMP 3"}));

    // Queuing on an empty track starts at once; setting an animation drops the queue.
    restart();
    ASSERT_TRUE(state_->addAnimation(0, "jump", false, 3));
    EXPECT_EQ(state_->current(0)->animation()->name, "jump");
    ASSERT_TRUE(state_->addAnimation(0, "wave", false, 0));
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    EXPECT_EQ(state_->current(0)->next(), nullptr);
}

TEST_F(StateTiming, MixingBlendsTheOldPoseIntoTheNew) {
    ASSERT_TRUE(mixes_->setMix("wave", "jump", 0.4f));
    EXPECT_FALSE(mixes_->setMix("wave", "fly", 0.2f));
    EXPECT_FALSE(mixes_->setMix("wave", "jump", -1));
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    run(15);  // wave at 0.25: body x 4, arm 45 degrees
    ASSERT_TRUE(state_->setAnimation(0, "jump", false));
    ASSERT_TRUE(state_->current(0)->mixingFrom());
    run(6);  // 0.1 s into a 0.4 s mix: a quarter of the way
    // wave at 0.35 gives body x 3.4667 and arm 63 degrees, keys jump does not have: they stay.
    // jump at 0.1 gives root y 4 and body scale (1.2, 0.9): a quarter of the way from wave's
    // pose (the setup values there) to jump's.
    const skel::Bone& body = *skeleton_->findBone("body");
    EXPECT_NEAR(body.worldX, 4 - 4 * 0.1f / 0.75f, 1e-4);
    EXPECT_NEAR(skeleton_->findBone("arm")->rotation, -90 + 63, 1e-3);
    EXPECT_NEAR(skeleton_->findBone("root")->worldY, 1, 1e-4);
    EXPECT_NEAR(body.scaleX, 1.05, 1e-4);
    EXPECT_NEAR(body.scaleY, 0.975, 1e-4);
    run(18);  // mix over: wave is gone, jump at 0.4 alone
    EXPECT_EQ(state_->current(0)->mixingFrom(), nullptr);
    EXPECT_NEAR(body.worldX, 0, 1e-5);
    EXPECT_NEAR(skeleton_->findBone("root")->worldY, 4, 1e-4);
    // The fading wave passed its 0.5 s event (at frame 30) without reporting it.
    EXPECT_EQ(log_, Log{});
    run(6);
    EXPECT_EQ(log_, Log{"45 t0 complete 1"});

    // Without a mix the change is immediate.
    restart();
    mixes_->setDefaultMix(0);
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    run(15);
    ASSERT_TRUE(state_->setAnimation(0, "jump", false));
    EXPECT_EQ(state_->current(0)->mixingFrom(), nullptr);
}

TEST_F(StateTiming, ClearTracksAndBadRequests) {
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    ASSERT_TRUE(state_->setAnimation(2, "jump", true));
    EXPECT_EQ(state_->trackCount(), 3);
    run(20);
    state_->clearTracks();
    run(200);
    EXPECT_EQ(log_, Log{});
    EXPECT_EQ(state_->current(0), nullptr);
    // With empty tracks the skeleton rests in its setup pose.
    EXPECT_NEAR(skeleton_->findBone("arm")->worldRotation(), 0, 1e-4);

    state_->setAnimation(1, "jump", false);
    state_->clearTrack(1);
    state_->clearTrack(7);  // no such track: nothing
    EXPECT_EQ(state_->current(1), nullptr);

    EXPECT_EQ(state_->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(state_->setAnimation(-1, "wave", true), nullptr);
    EXPECT_EQ(state_->setAnimation(AnimationState::kMaxTracks + 1, "wave", true), nullptr);
    EXPECT_EQ(state_->addAnimation(0, "fly", true, 0), nullptr);
    EXPECT_EQ(state_->current(-3), nullptr);

    // A skeleton of other data is not posed by this state.
    auto other = skel::SkeletonJson::readSkeletonData(R"({"bones": [{"name": "only"}]})", nullptr, 1);
    ASSERT_TRUE(other);
    skel::Skeleton stranger(other.get());
    state_->apply(stranger);
    EXPECT_EQ(stranger.bones()[0].rotation, 0);

    // Steps that are not numbers or go backwards do not move time; nor do bad time scales.
    ASSERT_TRUE(state_->setAnimation(0, "wave", false));
    for (float bad : {std::nanf(""), -1.0f, INFINITY}) state_->update(bad);
    EXPECT_DOUBLE_EQ(state_->current(0)->trackTime(), 0);
    state_->setTimeScale(std::nanf(""));
    EXPECT_EQ(state_->timeScale(), 0);
    state_->setTimeScale(-2);
    EXPECT_EQ(state_->timeScale(), 0);
}

TEST_F(StateTiming, TracksReportInTrackOrder) {
    ASSERT_TRUE(state_->setAnimation(1, "jump", true));
    ASSERT_TRUE(state_->setAnimation(0, "wave", true));
    run(30);
    // Both at frame 30: track 0's event, then track 1's completion.
    EXPECT_EQ(log_, (Log{"30 t0 STOMP 3", "30 t1 complete 1"}));
    // Each track poses the bones it keys: wave's arm at 90 degrees, jump's root back at 0.
    EXPECT_NEAR(skeleton_->findBone("arm")->rotation, 0, 1e-3);
    EXPECT_NEAR(skeleton_->findBone("root")->worldY, 0, 1e-3);
}

TEST(StateLimits, AbsurdlyShortLoopsAndEmptyAnimationsStayBounded) {
    const char* text = R"({"bones": [{"name": "root"}], "events": {"E": {}},
        "animations": {"tiny": {"events": [{"time": 1e-20, "name": "E"}]}, "empty": {}}})";
    std::string error;
    auto data = skel::SkeletonJson::readSkeletonData(text, nullptr, 1, &error);
    ASSERT_TRUE(data) << error;
    auto state = makeRef<AnimationState>(makeRef<skel::AnimationStateData>(data.get()).get());
    int events = 0, completions = 0;
    state->setEventListener([&](int, const skel::Event&) { ++events; });
    state->setCompleteListener([&](int, int) { ++completions; });

    // Some 1e20 passes in one step: a bounded number is reported and the step returns.
    ASSERT_TRUE(state->setAnimation(0, "tiny", true));
    state->update(1.0f);
    EXPECT_GT(completions, 0);
    EXPECT_LE(completions, 1001);
    EXPECT_LE(events, 1002);

    // An animation without keys completes on its first step, or on every step when looping.
    completions = 0;
    ASSERT_TRUE(state->setAnimation(0, "empty", false));
    state->update(0);
    state->update(1.0f / 60);
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(state->setAnimation(0, "empty", true));
    for (int i = 0; i < 3; ++i) state->update(1.0f / 60);
    EXPECT_EQ(completions, 4);
}
