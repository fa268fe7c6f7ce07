#pragma once
// A documents folder of its own, a small level order and recorders of events, analytics hooks and
// log lines for the progress-store tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "level/LevelOrder2.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "services/AnalyticsService.h"
#include "services/GameCenterService.h"
#include "progress/GameCenterWrapper.h"
#include "progress/SavedStats.h"

namespace progresstest {

namespace fs = std::filesystem;

// The hooks the store calls, one text per call.
class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(std::vector<std::string>* calls) : calls_(calls) {}
    void markLockOpened(const std::string& area, int stars) override { add("lock " + area + " " + std::to_string(stars)); }
    void markStarGot(int c, const std::string& l) override { add("star " + std::to_string(c) + " " + l); }
    void markSkullGot(int c, const std::string& l) override { add("skull " + std::to_string(c) + " " + l); }
    void markCrownGot(const std::string& l) override { add("crown " + l); }
    void markSecretFound(const std::string& l) override { add("secret " + l); }
    void markDeathAtLevel(const std::string& l, float, float) override { add("death " + l); }
    void markUnfinishedLevelFailed(const std::string& l, float, float) override { add("failed " + l); }
    void markUnfinishedLevelStarted(const std::string& l) override { add("started " + l); }
    void markSuccessAtFinishedLevel(const std::string& l, float t, float g) override { add(pass("success", l, t, g)); }
    void markUnfinishedLevelPassed(const std::string& l, float t, float g) override { add(pass("passed", l, t, g)); }

private:
    static std::string pass(const char* what, const std::string& l, float t, float g) {
        return fmt::format("{} {} {:.2f} {:.2f}", what, l, t, g);
    }
    void add(std::string s) { calls_->push_back(std::move(s)); }
    std::vector<std::string>* calls_;
};

// The names of the "RUN_" events fired.
class RunEvents : public EventListener {
public:
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override {
        if (name.rfind("RUN_", 0) == 0) names.push_back(name);
    }
    std::vector<std::string> names;
};

// Lines of captured standard error that contain a text.
inline int countLines(const std::string& text, const std::string& needle) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(needle) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

// Level order: "j_tutorial_01" (area T) opens "lvl_b" (area C) on bronze; "lvl_b" has the
// dark-world twin "lvl_b_dw" and opens "lvl_f" (area F, locked) through its secret; "lvl_c"
// (area C) opens "lvl_m" (area M) and, additionally, "lvl_s" (area S, locked); the boss fight
// "j_rotator_boss" stands in area C.
class ProgressTest : public testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir = fs::temp_directory_path() / ("zent-progress-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Files::setDocumentsDir(dir);
        SavedStats::setInstance(nullptr);

        order = LevelOrder2::initWithLevelData({}, {}, {}, {});
        node("j_tutorial_01", "T");
        node("lvl_b", "C")->dwLevelFile = "lvl_b_dw";
        node("lvl_f", "F");
        node("lvl_c", "C");
        node("lvl_m", "M");
        node("lvl_s", "S");
        node("j_rotator_boss", "C")->isBossFight = true;
        link("j_tutorial_01", &LevelData::nextNodeOnBronze, "lvl_b");
        link("lvl_b", &LevelData::nextNodeOnSecret, "lvl_f");
        link("lvl_c", &LevelData::nextNodeOnBronze, "lvl_m");
        link("lvl_c", &LevelData::additionalNextNodeOnBronze, "lvl_s");
        order->dwToLW["lvl_b_dw"] = "lvl_b";
        order->lwToDW["lvl_b"] = "lvl_b_dw";
        order->allLevels = {"j_tutorial_01", "lvl_b", "lvl_f", "lvl_c", "lvl_m", "lvl_s"};
        order->allDWLevels = {"lvl_b_dw"};
        order->bossFights = {"j_rotator_boss"};
        GameSimulationLayer::setLevelOrdering(order.get());

        EventSystem::initializeEventSystem();
        EventSystem::instance()->addListenerForAllEvents(&events);
        AnalyticsService::setInstance(std::make_unique<RecordingAnalytics>(&calls));
        resetLeaderboards();
    }
    // No player signed in and no board loaded, whatever an earlier test left.
    static void resetLeaderboards() {
        GameCenterService::setInstance(nullptr);
        if (GameCenterWrapper* gc = GameCenterWrapper::instance()) gc->setCurrentLBData(nullptr);
    }
    void TearDown() override {
        SavedStats::setInstance(nullptr);
        AnalyticsService::setInstance(nullptr);
        resetLeaderboards();
        EventSystem::teardown();
        GameSimulationLayer::setLevelOrdering(nullptr);
        order.reset();
        Files::setDocumentsDir(fs::temp_directory_path());
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    LevelData* node(const std::string& level, const std::string& area) {
        RefPtr<LevelData> n = makeRef<LevelData>();
        n->nodeName = "node_" + level;
        n->levelFile = level;
        n->nodeArea = area;
        order->nodesByLevelName[level] = n.get();
        nodes.push_back(n);
        return n.get();
    }
    void link(const std::string& from, LevelData* LevelData::*field, const std::string& to) {
        order->nodesByLevelName[from]->*field = order->nodesByLevelName[to];
    }
    fs::path statsFile() const { return dir / "stats.data"; }
    fs::path backupFile() const { return dir / "stats.data.bak"; }
    // Files of the documents folder whose name starts with a prefix.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir;
    RefPtr<LevelOrder2> order;
    std::vector<RefPtr<LevelData>> nodes;
    RunEvents events;
    std::vector<std::string> calls;
};

}  // namespace progresstest
