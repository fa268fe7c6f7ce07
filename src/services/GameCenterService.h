#pragma once
// What the game asks of an online leaderboard service: sign the local player in, load the top
// scores of a leaderboard, report a score, show the leaderboard screen. Scores are level times in
// hundredths of a second; lower is better.
//
// The game reaches the service through GameCenterService::instance(), which is LocalGameCenter
// (leaderboards kept in a file of the documents folder) unless another service was installed.
// Completion handlers may run before the call returns (the local service always does so).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct LeaderboardScore {
    int64_t score = 0;        // hundredths of a second
    std::string playerName;   // the player's alias
    int rank = 0;             // 1 for the best score
};

struct LeaderboardScores {
    std::vector<LeaderboardScore> scores;               // best first
    std::optional<LeaderboardScore> localPlayerScore;   // none when the local player has no score
    int totalScores = 0;                                // entries on the whole board
};

class GameCenterService {
public:
    virtual ~GameCenterService() = default;

    // Signs the local player in; `done` (may be empty) is told whether that succeeded.
    virtual void authenticate(std::function<void(bool authenticated)> done) = 0;
    virtual bool playerAuthenticated() const = 0;
    virtual std::string localPlayerName() const = 0;
    // A sign-in screen handed over by the service, waiting to be shown.
    virtual bool hasLoginDialog() const { return false; }
    virtual void showLoginDialog() {}

    // Loads ranks 1..count of a leaderboard; `done` gets the scores, or nothing on failure.
    virtual void loadTopScores(const std::string& leaderboard, int count,
                               std::function<void(std::optional<LeaderboardScores>)> done) = 0;
    // Reports a score of the local player; `done` (may be empty) is told whether it was accepted.
    virtual void reportScore(const std::string& leaderboard, int64_t score, std::function<void(bool ok)> done) = 0;
    // Shows the leaderboard screen; `dismissed` (may be empty) is told when the player closes it.
    virtual void showLeaderboard(const std::string& leaderboard, std::function<void()> dismissed) = 0;

    // The service in use; a LocalGameCenter on first use.
    static GameCenterService* instance();
    // Installs another service (null restores the local one on next use).
    static void setInstance(std::unique_ptr<GameCenterService> service);
};
