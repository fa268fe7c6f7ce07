#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/GLView.h"
#include "platform/RunLoop.h"
#include "support/HeadlessGL.h"

namespace {

// A display on a clock of microseconds: each swap takes `swapTicks` (0: the swap returns at once).
// Sleeping returns a little early, as SDL_Delay is asked to.
struct SimulatedDisplay {
    uint64_t now = 1'000'000;
    std::vector<uint64_t> frameStarts;

    FramePacer::Clock clock() {
        FramePacer::Clock c;
        c.now = [this] { return now; };
        c.frequency = 1'000'000;
        c.sleepFor = [this](uint64_t ticks) { now += std::max<uint64_t>(1, ticks - ticks / 8); };
        return c;
    }
    void frame(FramePacer& pacer, uint64_t swapTicks) {
        pacer.waitForNextFrame();
        frameStarts.push_back(now);
        now += swapTicks;
    }
    double seconds() const { return double(now - frameStarts.front()) / 1e6; }
    uint64_t shortestGap() const {
        uint64_t gap = UINT64_MAX;
        for (size_t i = 1; i < frameStarts.size(); ++i) gap = std::min(gap, frameStarts[i] - frameStarts[i - 1]);
        return gap;
    }
};

constexpr uint64_t kInterval = 1'000'000 / 60;

}  // namespace

// However fast the display lets frames through, 300 frames (5 s of game time) take 5 s; a display
// slower than 60 Hz is not waited for on top.
TEST(FramePacing, TimerHoldsSixtyFramesASecondWhateverTheSwapTakes) {
    struct Case {
        const char* display;
        uint64_t swapTicks;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"swap returns at once", 0, 4.98, 5.0},
        {"144 Hz", 1'000'000 / 144, 4.98, 5.0},
        {"60 Hz", kInterval, 4.98, 5.01},
        {"30 Hz", 1'000'000 / 30, 9.99, 10.01},
    };
    for (const Case& c : cases) {
        SimulatedDisplay display;
        FramePacer pacer(display.clock());
        for (int i = 0; i < 300; ++i) display.frame(pacer, c.swapTicks);
        EXPECT_GE(display.seconds(), c.minSeconds) << c.display;
        EXPECT_LE(display.seconds(), c.maxSeconds) << c.display;
        EXPECT_GE(display.shortestGap(), kInterval) << c.display;
    }
}

// A short hiccup is made up for (the game keeps real time), a long stall is not drawn through in
// a burst; after reset() the next frame is due at once.
TEST(FramePacing, ShortDelaysAreMadeUpLongStallsRestartTheSchedule) {
    SimulatedDisplay display;
    FramePacer pacer(display.clock());
    for (int i = 0; i < 10; ++i) display.frame(pacer, 0);
    display.now += 2 * kInterval;  // a hiccup of two frames
    const size_t before = display.frameStarts.size();
    for (int i = 0; i < 10; ++i) display.frame(pacer, 0);
    // Two frames follow at once to catch up; the schedule keeps its phase.
    EXPECT_EQ(display.frameStarts[before + 1] - display.frameStarts[before], 0u);
    EXPECT_EQ((display.frameStarts.back() - display.frameStarts.front()) / kInterval, 19u);

    display.now += 1'000'000;  // a stall of a second
    const size_t afterStall = display.frameStarts.size();
    for (int i = 0; i < 5; ++i) display.frame(pacer, 0);
    for (size_t i = afterStall + 1; i < display.frameStarts.size(); ++i)
        EXPECT_GE(display.frameStarts[i] - display.frameStarts[i - 1], kInterval) << "frame " << i;

    pacer.reset();
    const uint64_t resetAt = display.now;
    display.frame(pacer, 0);
    EXPECT_EQ(display.frameStarts.back(), resetAt);
}

namespace {
struct CountingClient : RunLoopClient {
    void onTouches(TouchPhase, const std::vector<TouchPoint>&) override {}
    void onLifecycle(LifecycleEvent) override {}
    void onResize(int, int) override {}
    bool wantsFrames() const override { return true; }
    void drawFrame() override { ++frames; }
    int frames = 0;
};
}  // namespace

// The real loop with a swap that returns at once (the offscreen driver's), on a clock that moves
// only when the loop sleeps: paced, 31 frames wait for 30 frame intervals; a headless run is left
// unpaced, as tests and benchmarks need, and never looks at the clock.
TEST(FramePacing, RunLoopPacesASwapThatReturnsAtOnceButNotAHeadlessRun) {
    GLView* view = testsupport::headlessView(32, 32);
    ASSERT_NE(view, nullptr);
    for (FramePacing pacing : {FramePacing::Always, FramePacing::Display}) {
        SimulatedDisplay display;
        int looks = 0;
        CountingClient client;
        RunLoopOptions options;
        options.maxFrames = 31;
        options.pacing = pacing;
        options.clock = display.clock();
        options.clock.now = [&] { return ++looks, display.now; };
        RunLoop loop(*view, client, options);
        const uint64_t start = display.now;
        EXPECT_EQ(loop.run(), 0);
        EXPECT_EQ(client.frames, 31);
        if (pacing == FramePacing::Always) {
            EXPECT_GE(display.now - start, 30 * kInterval);
            EXPECT_LT(display.now - start, 31 * kInterval);
        } else {
            EXPECT_EQ(looks, 0) << "a headless run waits for nothing";
        }
    }
}
