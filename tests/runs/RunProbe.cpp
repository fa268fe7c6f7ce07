// A tool for writing recorded runs, not a check: plays a recorded run on its level frame by frame in
// a small headless window and prints where the creature is every few steps, so that the controls
// of a run can be timed. Run it with
//   ZENT_PROBE_LEVEL=level03 ZENT_PROBE_RUN=content/level03_recorded_run.data
//     ./test_runs --gtest_also_run_disabled_tests --gtest_filter='*Probe*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppDelegate.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "runs/LevelRunFixture.h"

namespace {

using RecordedRunProbe = LevelRunFixture;

TEST_F(RecordedRunProbe, DISABLED_Probe) {
    const char* level = std::getenv("ZENT_PROBE_LEVEL");
    const char* run = std::getenv("ZENT_PROBE_RUN");
    if (!level || !run) GTEST_SKIP() << "set ZENT_PROBE_LEVEL and ZENT_PROBE_RUN";
    const char* everyText = std::getenv("ZENT_PROBE_EVERY");
    const int64_t every = everyText ? std::atoll(everyText) : 10;
    // ZENT_PROBE_BUNDLE plays from another bundle folder (one written by a build of one's own).
    if (const char* bundle = std::getenv("ZENT_PROBE_BUNDLE")) bundleDir_ = bundle;
    Commands commands;
    ASSERT_TRUE(readRun(run, &commands));
    play(
        level, std::move(commands),
        [&](GameRunner& world, Zent2& zent, int64_t tick) {
            if (tick % every != 0) return;
            const cpVect p = zent.pos();
            const cpVect v = zent.body() ? cpBodyGetVelocity(zent.body()) : cpvzero;
            std::printf("tick %5lld  pos %7.1f %7.1f  vel %7.1f %7.1f  state %d legs %zu%s\n", static_cast<long long>(tick), p.x,
                        p.y, v.x, v.y, zent.currentState(), zent.connectedTentacles().size(), zent.isDying() ? " dying" : "");
            // ZENT_PROBE_TYPES lists construct types (44,45,56,57: the roaches, shredders and mines) whose
            // every member's position is printed, for constructs made during the run that have no fixed name.
            if (const char* types = std::getenv("ZENT_PROBE_TYPES")) {
                std::string list = types;
                for (size_t at = 0; at <= list.size();) {
                    size_t end = list.find(',', at);
                    if (end == std::string::npos) end = list.size();
                    const uint64_t type = std::strtoull(list.substr(at, end - at).c_str(), nullptr, 10);
                    at = end + 1;
                    for (const auto& c : world.constructsOfType(type)) {
                        if (!c->body()) continue;
                        const cpVect q = cpBodyGetPosition(c->body());
                        std::printf("tick %5lld    type %llu %7.1f %7.1f\n", static_cast<long long>(tick),
                                    static_cast<unsigned long long>(type), q.x, q.y);
                    }
                }
            }
            // ZENT_PROBE_WATCH names constructs whose position and angle are printed as well.
            if (const char* watch = std::getenv("ZENT_PROBE_WATCH")) {
                std::string names = watch;
                for (size_t at = 0; at <= names.size();) {
                    size_t end = names.find(',', at);
                    if (end == std::string::npos) end = names.size();
                    const std::string name = names.substr(at, end - at);
                    at = end + 1;
                    PhysConstruct* c = world.findConstructWithID(name);
                    if (!c || !c->body()) continue;
                    const cpVect q = cpBodyGetPosition(c->body());
                    std::printf("tick %5lld    %s %7.1f %7.1f  angle %6.1f\n", static_cast<long long>(tick), name.c_str(), q.x, q.y,
                                cpBodyGetAngle(c->body()) * 180 / M_PI);
                }
            }
        },
        20000);
    std::printf("%s\n", result_.c_str());
}

}  // namespace
