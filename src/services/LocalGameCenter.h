#pragma once
// The local stand-in for the online leaderboard service: the local player is signed in at once,
// leaderboards live in LocalLeaderboards (a file in the documents folder), and the leaderboard
// "screen" is a notice: a log line and the optional view handler, after which it counts as closed
// at once, unless a view presenter is set, which shows the scores and closes the screen itself.
// Every other completion handler runs before the call returns.
#include <filesystem>
#include <functional>
#include <memory>

#include "services/GameCenterService.h"
#include "services/LocalLeaderboards.h"

class LocalGameCenter : public GameCenterService {
public:
    static constexpr const char* kDefaultPlayerName = "Local Player";

    // `storeFile` empty: "leaderboards.json" in the documents folder, opened on first use.
    explicit LocalGameCenter(std::filesystem::path storeFile = {}, std::string playerName = kDefaultPlayerName);

    void authenticate(std::function<void(bool)> done) override;
    bool playerAuthenticated() const override { return authenticated_; }
    std::string localPlayerName() const override { return playerName_; }

    // Fails (nothing) before the player is signed in, as the online service would.
    void loadTopScores(const std::string& leaderboard, int count,
                       std::function<void(std::optional<LeaderboardScores>)> done) override;
    // Fails before the player is signed in, and for negative scores.
    void reportScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> done) override;
    void showLeaderboard(const std::string& leaderboard, std::function<void()> dismissed) override;

    // Told what the leaderboard screen would show.
    using ViewHandler = std::function<void(const std::string& leaderboard, const LeaderboardScores& scores)>;
    void setLeaderboardViewHandler(ViewHandler handler) { viewHandler_ = std::move(handler); }
    // Shows the leaderboard screen and calls `close` once the player has closed it.
    using ViewPresenter = std::function<void(const std::string& leaderboard, const LeaderboardScores& scores,
                                             std::function<void()> close)>;
    void setLeaderboardViewPresenter(ViewPresenter presenter) { viewPresenter_ = std::move(presenter); }
    bool hasLeaderboardViewPresenter() const { return bool(viewPresenter_); }

    LocalLeaderboards& store();

private:
    LeaderboardScores scoresOf(const std::string& leaderboard, int count);

    std::filesystem::path storeFile_;
    std::string playerName_;
    bool authenticated_ = false;
    std::unique_ptr<LocalLeaderboards> store_;
    ViewHandler viewHandler_;
    ViewPresenter viewPresenter_;
};
