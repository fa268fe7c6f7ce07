#pragma once
// The saved progress, as far as the world, the scenes and the level order use it. The least those
// callers need: the progress subsystem replaces it with the saved statistics.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "worldmap/MapOpeningPath.h"

class SavedStats {
public:
    virtual ~SavedStats() = default;
    static SavedStats* instance() { return current(); }
    static void setInstance(SavedStats* s) { current() = s; }
    virtual void noteLevelFailed(const std::string& levelName) { (void)levelName; }
    virtual void noteRunStart(const std::string& levelName, bool isReplay) { (void)levelName, (void)isReplay; }
    virtual void noteMapStart(const std::string& levelName) { (void)levelName; }
    virtual std::string lastPlayedLevel() { return {}; }
    // A goal of the level met (colour 0 bronze, 1 silver, 2 gold; secret for the secret exit's goal), and
    // a finished run's time with the level's gold target time in seconds (0 when there is none).
    virtual void noteGoalMet(const std::string& levelName, int color, bool secret) {
        (void)levelName, (void)color, (void)secret;
    }
    virtual void notifyNewLevelTime(double time, const std::string& levelName, double goldTime) {
        (void)time, (void)levelName, (void)goldTime;
    }
    // The song last played (a bundle file name); the music manager records every song it starts.
    virtual void setDefaultSong(const std::string& song) { songLastPlayed_ = song; }
    const std::string& songLastPlayed() const { return songLastPlayed_; }
    // The map's progress: the opening path as it stood before the latest unlocks (a copy), the part
    // opened since (none when nothing was), the goals met recently, and a mock state for a preview.
    virtual RefPtr<MapOpeningPath> getPathBeforeLatestUnlocks() { return makeRef<MapOpeningPath>(); }
    virtual std::optional<std::string> currentMapUnlock() { return std::nullopt; }
    virtual bool bronzeGoalGotRecently() { return false; }
    virtual bool silverGoalGotRecently() { return false; }
    virtual bool goldGoalGotRecently() { return false; }
    virtual bool crownGotRecently() { return false; }
    virtual void setMockState(MapOpeningPath* path, const std::string& currentLevel,
                              const std::map<std::string, std::vector<int>>& finishedLevels) {
        (void)path, (void)currentLevel, (void)finishedLevels;
    }

    // Progress questions of the level order; a fresh state answers no progress.
    virtual bool bronzeGoalMet(const std::string& levelFile) { (void)levelFile; return false; }
    virtual bool silverGoalMet(const std::string& levelFile) { (void)levelFile; return false; }
    virtual bool finalfinalBossUnlocked() { return false; }
    virtual int nStarsCollectedOfLevel(const std::string& levelFile) { (void)levelFile; return 0; }
    virtual int nStarsCollected() { return 0; }
    virtual int nStarsCollectedDW() { return 0; }
    virtual int nCrownsCollected() { return 0; }
    virtual std::set<std::string> unlockedAreas() { return {}; }
    virtual void makeSureCorrectLevelsAreUnlocked() {}

private:
    std::string songLastPlayed_ = "zent_cave_gm.mp3";
    static SavedStats*& current() {
        static SavedStats* c = nullptr;
        return c;
    }
};
