/*
 * Implements the service lookup and the local leaderboard service. The installed service lives in
 * a lazily filled static. LocalGameCenter opens its store file only when first needed and turns
 * stored entries into ranked scores. It runs each completion handler before returning, except that
 * a view presenter decides when the leaderboard screen closes.
 */
#include "services/LocalGameCenter.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Log.h"

namespace {
std::unique_ptr<GameCenterService>& current() {
    static std::unique_ptr<GameCenterService> service;
    return service;
}
}  // namespace

GameCenterService* GameCenterService::instance() {
    if (!current()) current() = std::make_unique<LocalGameCenter>();
    return current().get();
}

void GameCenterService::setInstance(std::unique_ptr<GameCenterService> service) { current() = std::move(service); }

LocalGameCenter::LocalGameCenter(std::filesystem::path storeFile, std::string playerName)
    : storeFile_(std::move(storeFile)), playerName_(std::move(playerName)) {}

LocalLeaderboards& LocalGameCenter::store() {
    if (!store_) {
        // An empty path is resolved once here, so every later call reuses the same file.
        if (storeFile_.empty()) storeFile_ = Files::documentsPath(LocalLeaderboards::kFileName);
        store_ = std::make_unique<LocalLeaderboards>(storeFile_);
    }
    return *store_;
}

void LocalGameCenter::authenticate(std::function<void(bool)> done) {
    authenticated_ = true;
    zlog::info("leaderboards: local player \"{}\" signed in", playerName_);
    if (done) done(true);
}

LeaderboardScores LocalGameCenter::scoresOf(const std::string& leaderboard, int count) {
    LeaderboardScores out;
    auto& s = store();
    // A negative count becomes 0. Ranks are list positions, so the first entry of top gets rank 1.
    auto top = s.topScores(leaderboard, size_t(std::max(count, 0)));
    for (size_t i = 0; i < top.size(); ++i) out.scores.push_back({top[i].score, top[i].player, int(i + 1)});
    if (auto mine = s.scoreOf(leaderboard, playerName_))
        out.localPlayerScore = LeaderboardScore{mine->score, mine->player, *s.rankOf(leaderboard, playerName_)};
    // Clamped so a very large entry count still fits the int field.
    out.totalScores = int(std::min<size_t>(s.entryCount(leaderboard), size_t(INT32_MAX)));
    return out;
}

void LocalGameCenter::loadTopScores(const std::string& leaderboard, int count,
                                    std::function<void(std::optional<LeaderboardScores>)> done) {
    std::optional<LeaderboardScores> result;
    if (authenticated_) result = scoresOf(leaderboard, count);
    if (done) done(std::move(result));
}

void LocalGameCenter::reportScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> done) {
    bool ok = false;
    if (authenticated_) {
        auto r = store().report(leaderboard, playerName_, score);
        // Both outcomes count as accepted; any other Report value makes the handler see false.
        ok = r == LocalLeaderboards::Report::NewBest || r == LocalLeaderboards::Report::NotBetter;
    }
    if (done) done(ok);
}

void LocalGameCenter::showLeaderboard(const std::string& leaderboard, std::function<void()> dismissed) {
    // Runs whether or not the player is signed in, unlike loadTopScores, and takes at most 10
    // scores.
    auto scores = scoresOf(leaderboard, 10);
    zlog::info("leaderboards: board \"{}\" has {} scores{}", leaderboard, scores.totalScores,
               scores.scores.empty() ? "" : fmt::format(", best {} by {}", scores.scores[0].score,
                                                        scores.scores[0].playerName));
    if (viewHandler_) viewHandler_(leaderboard, scores);
    if (viewPresenter_) {
        // The presenter always receives a callable close, even when the caller passed no dismissed
        // handler.
        viewPresenter_(leaderboard, scores, dismissed ? std::move(dismissed) : [] {});
        return;
    }
    if (dismissed) dismissed();
}
