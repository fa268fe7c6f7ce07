#pragma once
// The game's analytics hooks: named calls at the moments worth measuring. Each hook hands its
// arguments to the installed AnalyticsService, which is NullAnalytics (nothing is measured or sent
// anywhere) unless another service is installed.
//
// The level hooks are gated by the progress store: nothing while the run is a cheat run or the
// store does not save, and, except for an area unlock, only for runs that count for statistics
// (not driven by recorded gestures). levelHookAllowed states that rule.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <string_view>

class GameAnalyticsWrapper {
public:
    // The application finished launching; becomes active / returns to the foreground; resigns
    // active, enters the background or terminates.
    static void initializeGA();
    static void startSession();
    static void stopSession();
    // An uncaught exception or fatal signal (level 4) or a memory warning (level 3). Called from the
    // crash-signal handler as well: must stay async-signal-safe (no allocation, no locks, no
    // logging), so it passes nothing on.
    static void onException(std::string_view text, int32_t errorLevel);

    // A map area was unlocked, not by a cheat.
    static void markLockOpened(const std::string& area, int currentStarCount);
    // A goal (0 bronze, 1 silver, 2 gold) of a light-world level (star) or a dark-world level
    // (skull) met for the first time.
    static void markStarGot(int colour, const std::string& level);
    static void markSkullGot(int colour, const std::string& level);
    // A boss fight finished for the first time.
    static void markCrownGotOfLevel(const std::string& level);
    // A silver goal met through a secret.
    static void markSecretFoundInLevel(const std::string& level);
    // The creature died in a finished level (or a finished boss fight) / in a level not yet finished.
    static void markDeathAtLevel(const std::string& level, cpVect at);
    static void markUnfinishedLevelFailed(const std::string& level, cpVect at);
    // A counted run of a level not yet finished starts.
    static void markUnfinishedLevelStarted(const std::string& level);
    // A counted run reaches the end of a finished / not yet finished level; times in seconds.
    static void markSuccessAtFinishedLevel(const std::string& level, float time, float goldTime);
    static void markUnfinishedLevelPassed(const std::string& level, float time, float goldTime);

    // Whether the progress store may call a level hook: never in a cheat run or while it does not
    // save; an area unlock whatever drives the run, every other hook only for a run that counts
    // for statistics.
    static bool levelHookAllowed(bool inCheatMode, bool dontSave, bool runCountsForStatistics, bool areaUnlock);
    // A level counts as a dark-world level for the goal hooks when the level order's node found
    // for it names it as its dark-world level file.
    static bool isDarkWorldLevel(const std::string& level);
    // markSkullGot for a dark-world level, else markStarGot.
    static void markGoalGot(int colour, const std::string& level);
};
