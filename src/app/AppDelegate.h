#pragma once
// The application delegate: start-up of the window, the director and the root controller, the
// application life cycle, and the bridge from the platform's main loop (frames, touches,
// life-cycle events) into the framework.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/MyNavigationController.h"
#include "framework/CCTouch.h"
#include "input/GestureCommand.h"
#include "platform/CommandLine.h"
#include "platform/GLView.h"
#include "platform/RunLoop.h"

class GameRunner;
class GoalSettings;

class AppDelegate : public Ref, public RunLoopClient {
public:
    AppDelegate() = default;
    ~AppDelegate() override;

    // Start-up (the platform's "did finish launching"): crash hooks, analytics, window and GL
    // view, director, root controller, video bridge, the loading scene, Game Center. False when
    // no window could be made.
    bool application(const RunOptions& options);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    void applicationSignificantTimeChange();

    // At the end of the run, while the GL context still exists: lets go of the director and
    // everything it runs, and closes the audio device.
    void shutdown();

    void initializeGameAnalytics();
    void removeStartupFlicker() {}

    GLView* window() const { return window_.get(); }
    MyNavigationController* navController() const { return navController_.get(); }
    CCDirector* director() const { return director_; }

    // RunLoopClient: the platform's main loop.
    void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) override;
    void onLifecycle(LifecycleEvent event) override;
    void onThreeFingerCommand(float x, float y) override;
    void onResize(int pixelWidth, int pixelHeight) override;
    bool wantsFrames() const override;
    void drawFrame() override;
    bool wantsQuit() const override;

    // ---- --replay ----
    // Steps a replayed run goes on after its last command has ended, so that its effect shows.
    static constexpr int64_t kReplayTailTicks = 60;
    // Plays the commands on the level once the level has started. With `endWhenDone` the program
    // ends at the replay's end tick (replayEndTick).
    void setReplay(std::vector<RefPtr<GestureCommand>> commands, const std::string& level, bool endWhenDone);
    // The step at which a replay of the list is over: the latest end of a command (a hold ends one
    // step per location after its stamp) plus the tail.
    static int64_t replayEndTick(const std::vector<RefPtr<GestureCommand>>& commands);
    // A hash of the simulated world: every construct's type and, for moving ones, body position,
    // angle and velocities, in the world's order; the creature's holder and legs; then the level's
    // step count. The camera body, which follows the visible area and so the window's shape, is view
    // state and left out: the same run gives the same hash in any window. 0 without a world.
    static uint64_t worldStateHash(GameRunner* world);
    // The goal colours a finished run met, in the order bronze, silver, gold; none for a run that did
    // not finish, or plays a level without a goal set or a boss fight.
    static std::vector<std::string> runGoalsMet(GoalSettings* goals, bool finished);
    // The best goal colour a finished run met ("gold", "silver" or "bronze"), "none" for a run that
    // did not finish, met no goal, or plays a level without a goal set or a boss fight.
    static std::string runMedal(GoalSettings* goals, bool finished);
    // "replay: <finished|failed|running> level=NAME time=SECONDS ticks=N medal=MEDAL goals=LIST
    // at=X,Y hash=HEX" of the level running now: LIST names the goal colours met, comma-separated
    // ("none" when none), and X,Y is the creature's body in world points ("at=none" without one).
    static std::string runResultLine();
    bool replayStarted() const { return replayStarted_; }
    bool replayDone() const { return replayDone_; }

private:
    void driveReplay();

    std::vector<RefPtr<GestureCommand>> replayCommands_;
    std::string replayLevel_;
    bool replayPending_ = false;
    bool replayStarted_ = false;
    bool replayDone_ = false;
    bool replayEndsRun_ = false;
    int64_t replayEndTick_ = 0;
    int64_t framesSinceReplayAsked_ = 0;

    RefPtr<GLView> window_;
    RefPtr<MyNavigationController> navController_;
    CCDirector* director_ = nullptr;
    // The texture defaults found at the start, put back when the game ends.
    int textureFormatFound_ = 0;
    bool pvrPremultipliedFound_ = false;
    // Touches in progress by id; kept from their beginning to their end.
    std::map<int, RefPtr<CCTouch>> touches_;
};

// The file whose presence makes a folder a bundle: the level order ("mock_world_map.cpd").
bool holdsLevelOrder(const std::filesystem::path& dir);

// The folders where the bundle is looked for when none is named, in order: content/ in the working
// folder, beside the executable, and in the executable folder's parent (a checkout's build folder
// sits beside content/).
std::vector<std::filesystem::path> bundleCandidates(const std::filesystem::path& workingDir,
                                                    const std::filesystem::path& executable);

// The bundle folder of this run: --bundle (or $ZENT_BUNDLE_DIR) when given, otherwise the first
// candidate that holds the level order. Empty, with the reason in `error` (one line), when the named
// folder is no bundle or no candidate is.
std::filesystem::path findBundle(const RunOptions& options, std::string* error);

// Runs the whole program with the parsed options: start-up, then the main loop until quit or
// the frame limit. Returns the exit status: 0; 1 when start-up failed or the screenshot could not be
// written; 2 for what the user can fix (no bundle, an unknown or unreadable level, an oversized
// window, no display without --headless), said in one line on standard error.
int runApplication(const RunOptions& options);
