/*
 * Holds the single leaderboard client, which signs the player in, loads and caches the current
 * level's board, reports scores and shows the leaderboard screen, all through
 * GameCenterService::instance(). initializeLevel, load, teardownLevel and reportScoreToLB share
 * the scoresLoaded_ flag that rations loads: load sets it, and the other three clear it. Service
 * answers arrive in callbacks that hold a RefPtr to the wrapper, so they can outlive a replaced
 * instance. showGameCenter pauses the director and the audio, and
 * gameCenterViewControllerDidFinish undoes that; gcViewShown_ guards both.
 */
#include "progress/GameCenterWrapper.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "platform/Log.h"
#include "services/LocalGameCenter.h"
#include "ui/LeaderboardOverlay.h"

namespace {
// Owns the current client; initInstanceAuthenticating replaces it.
RefPtr<GameCenterWrapper> g_instance;

GameCenterService* service() { return GameCenterService::instance(); }

// The name players know a board by: the screen name of the level (light or dark world) whose board
// it is, upper-cased with blanks for underscores, as the level-end menu shows it; empty for a board
// that no level of the level order names.
std::string levelNameOfBoard(const std::string& board) {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order || board.empty()) return {};
    // The first node whose light- or dark-world board matches wins, and the light world is checked
    // first.
    for (const auto& [level, node] : order->nodesByLevelName) {
        if (!node) continue;
        std::string name;
        if (node->LWLeaderBoardID() == board) name = node->levelScreenName;
        else if (node->DWLeaderBoardID() == board) name = node->dwLevelScreenName;
        else continue;
        // For example, a screen name "ice_cave" becomes "ICE CAVE".
        for (char& c : name) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }
    return {};
}

// Shows the board over the running scene, titled with its level's name; without a scene the screen
// closes at once.
void presentOverlay(const std::string& leaderboard, const LeaderboardScores& scores, std::function<void()> close) {
    CCScene* scene = CCDirector::sharedDirector()->runningScene();
    // Closing at once lets the wrapper resume the paused game even when nothing can be shown.
    if (!scene) {
        close();
        return;
    }
    RefPtr<LeaderboardOverlay> overlay =
        LeaderboardOverlay::overlayWithScores(levelNameOfBoard(leaderboard), scores, service()->localPlayerName(),
                                              std::move(close));
    scene->addChild(overlay.get(), LeaderboardOverlay::kZOrder);
}

std::optional<std::string> leaderboardOf(const std::string& level) {
    LevelOrder2* order = LevelOrder2::instance();
    // Returns nullopt when there is no level order; otherwise it returns whatever
    // leaderBoardOfLevel gives.
    return order ? order->leaderBoardOfLevel(level) : std::nullopt;
}
}  // namespace

// ---- LeaderBoardData ----

RefPtr<LeaderBoardData> LeaderBoardData::initWithLoadedLB(const LeaderboardScores& loaded) {
    RefPtr<LeaderBoardData> data = makeRef<LeaderBoardData>();
    for (const LeaderboardScore& s : loaded.scores) data->loadedScores_.push_back({s.score, s.playerName});
    // The rank is copied only together with the local score, so a rank never exists without a
    // score.
    if (loaded.localPlayerScore) {
        data->localPlayerScore_ = LBScore{loaded.localPlayerScore->score, loaded.localPlayerScore->playerName};
        data->localPlayerRank_ = loaded.localPlayerScore->rank;
    }
    // A negative total from the service is stored as 0.
    data->nTotalScores_ = std::max(0, loaded.totalScores);
    return data;
}

ZentTimeScore LeaderBoardData::worldRecord() const {
    if (loadedScores_.empty()) return ZentTimeScore::timeNotFound();
    return ZentTimeScore::initWithGameCenterCore(loadedScores_.front().score);
}

ZentTimeScore LeaderBoardData::ownRecord() const {
    // With no loaded scores this is timeNotFound even when the service reported a local score.
    if (loadedScores_.empty() || !localPlayerScore_) return ZentTimeScore::timeNotFound();
    return ZentTimeScore::initWithGameCenterCore(localPlayerScore_->score);
}

// ---- GameCenterWrapper ----

GameCenterWrapper* GameCenterWrapper::initInstanceAuthenticating(AuthenticationCallback* callback,
                                                                 MyNavigationController* rootNavController) {
    // The previous instance is released here unless a pending service callback still holds it; the
    // navigation controller is held weakly.
    g_instance = RefPtr<GameCenterWrapper>(new GameCenterWrapper());
    g_instance->rootNavController_ = rootNavController;
    g_instance->authenticateGameCenter(callback);
    return g_instance.get();
}

GameCenterWrapper* GameCenterWrapper::instance() { return g_instance.get(); }

MyNavigationController* GameCenterWrapper::rootNavController() const { return rootNavController_.get(); }

void GameCenterWrapper::authenticateGameCenter(AuthenticationCallback* callback) {
    // Start-up goes on at once, without waiting for the service's answer.
    if (callback) callback->onAuthenticationCompleted();
    if (!gcEnabled_) return;
    // A failed sign-in is only logged; the callback was already told before the request.
    service()->authenticate([](bool ok) {
        if (!ok) zlog::warn("leaderboards: the local player could not be signed in");
    });
}

void GameCenterWrapper::showLoginDialogIfNecessary() {
    if (!gcEnabled_) return;
    if (service()->hasLoginDialog() && !service()->playerAuthenticated()) service()->showLoginDialog();
}

bool GameCenterWrapper::playerAuthenticated() const { return gcEnabled_ && service()->playerAuthenticated(); }

std::string GameCenterWrapper::localPlayerName() const {
    return gcEnabled_ ? service()->localPlayerName() : kNotEnabledName;
}

void GameCenterWrapper::initializeLevel(const std::string& levelName) {
    // Calling again for the same level, as on a restart, keeps the loaded board and currentLB_.
    if (levelName != currentLevel_) {
        currentLB_.reset();
        currentLBData_ = nullptr;
        scoresLoaded_ = false;
    }
    currentLevel_ = levelName;
    // Nothing is loaded when the player is not signed in or a board is already cached.
    if (!playerAuthenticated() || currentLBData_) return;
    if (auto board = leaderboardOf(levelName)) {
        // Loads with no visualizer. The flag is cleared right afterwards, while the load may still
        // be running, so the level-end menu's load is let through.
        load(10, *board, nullptr, nullptr);
        // The level-end menu may load once more.
        scoresLoaded_ = false;
    }
}

void GameCenterWrapper::teardownLevel() {
    setScoreVisualizer(nullptr, nullptr);
    scoresLoaded_ = false;
}

void GameCenterWrapper::setScoreVisualizer(Ref* holder, ScoreVisualizer* visualizer) {
    scoreVisualizerHolder_ = holder;
    scoreVisualizer_ = visualizer;
}

void GameCenterWrapper::load(int n, const std::string& leaderboard, Ref* holder, ScoreVisualizer* visualizer) {
    if (!gcEnabled_) {
        // With the service disabled the visualizer is still told, so a screen waiting on it goes
        // on.
        if (visualizer) visualizer->onScoresLoaded();
        return;
    }
    // A request made while the flag is set returns without telling the visualizer.
    if (scoresLoaded_) return;
    scoresLoaded_ = true;
    setScoreVisualizer(holder, visualizer);
    currentLB_ = leaderboard;
    // Kept alive until the service answers, which may come after the instance was replaced.
    RefPtr<GameCenterWrapper> self(this);
    // A negative n is sent as 0.
    service()->loadTopScores(leaderboard, std::max(n, 0), [self](std::optional<LeaderboardScores> loaded) {
        // A failed load clears the cached board, so currentLBData() then returns null.
        if (loaded) self->readDataFrom(*loaded);
        else self->currentLBData_ = nullptr;
        // The visualizer is held while it is told, in case it lets go of itself.
        RefPtr<Ref> holder = self->scoreVisualizerHolder_;
        if (ScoreVisualizer* v = self->scoreVisualizer_) v->onScoresLoaded();
    });
}

void GameCenterWrapper::readDataFrom(const LeaderboardScores& loaded) {
    currentLBData_ = LeaderBoardData::initWithLoadedLB(loaded);
}

void GameCenterWrapper::reportScoreToLB(const std::string& leaderboard, int64_t score, bool betterThanOld) {
    if (!gcEnabled_) return;
    // The flag is cleared before the report and again after a successful one. A load made while
    // the report was in flight sets the flag again, and clearing it on success lets the board be
    // fetched with the new time.
    if (betterThanOld) scoresLoaded_ = false;
    RefPtr<GameCenterWrapper> self(this);
    service()->reportScore(leaderboard, score, [self, betterThanOld](bool ok) {
        if (ok && betterThanOld) self->scoresLoaded_ = false;
    });
}

void GameCenterWrapper::showGameCenter() {
    // Repeated calls while the screen is up do nothing, so pauses are never stacked.
    if (!gcEnabled_ || gcViewShown_) return;
    std::optional<std::string> board = leaderboardOf(currentLevel_);
    if (CCDirector* director = CCDirector::sharedDirector()) director->pause();
    if (AudioEngine::isStarted()) {
        AudioEngine::instance()->music().pause();
        AudioEngine::instance()->stopAllSounds();
    }
    gcViewShown_ = true;
    // The local service shows its boards on its own leaderboard screen (LeaderboardOverlay).
    if (auto* local = dynamic_cast<LocalGameCenter*>(service()); local && !local->hasLeaderboardViewPresenter())
        local->setLeaderboardViewPresenter(presentOverlay);
    RefPtr<GameCenterWrapper> self(this);
    // An empty identifier is passed when the current level has no board.
    service()->showLeaderboard(board.value_or(""), [self] { self->gameCenterViewControllerDidFinish(); });
}

void GameCenterWrapper::gameCenterViewControllerDidFinish() {
    // Only the first finish after a show resumes the game; only the music restarts, and the
    // stopped sounds stay stopped.
    if (!gcViewShown_) return;
    gcViewShown_ = false;
    if (CCDirector* director = CCDirector::sharedDirector()) director->resume();
    if (AudioEngine::isStarted()) AudioEngine::instance()->music().resume();
}
