#pragma once
// The whole game played headless through the application's own touch entry, as a player plays it
// from the first start: the intro and its prompt, the brush tutorial's film, the levels opened on the
// world map by taps on their nodes (after panning the map so that the node shows), locks pressed once
// their stars are reached, the dark-world button. Each level is played by its recorded run
// (content/<level>_recorded_run.data), whose commands go to the level's own live controller at the
// steps they were recorded at, as the replay controller runs them; unlike a replay, the run counts:
// its goals go into the saved progress.
//
// Everything comes from the bundle: the order of the levels from the world map's graph (the bronze,
// branch and secret successors from the first level on), the expected outcome, medal and world hash
// of each run from content/recorded_runs.txt. Nothing names a level but the first one.
//
// The game is played in parts that chain through a folder (ZENT_WHOLE_GAME_DIR, or a folder in the
// program's temporary folder when the parts run in one program): each part starts the application on
// the documents folder the part before it left there, and leaves its own beside it with a ledger of
// the runs played so far (level, goals met, world hash), from which the end's expected progress is
// derived.
//
// Header only: only the test programs that link the application include it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "input/GestureCommand.h"
#include "input/HoldGestureCommand.h"
#include "input/TapOnlyControls.h"
#include "level/LevelOrder2.h"
#include "progress/SavedStats.h"
#include "render/GLHelper.h"
#include "replay/HoldGestureReplayer.h"
#include "replay/ReplaySlotFiles.h"
#include "scene/GameSimulationLayer.h"
#include "support/AppPlayHarness.h"
#include "support/RunningScene.h"
#include "tutorial/BTStartBlurLayer.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/FinalFadeController.h"
#include "tutorial/IntroRunner.h"
#include "ui/FadeController.h"
#include "ui/FinishHimOverlay.h"
#include "ui/LevelEndMenu2.h"
#include "worldmap/DWOpeningLayer.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/LevelImageButton.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace wholegame {

namespace fs = std::filesystem;

// One line of content/recorded_runs.txt.
struct RunExpectation {
    std::string outcome, medal, hash;
};

inline std::map<std::string, RunExpectation> readRunExpectations(const fs::path& file) {
    std::map<std::string, RunExpectation> runs;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string level;
        RunExpectation e;
        if (words >> level >> e.outcome >> e.medal >> e.hash) runs[level] = e;
    }
    return runs;
}

// What one run through the map ended in: the goal colours it met (0 bronze, 1 silver, 2 gold), for a
// boss fight that it finished, and its world hash.
struct PlayedRun {
    std::string level;
    std::vector<int> goals;
    bool bossFight = false;
    std::string hash;
};

// The ledger: one run a line, "LEVEL boss|goals=0,1,2|goals=none HASH".
inline std::vector<PlayedRun> readLedger(const fs::path& file) {
    std::vector<PlayedRun> runs;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        PlayedRun r;
        std::string what;
        if (!(words >> r.level >> what >> r.hash)) continue;
        r.bossFight = what == "boss";
        if (what.rfind("goals=", 0) == 0 && what != "goals=none") {
            std::istringstream list(what.substr(6));
            std::string g;
            while (std::getline(list, g, ',')) r.goals.push_back(std::stoi(g));
        }
        runs.push_back(r);
    }
    return runs;
}

inline void writeLedger(const fs::path& file, const std::vector<PlayedRun>& runs) {
    std::ofstream out(file);
    for (const PlayedRun& r : runs) {
        std::string what = "goals=";
        if (r.bossFight) what = "boss";
        else if (r.goals.empty()) what += "none";
        for (size_t i = 0; i < r.goals.size(); ++i) what += (i ? "," : "") + std::to_string(r.goals[i]);
        out << r.level << ' ' << what << ' ' << r.hash << '\n';
    }
}

// The light-world levels in the order a player goes through the map: the road of bronze successors
// from the first level to its end first, then the levels off it (branches and secret successors,
// each followed by its own road), in the order the road reaches them. Dark-world names are left out.
inline std::vector<std::string> mapOrder(LevelOrder2* order) {
    std::vector<std::string> levels;
    if (!order) return levels;
    auto first = order->nodesByLevelName.find(LevelOrder2::firstLevel());
    if (first == order->nodesByLevelName.end()) return levels;
    std::vector<LevelData*> nodes;
    std::set<LevelData*> seen;
    auto road = [&](LevelData* from) {
        for (LevelData* n = from; n && seen.insert(n).second; n = n->nextNodeOnBronze) nodes.push_back(n);
    };
    road(first->second);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (LevelData* off : {nodes[i]->additionalNextNodeOnBronze, nodes[i]->nextNodeOnSecret})
            if (off && !seen.count(off)) road(off);
    for (LevelData* n : nodes) levels.push_back(n->levelFile);
    return levels;
}

// A recorded run's commands fed to a live controller at the world steps they were made at, in their
// stored order (a due command waits for every command before it), as the replay controller runs them:
// between two frames the open holds take their next location and the due holds start (the
// controller's step after the world step), then the due taps and three-finger commands run (the
// frame's drawing).
class RecordedRunFeeder {
public:
    explicit RecordedRunFeeder(std::vector<RefPtr<GestureCommand>> commands) : commands_(std::move(commands)) {
        commands_.erase(std::remove(commands_.begin(), commands_.end(), nullptr), commands_.end());
    }

    void feed(TapOnlyControls* controls, int64_t now) {
        std::vector<RefPtr<HoldGestureReplayer>> still;
        for (const RefPtr<HoldGestureReplayer>& open : open_) {
            if (open->executeIfNotFinished(controls)) open->onEnd();
            else still.push_back(open);
        }
        open_ = std::move(still);
        while (next_ < commands_.size()) {
            auto* hold = dynamic_cast<HoldGestureCommand*>(commands_[next_].get());
            if (!hold || hold->timeStamp() > now) break;
            ++next_;
            RefPtr<HoldGestureReplayer> r = HoldGestureReplayer::initWithGesture(hold);
            if (r->executeIfNotFinished(controls)) r->onEnd();
            else open_.push_back(r);
        }
        while (next_ < commands_.size()) {
            GestureCommand* c = commands_[next_].get();
            if (dynamic_cast<HoldGestureCommand*>(c) || c->timeStamp() > now) break;
            ++next_;
            c->executeWithParent(controls);
        }
    }
    bool done() const { return next_ >= commands_.size() && open_.empty(); }

private:
    std::vector<RefPtr<GestureCommand>> commands_;
    std::vector<RefPtr<HoldGestureReplayer>> open_;
    size_t next_ = 0;
};

// The world map showing now, or null.
inline MapDrawingLayer* runningMap() { return testsupport::runningSceneChild<MapDrawingLayer>(); }

inline bool dwOpeningShows() { return testsupport::runningSceneChild<DWOpeningLayer>() != nullptr; }

// The saved progress in a few lines, the same for the same progress: what the end is compared by.
inline std::string progressSummary(SavedStats* s) {
    std::ostringstream out;
    auto list = [&](const char* name, const auto& set) {
        out << name << ':';
        for (const std::string& x : set) out << ' ' << x;
        out << '\n';
    };
    list("bronze", s->finishedBronzeGoals());
    list("silver", s->finishedSilverGoals());
    list("gold", s->finishedGoldGoals());
    list("boss", s->finishedBossFights());
    list("played", s->playedLevels());
    list("locks", s->openedLocks());
    list("areas", s->unlockedAreas());
    out << "times:";
    for (const auto& [level, t] : s->levelTimeRecords()) out << ' ' << level << '=' << t;
    out << "\nstars: " << s->nStarsCollected() << " dark: " << s->nStarsCollectedDW()
        << " dark world: " << (s->dwUnlocked() ? "open" : "closed") << '\n';
    return out.str();
}

inline uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

class WholeGameFixture : public testsupport::AppPlayFixture {
protected:
    // The reference window of the recorded runs (the world a run simulates does not depend on it).
    static constexpr int kW = 1024, kH = 768;
    WholeGameFixture() : AppPlayFixture("whole-game") {}

    // The folder the parts chain through.
    static fs::path chainDir() {
        if (const char* dir = std::getenv("ZENT_WHOLE_GAME_DIR"); dir && *dir) return dir;
        return fs::temp_directory_path() / "whole-game-chain";
    }
    static fs::path partDir(const std::string& part) { return chainDir() / part; }
    static fs::path recordedRun(const std::string& level) { return contentDir() / (level + "_recorded_run.data"); }

    // The level whose recorded run and expected result a level is played with: its own, or, for a
    // level without one whose file is the same as a level's with one (a stand-in copy), that level's.
    // None when there is neither.
    std::optional<std::string> runSourceFor(const std::string& level) const {
        if (expectations_.count(level) && fs::exists(recordedRun(level))) return level;
        auto read = [](const fs::path& f) {
            std::ifstream in(f, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        const std::string text = read(contentDir() / (level + ".cpd"));
        if (text.empty()) return std::nullopt;
        for (const auto& [other, expected] : expectations_)
            if (fs::exists(recordedRun(other)) && read(contentDir() / (other + ".cpd")) == text) return other;
        return std::nullopt;
    }

    void SetUp() override {
        AppPlayFixture::SetUp();
        if (IsSkipped()) return;
        started_ = std::chrono::steady_clock::now();
        expectations_ = readRunExpectations(contentDir() / "recorded_runs.txt");
    }
    void TearDown() override {
        if (LevelOrder2* order = LevelOrder2::instance()) order->inDarkWorld = false;
        AppPlayFixture::TearDown();
        SavedStats::setInstance(nullptr);
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        Defaults::setScreenSize(5);
        Defaults::clearDisplaySize();
        if (!partName_.empty()) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            std::printf("whole game: part %s took %.1f s (%lld frames)\n", partName_.c_str(), s, (long long)framesDrawn_);
        }
    }

    // Takes over the documents folder and ledger left by the part `previous` (none: a fresh game).
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void continueFrom(const std::optional<std::string>& previous, const std::string& part) {
        partName_ = part;
        if (!previous) return;
        const fs::path from = partDir(*previous);
        ASSERT_TRUE(fs::exists(from / "docs")) << "no progress left by the part \"" << *previous << "\" in " << from
                                               << ": run that part first (CTest runs it as this part's fixture)";
        fs::remove_all(root / "docs");
        fs::copy(from / "docs", root / "docs", fs::copy_options::recursive);
        ledger_ = readLedger(from / "ledger.txt");
    }
    // Leaves the documents folder and ledger for the next part.
    void handOver() {
        const fs::path to = partDir(partName_);
        fs::remove_all(to);
        fs::create_directories(to);
        fs::copy(root / "docs", to / "docs", fs::copy_options::recursive);
        writeLedger(to / "ledger.txt", ledger_);
        std::ofstream(to / "summary.txt") << progressSummary(SavedStats::instance());
    }

    // Starts the application headless as the game starts (no level named: the intro first), on the
    // documents folder of this part. Call it inside ASSERT_NO_FATAL_FAILURE.
    void startGame() {
        SavedStats::setInstance(nullptr);
        Defaults::clearDisplaySize();
        Defaults::setDeviceZoomSource([] { return GLHelper::deviceZoom(); });
        RunOptions o;
        o.headless = true;
        o.bundleDir = contentDir().string();
        o.width = kW;
        o.height = kH;
        GameSimulationLayer::setDirectStartLevel("");
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        ASSERT_TRUE(framesUntil(300, [] { return IntroRunner::instance() && layer() && layer()->firstTickDone(); }))
            << "the intro starts";
        if (LevelOrder2::instance() != GameSimulationLayer::levelOrdering()) LevelOrder2::reread();
        ASSERT_NE(LevelOrder2::instance(), nullptr) << "the level order (the world map's graph) reads";
        LevelOrder2::instance()->inDarkWorld = false;
    }

    void step() {
        frame();
        ++framesDrawn_;
    }
    template <class F>
    bool framesUntil(int n, F done) {
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // ---- the intro ----

    // Taps through the intro: a tap brings the prompt, the next one leaves; answers when the intro's
    // runner has gone. Call it inside ASSERT_NO_FATAL_FAILURE.
    void tapThroughTheIntro() {
        ASSERT_NE(IntroRunner::instance(), nullptr);
        ASSERT_TRUE(framesUntil(10, [] {
            GestureControllerBase* c = GestureControllerBase::instance();
            return c && c->isRunning();
        }));
        ASSERT_TRUE(framesUntil(180, [] { return IntroRunner::instance()->musicStarted(); })) << "the film runs";
        IntroEnder* ender = IntroRunner::instance()->ender();
        ASSERT_NE(ender, nullptr);
        if (!ender->menuSpawned()) tap(screenCentre());
        ASSERT_TRUE(ender->menuSpawned()) << "a tap brings the prompt";
        step();
        tap(screenCentre());
        ASSERT_TRUE(ender->buttonPressed()) << "the tap on the prompt leaves the intro";
        ASSERT_TRUE(framesUntil(300, [] { return IntroRunner::instance() == nullptr; }));
    }

    // ---- the brush tutorial ----

    // From the first tutorial level waiting for its first touch through the film into the level:
    // the touch that blurs into the tutorial, the tap that starts the painting, the play button,
    // then at each pause a tap or a press held until the film pauses again. Call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void playTheTutorialFilm(const std::string& level) {
        ASSERT_TRUE(framesUntil(300, [&] { return layer() && layer()->currentLevel() == level && layer()->firstTickDone(); }))
            << "the tutorial level " << level << " starts";
        GestureControllerBase* controls = GestureControllerBase::instance();
        ASSERT_TRUE(controls && controls->tutorialMode()) << "its controls wait for the tutorial's first touch";
        ASSERT_TRUE(framesUntil(10, [&] { return controls->isRunning(); }));
        tap(screenCentre());
        ASSERT_TRUE(framesUntil(300, [] { return BrushTutorial::instance() != nullptr; })) << "the touch blurs into the film";
        RefPtr<BrushTutorial> t(BrushTutorial::instance());
        step();
        tap(CCPoint(screen().width * 0.88, screen().height * 0.13));
        ASSERT_TRUE(t->tutorialStarted()) << "a tap starts the painting";
        ASSERT_TRUE(framesUntil(2000, [&] { return t->currentPhase() >= 1; })) << "the painting ends";
        ASSERT_TRUE(framesUntil(120, [&] { return !t->widget()->buttonHidden(); })) << "the play button shows";
        step();
        ASSERT_TRUE(framesUntil(120, [&] {
            if (t->currentPhase() >= 2) return true;
            tap(t->widget()->videoPlayButton());
            step();
            return t->currentPhase() >= 2;
        })) << "the play button starts the film";
        int prompts = 0;
        for (int guard = 0; guard < 30000 && BrushTutorial::instance() == t.get() && !t->isFinished(); ++guard) {
            BTControlWidget* w = t->widget();
            const bool waiting = t->currentPhase() == 3 && t->zentPaused() && !t->isRewinding() && w->isVisible() &&
                                 w->fadeInTimer() < 0 && !w->fadingOut() && !w->controlsLocked();
            if (!waiting) {
                step();
                continue;
            }
            ++prompts;
            const int pause = t->pausePhase();
            // The widget's place on the screen (it is laid out in pixels and scaled to points).
            const CCPoint at = w->convertToWorldSpace(w->pos());
            if (w->tapMode()) {
                tap(at);
                ASSERT_FALSE(w->tapfailed()) << "the tap at pause " << pause << " counts";
                framesUntil(120, [&] { return t->pausePhase() != pause || t->isFinished(); });
            } else {
                touch(TouchPhase::Began, at);
                const bool moved = framesUntil(2400, [&] {
                    return t->isFinished() || BrushTutorial::instance() != t.get() || t->isRewinding() ||
                           (t->pausePhase() != pause && t->zentPaused());
                });
                ASSERT_FALSE(t->isRewinding()) << "the press held through pause " << pause << " rewound the film";
                touch(TouchPhase::Ended, at);
                ASSERT_TRUE(moved) << "the press at pause " << pause << " carries the film to its next pause";
            }
        }
        EXPECT_GT(prompts, 0) << "the film asked for presses and taps";
        ASSERT_TRUE(framesUntil(900, [&] { return BrushTutorial::instance() == nullptr || t->isFinished(); }))
            << "the film ends";
        t.reset();
        ASSERT_TRUE(framesUntil(900, [&] {
            GestureControllerBase* c = GestureControllerBase::instance();
            return layer() && layer()->currentLevel() == level && layer()->firstTickDone() && c && !c->tutorialMode();
        })) << "the level follows the film, its controls out of tutorial mode: level "
            << (layer() ? layer()->currentLevel() : std::string("none")) << ", first step "
            << (layer() && layer()->firstTickDone()) << ", controls "
            << (GestureControllerBase::instance() ? (GestureControllerBase::instance()->tutorialMode() ? "tutorial" : "play") : "none")
            << ", prompts " << prompts;
    }

    // ---- a level ----

    // Plays the recorded run of the level that has just started through its live controller until
    // the step at which the run's replay ends, checks its outcome, medal and world hash against
    // content/recorded_runs.txt and adds it to the ledger. Call it inside ASSERT_NO_FATAL_FAILURE.
    void playRecordedRun(const std::string& level) {
        ASSERT_TRUE(framesUntil(600, [&] { return layer() && layer()->currentLevel() == level && layer()->firstTickDone(); }))
            << level << " starts";
        GameSimulationLayer* live = layer();
        auto* controls = dynamic_cast<TapOnlyControls*>(live->defaultController());
        ASSERT_NE(controls, nullptr) << level << " runs with the player's controls";
        ASSERT_FALSE(live->isReplay()) << level << " is played, not replayed";
        const std::optional<std::string> source = runSourceFor(level);
        ASSERT_TRUE(source) << level << " has no recorded run (" << recordedRun(level) << ") and no line in recorded_runs.txt";
        if (*source != level)
            std::printf("whole game: %s is a copy of %s and is played with its recorded run\n", level.c_str(), source->c_str());
        ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotFile(recordedRun(*source));
        ASSERT_EQ(read.outcome, ReplaySlotFiles::SlotRead::Outcome::Commands) << read.error;
        const int64_t end = AppDelegate::replayEndTick(read.commands);
        RecordedRunFeeder feeder(std::move(read.commands));
        while (tick() < end) {
            feeder.feed(controls, tick());
            step();
            ASSERT_EQ(layer(), live) << level << ": the level changed at step " << tick() << " of the run";
        }
        const std::string line = AppDelegate::runResultLine();
        GameRunner* world = live->game();
        const bool finished = live->levelFinished() || (world->playingFinished() && world->levelSuccesfullyFinished());
        const std::vector<std::string> met = AppDelegate::runGoalsMet(world->currentGoal(), finished);
        PlayedRun run;
        run.level = level;
        run.bossFight = LevelOrder2::instance()->isBossFight(level) || LevelOrder2::isFinalBoss(level);
        for (const std::string& c : met) run.goals.push_back(c == "bronze" ? 0 : c == "silver" ? 1 : 2);
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)AppDelegate::worldStateHash(world));
        run.hash = hash;
        std::printf("whole game: %s\n", line.c_str());
        std::fflush(stdout);
        auto expected = expectations_.find(*source);
        ASSERT_NE(expected, expectations_.end()) << *source << " has no line in content/recorded_runs.txt";
        EXPECT_EQ(finished ? "finished" : "not finished", expected->second.outcome) << line;
        EXPECT_EQ(AppDelegate::runMedal(world->currentGoal(), finished), expected->second.medal) << line;
        EXPECT_EQ(run.hash, expected->second.hash)
            << level << ": the run through the map ends in another world than its replay (recorded_runs.txt)\n"
            << line;
        ASSERT_TRUE(finished) << level << ": " << line;
        ledger_.push_back(run);
    }

    // From a finished level to the world map as a player goes: CONTINUE on the finish overlay, then
    // next in the level-end menu; a boss fight's credits roll and fade back to the map by themselves.
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void backToTheMap(bool bossFight) {
        int shownFor = 0;
        bool continued = false, nextPressed = false;
        bool finalFade = false;
        for (int guard = 0; guard < 60 * 120 && !runningMap(); ++guard) {
            step();
            finalFade = finalFade || dynamic_cast<FinalFadeController*>(FadeController::instance()) != nullptr;
            if (bossFight) continue;
            ++shownFor;
            if (!continued) {
                GameSimulationLayer* l = layer();
                FinishHimOverlay* overlay = l ? l->finishHimOverlay() : nullptr;
                if (overlay && overlay->parent() && shownFor > 40) {
                    tap(overlay->continueButton());
                    continued = LevelEndMenu2::isShowing();
                    shownFor = 0;
                }
            } else if (!nextPressed && shownFor > 60) {
                LevelEndMenu2* menu = LevelEndMenu2::current();
                ASSERT_NE(menu, nullptr) << "CONTINUE opened the level-end menu";
                ASSERT_TRUE(menu->nextButton()->isEnabled()) << "next is open after the run";
                RefPtr<LevelEndMenu2> keep(menu);
                tap(menu->nextButton());
                nextPressed = menu->buttonPressed();
            }
        }
        ASSERT_NE(runningMap(), nullptr) << (bossFight ? "the boss fight's end fades back to the world map"
                                                       : "next leads to the world map");
        if (bossFight && LevelOrder2::isFinalBoss(ledger_.back().level)) {
            EXPECT_TRUE(finalFade) << "the final boss fight fades out through its final fade layer";
        }
    }

    // ---- the map ----

    // Frames until the map shows and gives the player its controls: its painting is ended by a tap
    // once the map takes touches, the dark world's opening runs out. Call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void waitForPlayableMap() {
        ASSERT_TRUE(framesUntil(600, [] { return runningMap() != nullptr; })) << "the world map shows";
        MapDrawingLayer* m = runningMap();
        bool tapped = false;
        for (int guard = 0; guard < 6000; ++guard) {
            const bool busy = m->controls()->controlsLocked() || (m->animator() && m->animator()->isAnimating());
            if (!busy) break;
            // A tap while the painting runs ends it; during the dark world's opening a tap does nothing.
            if (!tapped && guard >= 60 && m->animator() && m->animator()->isAnimating() && !dwOpeningShows()) {
                tap(screenCentre());
                tapped = true;
            }
            step();
            ASSERT_EQ(runningMap(), m) << "the map stays";
        }
        ASSERT_FALSE(m->controls()->controlsLocked()) << "the player gets the map";
        for (int i = 0; i < 20; ++i) step();
    }

    // The game screen's size in points and its middle.
    static CCSize screen() { return CCDirector::sharedDirector()->winSize(); }
    static CCPoint screenCentre() { return CCPoint(screen().width / 2, screen().height / 2); }

    // The game screen point where the map point shows now.
    static CCPoint onScreen(cpVect p) {
        const cpVect o = runningMap()->controls()->offset();
        return CCPoint(p.x - o.x, p.y - o.y);
    }
    static bool wellInView(cpVect p) {
        const CCPoint s = onScreen(p);
        return s.x > 90 && s.x < screen().width - 90 && s.y > 130 && s.y < screen().height - 90;
    }
    // Drags the map with a finger until the map point is well inside the screen. Call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void bringIntoView(cpVect p) {
        for (int drag = 0; drag < 12 && !wellInView(p); ++drag) {
            const CCPoint s = onScreen(p);
            const CCPoint middle = screenCentre(), centre(middle.x, middle.y + 30);
            const double dx = centre.x - s.x, dy = centre.y - s.y;
            const int moves = std::max(2, int(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 30)));
            CCPoint at = middle;
            touch(TouchPhase::Began, at);
            step();
            for (int i = 1; i <= moves; ++i) {
                at = CCPoint(middle.x + dx * i / moves, middle.y + dy * i / moves);
                touch(TouchPhase::Moved, at);
                step();
            }
            for (int i = 0; i < 6; ++i) step();  // held still: the map stops under the finger
            touch(TouchPhase::Ended, at);
            for (int i = 0; i < 10; ++i) step();
        }
        ASSERT_TRUE(wellInView(p)) << "the map cannot be dragged to show (" << p.x << ", " << p.y << ")";
    }

    // Presses the lock of the area on the map once it is there and openable, and waits for the area
    // to be painted in. Call it inside ASSERT_NO_FATAL_FAILURE.
    void openLock(const std::string& area) {
        MapDrawingLayer* m = runningMap();
        LockButton* lock = m->lockButtonForArea(area);
        ASSERT_NE(lock, nullptr) << "the lock of area " << area << " is on the map";
        ASSERT_TRUE(lock->isOpenable()) << "the lock of area " << area << " opens with "
                                        << SavedStats::instance()->nStarsCollected() << " stars";
        ASSERT_NO_FATAL_FAILURE(bringIntoView(lock->buttonPos()));
        // A first tap closes an open level lens; the lock takes the next one.
        for (int i = 0; i < 3 && !SavedStats::instance()->unlockedAreas().count(area); ++i) {
            tap(onScreen(lock->buttonPos()));
            step();
        }
        ASSERT_TRUE(SavedStats::instance()->unlockedAreas().count(area)) << "the tap on the lock opens area " << area;
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
    }

    // Presses every lock on the map whose stars have been reached, one after the other.
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void openReachedLocks() {
        for (int guard = 0; guard < 16; ++guard) {
            std::string area;
            for (const RefPtr<LockButton>& l : runningMap()->locks())
                if (l->isActivated() && l->isOpenable() && !SavedStats::instance()->unlockedAreas().count(l->areaKey()))
                    area = l->areaKey();
            if (area.empty()) return;
            std::printf("whole game: %d stars open the lock of area %s\n", SavedStats::instance()->nStarsCollected(),
                        area.c_str());
            ASSERT_NO_FATAL_FAILURE(openLock(area));
        }
    }

    // Taps the level's node on the map (its lens opens), then the lens (the level starts).
    // Call it inside ASSERT_NO_FATAL_FAILURE.
    void openLevelOnMap(const std::string& node, const std::string& expectedLevel) {
        MapDrawingLayer* m = runningMap();
        ASSERT_NE(m, nullptr);
        LevelImageButton* button = nullptr;
        for (const RefPtr<LevelImageButton>& b : m->imageButtons())
            if (b->levelName() == node) button = b.get();
        ASSERT_NE(button, nullptr) << "the map shows the button of " << node;
        ASSERT_NO_FATAL_FAILURE(bringIntoView(button->buttonPos()));
        for (int i = 0; i < 3 && m->currentButton() != button; ++i) {
            tap(onScreen(button->buttonPos()));
            for (int f = 0; f < 20; ++f) step();
        }
        ASSERT_EQ(m->currentButton(), button) << "a tap on " << node << " opens its lens";
        tap(onScreen(button->buttonPos()));
        ASSERT_EQ(m->controls()->levelOpening(), expectedLevel) << "a tap on the lens opens the level";
    }

    // Plays the level from the map: its lock first when its area is still locked, then its node,
    // its recorded run, and back to the map. Call it inside ASSERT_NO_FATAL_FAILURE.
    void playLevelFromTheMap(const std::string& level) {
        ASSERT_NO_FATAL_FAILURE(waitForPlayableMap());
        ASSERT_NO_FATAL_FAILURE(openReachedLocks());
        LevelOrder2* order = LevelOrder2::instance();
        LevelData* node = order->nodesByLevelName.at(level);
        SavedStats* stats = SavedStats::instance();
        if (!node->nodeArea.empty() && stats->areaLocked(node->nodeArea)) {
            auto lock = order->locksByArea.find(node->nodeArea);
            ASSERT_NE(lock, order->locksByArea.end()) << level << " lies in the locked area " << node->nodeArea
                                                      << ", which has no lock";
            FAIL() << level << " lies behind the lock of area " << node->nodeArea << " ("
                   << lock->second->nStarsRequired << " stars), and the runs before it collected "
                   << stats->nStarsCollected();
        }
        ASSERT_NO_FATAL_FAILURE(openLevelOnMap(level, level));
        ASSERT_NO_FATAL_FAILURE(playRecordedRun(level));
        ASSERT_NO_FATAL_FAILURE(backToTheMap(ledger_.back().bossFight));
    }

    // The light-world levels with a recorded run (their own or a twin's), in map order.
    std::vector<std::string> lightWorldLevels() const {
        std::vector<std::string> levels;
        for (const std::string& l : mapOrder(LevelOrder2::instance()))
            if (runSourceFor(l)) levels.push_back(l);
        return levels;
    }
    bool played(const std::string& level) const {
        return std::any_of(ledger_.begin(), ledger_.end(), [&](const PlayedRun& r) { return r.level == level; });
    }

    std::map<std::string, RunExpectation> expectations_;
    std::vector<PlayedRun> ledger_;
    std::string partName_;
    int64_t framesDrawn_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace wholegame
