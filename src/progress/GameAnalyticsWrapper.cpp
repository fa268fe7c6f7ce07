/*
 * Forwards game events to the AnalyticsService instance and holds the gating rule and the light-
 * or dark-world choice that the progress store applies before calling the hooks. Each hook passes
 * its arguments through unchanged, except that positions are narrowed to float. onException passes
 * nothing on.
 */
#include "progress/GameAnalyticsWrapper.h"

#include "level/LevelOrder2.h"
#include "services/AnalyticsService.h"

namespace {
// The service is fetched on every call, so a service installed after start-up receives the hooks
// that follow.
AnalyticsService* service() { return AnalyticsService::instance(); }
}  // namespace

void GameAnalyticsWrapper::initializeGA() { service()->initialize(); }
void GameAnalyticsWrapper::startSession() { service()->startSession(); }
void GameAnalyticsWrapper::stopSession() { service()->stopSession(); }
// Left empty because it runs inside the crash-signal handler and may not allocate, lock or log.
void GameAnalyticsWrapper::onException(std::string_view, int32_t) {}

void GameAnalyticsWrapper::markLockOpened(const std::string& area, int currentStarCount) {
    service()->markLockOpened(area, currentStarCount);
}
void GameAnalyticsWrapper::markStarGot(int colour, const std::string& level) { service()->markStarGot(colour, level); }
void GameAnalyticsWrapper::markSkullGot(int colour, const std::string& level) { service()->markSkullGot(colour, level); }
void GameAnalyticsWrapper::markCrownGotOfLevel(const std::string& level) { service()->markCrownGot(level); }
void GameAnalyticsWrapper::markSecretFoundInLevel(const std::string& level) { service()->markSecretFound(level); }
void GameAnalyticsWrapper::markDeathAtLevel(const std::string& level, cpVect at) {
    // cpVect components are cpFloat; they are narrowed to float for the service.
    service()->markDeathAtLevel(level, float(at.x), float(at.y));
}
void GameAnalyticsWrapper::markUnfinishedLevelFailed(const std::string& level, cpVect at) {
    service()->markUnfinishedLevelFailed(level, float(at.x), float(at.y));
}
void GameAnalyticsWrapper::markUnfinishedLevelStarted(const std::string& level) {
    service()->markUnfinishedLevelStarted(level);
}
void GameAnalyticsWrapper::markSuccessAtFinishedLevel(const std::string& level, float time, float goldTime) {
    service()->markSuccessAtFinishedLevel(level, time, goldTime);
}
void GameAnalyticsWrapper::markUnfinishedLevelPassed(const std::string& level, float time, float goldTime) {
    service()->markUnfinishedLevelPassed(level, time, goldTime);
}

bool GameAnalyticsWrapper::levelHookAllowed(bool inCheatMode, bool dontSave, bool runCountsForStatistics,
                                            bool areaUnlock) {
    // Cheat runs and non-saving stores block every hook. Otherwise (false,false,false,true) is
    // allowed as an area unlock, and (false,false,false,false) is refused.
    if (inCheatMode || dontSave) return false;
    return areaUnlock || runCountsForStatistics;
}

bool GameAnalyticsWrapper::isDarkWorldLevel(const std::string& level) {
    LevelOrder2* order = LevelOrder2::instance();
    // Without a level order, or without a node for the level, the level counts as light world.
    const LevelData* node = order ? order->levelNodeForDWORLW(level) : nullptr;
    // Finding a node is not enough: its dwLevelFile must be present and equal to this exact level
    // name.
    return node && node->dwLevelFile && *node->dwLevelFile == level;
}

void GameAnalyticsWrapper::markGoalGot(int colour, const std::string& level) {
    if (isDarkWorldLevel(level)) markSkullGot(colour, level);
    else markStarGot(colour, level);
}
