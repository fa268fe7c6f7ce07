#pragma once
// The game's one client of the leaderboard service (GameCenterService: the local board unless
// another service is installed). It signs the local player in at start-up, loads the top ten of
// the current level's leaderboard when a level is set up, reports finished runs' times and shows
// the leaderboard screen. LeaderBoardData is one loaded board as the game uses it, LBScore one
// entry. Scores are level times in hundredths of a second (ZentTimeScore), lower being better.
//
// Loads are rationed per level: the set-up may load once in the background and then allows one
// more load (the rankings of the level-end menu); further loads are refused until a better time
// was reported or the level is torn down. The loaded board survives a restart of the same level.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Ref.h"
#include "services/GameCenterService.h"
#include "progress/ZentTimeScore.h"

class MyNavigationController;

// Told when the wrapper has set up authentication.
class AuthenticationCallback {
public:
    virtual ~AuthenticationCallback() = default;
    virtual void onAuthenticationCompleted() = 0;
};

// Told when a load of scores has completed, whether or not it succeeded.
class ScoreVisualizer {
public:
    virtual ~ScoreVisualizer() = default;
    virtual void onScoresLoaded() = 0;
};

// One leaderboard entry.
struct LBScore {
    static LBScore initWithScore(int64_t score, std::string player) { return {score, std::move(player)}; }
    // -1 when this score is lower (better), 0 when equal, 1 otherwise.
    int scoreOrder(const LBScore& other) const { return score == other.score ? 0 : score < other.score ? -1 : 1; }

    int64_t score = 0;       // hundredths of a second
    std::string playerName;  // the player's alias
    bool operator==(const LBScore&) const = default;
};

// A loaded leaderboard.
class LeaderBoardData : public Ref {
public:
    static RefPtr<LeaderBoardData> initWithLoadedLB(const LeaderboardScores& loaded);

    // The first loaded score as a time; timeNotFound when no scores are loaded.
    ZentTimeScore worldRecord() const;
    // The local player's score as a time; timeNotFound when there is none.
    ZentTimeScore ownRecord() const;

    const std::vector<LBScore>& loadedScores() const { return loadedScores_; }
    const std::optional<LBScore>& localPlayerScore() const { return localPlayerScore_; }
    // The local player's rank on the whole board (1 the best); none without a score.
    std::optional<int> localPlayerRank() const { return localPlayerRank_; }
    int32_t nTotalScores() const { return nTotalScores_; }

private:
    std::vector<LBScore> loadedScores_;  // best first
    std::optional<LBScore> localPlayerScore_;
    std::optional<int> localPlayerRank_;
    int32_t nTotalScores_ = 0;
};

class GameCenterWrapper : public Ref {
public:
    static constexpr const char* kNotEnabledName = "GC Not Enabled";

    // Makes the client the instance: tells the callback onAuthenticationCompleted at once, then
    // signs the local player in (the local service always lets the player in).
    static GameCenterWrapper* initInstanceAuthenticating(AuthenticationCallback* callback,
                                                         MyNavigationController* rootNavController);
    // The client, or null before initInstanceAuthenticating.
    static GameCenterWrapper* instance();

    // Shows the service's sign-in screen when it handed one over and the player is not signed in.
    void showLoginDialogIfNecessary();
    bool playerAuthenticated() const;
    std::string localPlayerName() const;

    // Per level: drops the loaded board when the level changes, then loads the level's top ten
    // when the player is signed in and nothing is loaded yet.
    void initializeLevel(const std::string& levelName);
    // Forgets the visualizer and allows a new load.
    void teardownLevel();

    // Loads ranks 1..n of a leaderboard and tells the visualizer (which is kept until the level is
    // torn down) when done; refused without a word while a load is marked as made.
    void loadNScores(int n, const std::string& leaderboard, std::nullptr_t) { load(n, leaderboard, nullptr, nullptr); }
    template <class T>
    void loadNScores(int n, const std::string& leaderboard, T* visualizer) {
        static_assert(std::is_base_of_v<Ref, T> && std::is_base_of_v<ScoreVisualizer, T>);
        load(n, leaderboard, visualizer, visualizer);
    }
    // Keeps a loaded board as currentLBData.
    void readDataFrom(const LeaderboardScores& loaded);
    // Reports a score of the local player; a better time allows the next load of the board.
    void reportScoreToLB(const std::string& leaderboard, int64_t score, bool betterThanOld);
    // Shows the current level's leaderboard screen with the game paused; the game resumes when it
    // closes (gameCenterViewControllerDidFinish).
    void showGameCenter();
    void gameCenterViewControllerDidFinish();

    bool gcEnabled() const { return gcEnabled_; }
    bool scoresLoaded() const { return scoresLoaded_; }
    LeaderBoardData* currentLBData() const { return currentLBData_.get(); }
    void setCurrentLBData(LeaderBoardData* data) { currentLBData_ = data; }
    // The identifier of the running or last load.
    const std::optional<std::string>& currentLB() const { return currentLB_; }
    const std::string& currentLevel() const { return currentLevel_; }
    ScoreVisualizer* scoreVisualizer() const { return scoreVisualizer_; }
    // Whether the leaderboard screen is shown.
    bool gcViewShown() const { return gcViewShown_; }
    // The root controller given at start-up; null once it is gone.
    MyNavigationController* rootNavController() const;

private:
    GameCenterWrapper() = default;
    void authenticateGameCenter(AuthenticationCallback* callback);
    void load(int n, const std::string& leaderboard, Ref* holder, ScoreVisualizer* visualizer);
    void setScoreVisualizer(Ref* holder, ScoreVisualizer* visualizer);

    bool gcEnabled_ = true;
    bool scoresLoaded_ = false;
    bool gcViewShown_ = false;
    WeakRef<MyNavigationController> rootNavController_;
    // The visualizer is kept through the object that implements it.
    RefPtr<Ref> scoreVisualizerHolder_;
    ScoreVisualizer* scoreVisualizer_ = nullptr;
    RefPtr<LeaderBoardData> currentLBData_;
    std::optional<std::string> currentLB_;
    std::string currentLevel_;
};
