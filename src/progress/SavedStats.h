#pragma once
// The player's progress: the goals met per level, the finished boss fights, the best times, the
// opened parts of the world map, the unlocked map areas and a few one-time flags. One store is
// current at a time (SavedStats::instance); it is read from "stats.data" in the documents folder
// on first use and written back after every change. Beside the saved state it carries the flags of
// the current run (goals got, first-time goals, new records) and of the time since the world map
// was last shown (goals got recently), which the level-end screens and the map read.
//
// The file is a keyed archive whose root object has the class "SavedStats". Reading it is reading
// outside input: only the expected containers and value types are taken, anything else reads as
// the key's default. A file that does not read cleanly (cannot be read at all, or holds values of
// the wrong type) is set aside, so that no save writes over it or rotates its backup out, and the
// backup is used when it reads cleanly; otherwise what could be read is used, or the store starts
// fresh. A file the user may not open stays where it is and is never saved over. A folder that
// cannot be written leaves the store in memory right.
//
// The recording and query operations are virtual so tests can stand in for the store.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventListener.h"
#include "progress/ZentTimeScore.h"
#include "worldmap/MapOpeningPath.h"

// A level or area name the store holds. Its text is shared by every copy: a store read from a file
// keeps each name once however many of its sets and records list it (the file holds it once too),
// so the memory of a large store follows its file. Sets of names are ordered by text and looked up
// by any text.
class SharedName {
public:
    explicit SharedName(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    const std::string& str() const { return *text_; }
    operator const std::string&() const { return *text_; }

    friend bool operator==(const SharedName& a, const SharedName& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedName& a, std::string_view b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const SharedName& a, const SharedName& b) { return a.str() <=> b.str(); }
    friend std::strong_ordering operator<=>(const SharedName& a, std::string_view b) {
        return std::string_view(a.str()) <=> b;
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedName& n) { return out << n.str(); }

private:
    std::shared_ptr<const std::string> text_;
};
using NameSet = std::set<SharedName, std::less<>>;
// Best times by level name.
class TimeRecords : public std::map<SharedName, int64_t, std::less<>> {
public:
    using map::map;
    using map::at;
    // The time of a level; throws std::out_of_range when there is none, as std::map::at does.
    const int64_t& at(std::string_view level) const;
};
// The same names (and times), whatever holds them.
bool operator==(const NameSet& a, const std::set<std::string>& b);
bool operator==(const TimeRecords& a, const std::map<std::string, int64_t>& b);

class SavedStats : public EventListener {
public:
    // A fresh store: no progress, two empty map paths, every flag off.
    SavedStats();
    ~SavedStats() override;
    SavedStats(const SavedStats&) = delete;
    SavedStats& operator=(const SavedStats&) = delete;

    // ---- the current store and its files

    // The largest stats file read or written; a larger file is refused by its size before a byte of
    // it is read. The reader has a second bound: the memory a file's values may take once read
    // (every reference to a shared object is charged), which a store of some 200 000 level names
    // listed in every set reaches while its file is still under the size limit. A store is saved
    // only when the reader would take its file by both rules; otherwise the file written before
    // stays, and the store lives in memory.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;

    // The current store; the first call loads slot -1 ("stats.data").
    static SavedStats* instance();
    // Makes `s` the current store without taking it over (the caller keeps it alive); null drops the
    // current store, so the next instance() loads the file again.
    static void setInstance(SavedStats* s);
    // Replaces the current store by the slot's file (a fresh store when it cannot be read) and
    // applies the data fix.
    static void loadSlotToInstance(int slot);
    // "stats.data" for slot -1, else "stats_<slot>.data", in the documents folder.
    static std::filesystem::path savedStatsFile(int slot);
    // The stars of the store saved in a slot (0 when there is none), from the file readFile would
    // take. Reads without changing files.
    static int nStarsCollectedInSlot(int slot);

    // Reads a stats file: the file itself when it reads cleanly, else its backup ("<file>.bak")
    // when that does, else what could be read of the file and then of the backup, else nothing.
    // Each of the two that did not read cleanly is renamed aside ("<name>.damaged-<time>") so
    // that no later save overwrites it; a fallback is logged in one line. A clean backup used for a
    // file that is missing or was moved aside is copied back in its place, byte for byte. A file
    // the user may not open is not damaged: it stays where it is, and the store read in its place
    // is never saved over it (its progress lives in memory only).
    static std::unique_ptr<SavedStats> readFile(const std::filesystem::path& path);
    // Decodes the bytes of a stats file; null with *why set when they hold no store. Keys of the
    // wrong type read as their defaults and are named in *wrongKeys.
    static std::unique_ptr<SavedStats> fromData(const uint8_t* data, size_t size, std::string* why,
                                                std::vector<std::string>* wrongKeys = nullptr);
    // The store as the bytes of a stats file; empty (with the cause in *why when given) when it
    // cannot be encoded as a file the reader takes back.
    std::vector<uint8_t> archivedData(std::string* why = nullptr) const;

    // Writes slot -1 unless dontSave is set.
    void save();
    // Writes the slot's file whatever dontSave says. False when it could not be written, or when
    // the archive would be larger than kMaxFileBytes (logged once until a write succeeds again, with
    // the cause); the store in memory is unchanged either way, and so is the file written before.
    bool saveToSlot(int slot);
    // Forgets the progress (goals, times, played levels, boss fights, areas, both map paths, the
    // dark-world flags) and saves; the data fixes, the review flag and the last song stay.
    void clear();
    // Applies the data fixes not yet applied, then saves.
    void fixDataIfNecessary();
    // Rebuilds the store for a map preview without writing the file: the path's parts unlocked in
    // order, then for each level its goal colours (0 bronze, 1 silver, 2 gold) recorded.
    virtual void setMockState(MapOpeningPath* path, const std::string& currentLevel,
                              const std::map<std::string, std::vector<int>>& finishedLevels);

    // ---- runs and the map

    // The world map is being built: the run counter restarts and "RUN_0" is fired.
    virtual void noteMapStart(const std::string& ignored);
    // A run of a level starts (clears the run flags, counts runs of the same level in a row and
    // fires "RUN_<n>" for a counted run).
    virtual void noteRunStart(const std::string& levelName, bool isReplay);
    // The world map has been built: what was new since the last visit is no longer new.
    void onMapLoaded();
    // A run ended in the creature's death.
    virtual void noteLevelFailed(const std::string& levelName);
    // The current run was reached through a developer cheat: no statistics until the next run.
    void cheatMode() { inCheatMode_ = true; }
    void clearRunCounter() { nTimesPlayedThisLevel_ = 0; }
    int nTriesOfSameLevelInRow() const { return nTimesPlayedThisLevel_; }

    // ---- goals and times

    // Colour 0 bronze, 1 silver, 2 gold; boss fights and the last level record a finished boss
    // fight whatever the colour; secret marks a goal met through a secret.
    void noteGoalMet(const std::string& levelName, int color) { noteGoalMet(levelName, color, false); }
    virtual void noteGoalMet(const std::string& levelName, int color, bool secret);
    void noteBronzeGoalMet(const std::string& levelName);
    void noteSilverGoalMet(const std::string& levelName) { noteSilverGoalMet(levelName, false); }
    void noteSilverGoalMet(const std::string& levelName, bool secret);
    void noteGoldGoalMet(const std::string& levelName);
    void noteBossFightFinished(const std::string& levelName);
    // A finished run's time in seconds, with the level's gold target time in seconds (0 when none).
    virtual void notifyNewLevelTime(double time, const std::string& levelName, double goldTime);
    // "PASS_BOSS_FIGHT" records the boss fight of the last played level.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // The level's best time before this run (zero time for a boss fight; invalid when none).
    ZentTimeScore oldRecordForLevelNamed(const std::string& levelName);
    // The loaded world record of the current level's leaderboard, invalid when none is loaded.
    ZentTimeScore worldRecordOfCurrentLevel();

    // ---- queries

    bool levelFinished(const std::string& levelName);
    bool bossFinished(const std::string& levelName) const { return finishedBossFights_.count(levelName) != 0; }
    virtual bool bronzeGoalMet(const std::string& levelName);
    virtual bool silverGoalMet(const std::string& levelName);
    virtual bool goldGoalMet(const std::string& levelName);
    bool bronzeGoalGotThisRun(const std::string&) const { return brozeGoalGotFirstTime_; }
    bool silverGoalGotThisRun(const std::string&) const { return silverGoalGotFirstTime_; }
    bool goldGoalGotThisRun(const std::string&) const { return goldGoalGotFirstTime_; }
    virtual int nStarsCollectedOfLevel(const std::string& levelName);
    // Stars over the level order's light-world levels, and over its dark-world levels.
    virtual int nStarsCollected();
    virtual int nStarsCollectedDW();
    virtual int nCrownsCollected() { return static_cast<int>(finishedBossFights_.size()); }
    int nStarsGotThisRun() const;
    // More than four boss fights finished and at least 40 dark-world stars.
    virtual bool finalfinalBossUnlocked();
    bool darkWorldUnlockedOf(const std::string& levelName);
    bool levelUnlocked(const std::string& levelName);
    // An area that starts locked and whose lock has not been opened.
    bool areaLocked(const std::string& area) const;

    // ---- the map path

    MapOpeningPath* currentMapPath() const { return currentMapPath_.get(); }
    void setCurrentMapPath(MapOpeningPath* path);
    MapOpeningPath* pathBeforeLatestUnlocks() const { return pathBeforeLatestUnlocks_.get(); }
    void setPathBeforeLatestUnlocks(MapOpeningPath* path);
    virtual std::set<std::string> unlockedAreas() { return {unlockedAreas_.begin(), unlockedAreas_.end()}; }
    // A copy of the path as it was before the latest unlocks.
    virtual RefPtr<MapOpeningPath> getPathBeforeLatestUnlocks();
    // The part opened since the path before the latest unlocks was taken; none when nothing was.
    virtual std::optional<std::string> currentMapUnlock();
    void noteAreaUnlocked(const std::string& area, bool cheat);
    virtual void makeSureCorrectLevelsAreUnlocked() {}

    // ---- one-time flags and music

    bool dwUnlocked() const { return dwIsUnlocked_; }
    void markDWUnlocked();
    bool dwButtonPressed() const { return dwButtonIsPressed_; }
    void markDWButtonPressed();
    bool reviewRequested() const { return reviewRequested_; }
    void markReviewRequested();
    void setReviewRequested(bool v) { reviewRequested_ = v; }
    const std::string& defaultSong() const { return songLastPlayed_; }
    const std::string& songLastPlayed() const { return songLastPlayed_; }
    // Stores the song last played (a bundle file name) and saves.
    virtual void setDefaultSong(const std::string& song);

    // ---- the boss-fight table

    // The index of a boss-fight level (0 to 4), 5 for any other name.
    static int bossFight(const std::string& levelName);
    // The level of an index, none outside 0 to 4.
    static std::optional<std::string> levelForBF(int index);

    // ---- saved fields

    const TimeRecords& levelTimeRecords() const { return levelTimeRecords_; }
    const NameSet& finishedBossFights() const { return finishedBossFights_; }
    const NameSet& finishedBronzeGoals() const { return finishedBronzeGoals_; }
    const NameSet& finishedSilverGoals() const { return finishedSilverGoals_; }
    const NameSet& finishedGoldGoals() const { return finishedGoldGoals_; }
    const NameSet& playedLevels() const { return playedLevels_; }
    const NameSet& openedLocks() const { return openedLocks_; }
    const NameSet& dataFixes() const { return dataFixes_; }

    // ---- run-time fields (plain getters and setters)

    virtual std::string lastPlayedLevel() { return lastPlayedLevel_; }
    void setLastPlayedLevel(const std::string& level) { lastPlayedLevel_ = level; }
    void noteTutorialSeen(const std::string& level) { tutorialsSeenOfLevels_.insert(level); }
    bool tutorialSeen(const std::string& level) const { return tutorialsSeenOfLevels_.count(level) != 0; }
    bool secretFound() const { return secretFound_; }
    void setSecretFound(bool v) { secretFound_ = v; }
    bool brozeGoalGot() const { return brozeGoalGot_; }
    void setBrozeGoalGot(bool v) { brozeGoalGot_ = v; }
    bool silverGoalGot() const { return silverGoalGot_; }
    void setSilverGoalGot(bool v) { silverGoalGot_ = v; }
    bool goldGoalGot() const { return goldGoalGot_; }
    void setGoldGoalGot(bool v) { goldGoalGot_ = v; }
    bool brozeGoalGotFirstTime() const { return brozeGoalGotFirstTime_; }
    void setBrozeGoalGotFirstTime(bool v) { brozeGoalGotFirstTime_ = v; }
    bool silverGoalGotFirstTime() const { return silverGoalGotFirstTime_; }
    void setSilverGoalGotFirstTime(bool v) { silverGoalGotFirstTime_ = v; }
    bool goldGoalGotFirstTime() const { return goldGoalGotFirstTime_; }
    void setGoldGoalGotFirstTime(bool v) { goldGoalGotFirstTime_ = v; }
    bool newRecordThirRun() const { return newRecordThisRun_; }
    void setNewRecordThirRun(bool v) { newRecordThisRun_ = v; }
    bool newWorldRecordThisRun() const { return newWorldRecordThisRun_; }
    void setNewWorldRecordThisRun(bool v) { newWorldRecordThisRun_ = v; }
    int32_t nTimesPlayedThisLevel() const { return nTimesPlayedThisLevel_; }
    void setNTimesPlayedThisLevel(int32_t v) { nTimesPlayedThisLevel_ = v; }
    virtual bool bronzeGoalGotRecently() { return bronzeGoalGotRecently_; }
    void setBronzeGoalGotRecently(bool v) { bronzeGoalGotRecently_ = v; }
    virtual bool silverGoalGotRecently() { return silverGoalGotRecently_; }
    void setSilverGoalGotRecently(bool v) { silverGoalGotRecently_ = v; }
    virtual bool goldGoalGotRecently() { return goldGoalGotRecently_; }
    void setGoldGoalGotRecently(bool v) { goldGoalGotRecently_ = v; }
    virtual bool crownGotRecently() { return crownGotRecently_; }
    void setCrownGotRecently(bool v) { crownGotRecently_ = v; }
    bool bossFinishedWithoutExit() const { return bossFinishedWithoutExit_; }
    void setBossFinishedWithoutExit(bool v) { bossFinishedWithoutExit_ = v; }
    bool dontSave() const { return dontSave_; }
    void setDontSave(bool v) { dontSave_ = v; }
    const std::optional<ZentTimeScore>& oldRecordForCurrentLevel() const { return oldRecordForCurrentLevel_; }
    void setOldRecordForCurrentLevel(std::optional<ZentTimeScore> v) { oldRecordForCurrentLevel_ = v; }
    bool inCheatMode() const { return inCheatMode_; }
    void setInCheatMode(bool v) { inCheatMode_ = v; }

    // The song a store starts with.
    static constexpr const char* kDefaultSong = "zent_cave_gm.mp3";
    // The one data fix so far.
    static constexpr const char* kMapOrderFix = "mapOrderFix01";

private:
    // Adds the area to the current path and the unlocked set (as noteAreaUnlocked does).
    void unlockArea(const std::string& area, bool cheat);
    // The shared part of the three goal recordings.
    void recordGoal(const std::string& levelName, int color, NameSet& finished, bool& got,
                    bool& firstTime, bool& recently, bool secret);
    bool isBossLevel(const std::string& levelName) const;
    // The analytics hooks hear of a level only outside cheat runs, while saving and for a run that
    // counts for statistics.
    bool hooksAllowed(bool runCounts) const;

    TimeRecords levelTimeRecords_;
    NameSet finishedBossFights_;
    NameSet finishedBronzeGoals_, finishedSilverGoals_, finishedGoldGoals_;
    std::set<std::string> tutorialsSeenOfLevels_;
    NameSet playedLevels_;
    std::string lastPlayedLevel_;
    NameSet unlockedAreas_;
    NameSet openedLocks_;
    bool secretFound_ = false;
    bool brozeGoalGot_ = false, silverGoalGot_ = false, goldGoalGot_ = false;
    bool brozeGoalGotFirstTime_ = false, silverGoalGotFirstTime_ = false, goldGoalGotFirstTime_ = false;
    bool newRecordThisRun_ = false;
    bool newWorldRecordThisRun_ = false;
    int32_t nTimesPlayedThisLevel_ = 0;
    bool bronzeGoalGotRecently_ = false, silverGoalGotRecently_ = false, goldGoalGotRecently_ = false;
    bool crownGotRecently_ = false;
    bool bossFinishedWithoutExit_ = false;
    RefPtr<MapOpeningPath> currentMapPath_;
    RefPtr<MapOpeningPath> pathBeforeLatestUnlocks_;
    bool dontSave_ = false;
    std::optional<ZentTimeScore> oldRecordForCurrentLevel_;
    bool dwIsUnlocked_ = false;
    bool dwButtonIsPressed_ = false;
    bool reviewRequested_ = false;
    std::string songLastPlayed_ = kDefaultSong;
    bool inCheatMode_ = false;
    NameSet dataFixes_;
};
