/*
 * Turns a three-finger touch into an action and keeps the trailer-mode state between touches.
 * calcTFL or locationAt give a centre and a region code, and onThreeFingers combines that code
 * with the game layer's state. The result is a give-up, leaving an overlay, or in trailer mode
 * stepping, starting or pausing the trailer. Trailer level changes wait for a fade-out, and
 * openTrailer clears the pending flag when it runs. All state sits in one process-wide
 * TrailerState, and until onLevelStarted clears the one-shot flag, later touches do nothing here.
 */
#include "input/ThreeFingerActions.h"

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "input/GestureControllerBase.h"
#include "replay/ReplaySlotFiles.h"
#include "replay/TrailerTimer.h"
#include "level/ZentLevelLoader.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/FinalFadeController.h"
#include "ui/FadeController.h"
#include "ui/LevelEndOverlays.h"

namespace {

// Index -1 means no level has been chosen yet, so the first forward step lands on 0 and the first
// back step on the last level. oneShot blocks every touch until the next level start.
struct TrailerState {
    std::vector<std::string> levels;
    int index = -1;
    bool changePending = false;
    bool paused = false;
    bool oneShot = false;
    ThreeFingerActions::LevelOpener opener;
};

TrailerState& state() {
    static TrailerState s;
    return s;
}

void buildTrailerList() {
    state().levels = {"games_first_intro", "j_easy_climbing_02", "j_mk_03",        "j_cables_02",
                      "j_mk_parkour_01",   "gf_climb_kill",      "gf_cables_kill", "gf_outro_ios",
                      "gf_outro_credits",  "gf_outro_thanks"};
}

void defaultOpener(const std::string& level, int slot) {
    // The level's saved run from the slot; without one (or with a damaged one) the level starts
    // normally.
    ReplaySlotFiles::loadReplay(level, slot, false);
}

// Does nothing when there is no world or no creature.
void creatureGivesUp() {
    GameRunner* world = GameRunner::instance();
    if (Zent2* zent = world ? world->theZent() : nullptr) zent->commitSuicide();
}

// Pauses or resumes the director and the music together; the music is skipped when no audio engine
// exists.
void pauseGame(bool pause) {
    CCDirector* director = CCDirector::sharedDirector();
    AudioEngine* audio = AudioEngine::instance();
    if (pause) {
        director->pause();
        if (audio) audio->music().pause();
    } else {
        director->resume();
        if (audio) audio->music().resume();
    }
}

}  // namespace

// Example on a 1024 by 768 screen: (800, 100) lies right of 716.8, so 2; (500, 500) is in the
// middle band and above 384, so 1. A point exactly on 0.3 W or 0.7 W falls to the middle band.
int ThreeFingerActions::regionOf(CCPoint c) {
    const double w = Defaults::screenWidth(), h = Defaults::screenHeight();
    if (c.x < 0.3 * w) return 0;
    if (c.x > 0.7 * w) return 2;
    if (c.y > 0.5 * h) return 1;
    return 3;
}

RefPtr<ThreeFingerLocationWrapper> ThreeFingerActions::locationAt(CCPoint centre) {
    return ThreeFingerLocationWrapper::initAt(centre, regionOf(centre));
}

RefPtr<ThreeFingerLocationWrapper> ThreeFingerActions::calcTFL(const std::vector<RefPtr<TouchData>>& fingers) {
    double x = 0, y = 0;
    for (const RefPtr<TouchData>& d : fingers) {
        CCPoint p = d->latestPosition();
        x += p.x;
        y += p.y;
    }
    // With no fingers the centre is the origin, which regionOf puts in region 0 on any screen of
    // positive width.
    const float count = static_cast<float>(fingers.size());
    CCPoint centre = fingers.empty() ? CCPoint() : CCPoint(x / double(count), y / double(count));
    return ThreeFingerLocationWrapper::initAt(centre, regionOf(centre));
}

void ThreeFingerActions::onThreeFingers(ThreeFingerLocationWrapper* w, GestureControllerBase* controller) {
    if (!w) return;
    // Once the final boss is beaten the ending alone leaves the level: a give-up goes to it.
    if (FinalFadeController::takeGiveUp()) return;
    TrailerState& s = state();
    if (!controller) controller = GestureControllerBase::instance();
    // Holds a reference so the controller outlives the command it may run below.
    RefPtr<GestureControllerBase> keep(controller);
    // These checks come before the resume below, so a locked controller also keeps a paused
    // trailer paused.
    if (s.oneShot || (controller && controller->threeFingersLocked())) return;
    const int r = w->generalDir();
    ZentLevelLoader::enableReloadMaster(false);
    const bool trailer = Defaults::trailerMode();
    // In trailer mode any three-finger touch resumes a paused game, whatever its region.
    if (s.paused && trailer) {
        pauseGame(false);
        s.paused = false;
        return;
    }
    // Code 4, which regionOf never returns, takes the ordinary path even in trailer mode.
    if (!trailer || r == 4) {
        using State = GameSimulationLayer::GameState;
        GameSimulationLayer* layer = GameSimulationLayer::instance();
        // Without a layer the touch counts as during play, so layer is non-null in every branch
        // below that matches another state.
        const int32_t g = layer ? layer->gameState() : State::kStatePlaying;
        if (r == 1 && g == State::kStateReplay) {
            // The replay is handed back to the player, who gives up at once.
            layer->setGameState(State::kStatePlaying);
            creatureGivesUp();
        } else if (g == State::kStatePlaying) {
            if (controller) controller->runThreeFingerCommand(w);
            else creatureGivesUp();
        } else if (g == State::kStateFailedOverlay) {
            s.oneShot = true;
            LevelFailedOverlay::hideOverlay();
            layer->showMenu();
        } else if (g == State::kStateFinishOverlay) {
            s.oneShot = true;
            if (GameRunner* world = GameRunner::instance()) world->restartLevel();
        } else if (g == State::kStateEndMenu) {
            // The end menu is up: nothing.
        } else {
            creatureGivesUp();
        }
        return;
    }
    // Region 0 steps back a level and region 2 forward, through nextTrailerLevel; a touch while a
    // change is pending is dropped.
    if (r == 0 || r == 2) {
        if (s.changePending) return;
        s.changePending = true;
        s.oneShot = true;
        const std::string next = nextTrailerLevel(w);
        FadeController::fadeOut([next] { openTrailer(next); });
    } else if (r == 1) {
        if (s.changePending) return;
        s.changePending = true;
        s.oneShot = true;
        // Upper middle restarts the trailer at its first level, and the trailer timer is reset
        // once that level opens.
        s.index = 0;
        const std::string first = trailerLevels().front();
        FadeController::fadeOut([first] { openTrailerWithAutoChange(first); });
    } else if (r == 3) {
        if (s.paused) return;
        pauseGame(true);
        s.paused = true;
        TrailerTimer::stopRunning();
    }
}

std::string ThreeFingerActions::nextTrailerLevel(const ThreeFingerLocationWrapper* w) {
    TrailerState& s = state();
    const std::vector<std::string>& levels = trailerLevels();
    const int n = int(levels.size());
    const int r = w ? w->generalDir() : -1;
    // Example with the 10 levels: from index 9 a forward step wraps to 0, and from 0 a back step
    // wraps to 9.
    if (r == 1 || r == 2) {
        s.index = s.index + 1 >= n ? 0 : s.index + 1;
    } else if (r == 0 || r == 3) {
        s.index = s.index <= 0 ? n - 1 : s.index - 1;
    } else {
        return {};
    }
    return levels[size_t(s.index)];
}

void ThreeFingerActions::openTrailer(const std::string& level) {
    // Cleared before the empty check, so an empty name never leaves later changes blocked.
    state().changePending = false;
    if (level.empty()) return;
    if (state().opener) state().opener(level, 0);
    else defaultOpener(level, 0);
}

void ThreeFingerActions::openTrailerWithAutoChange(const std::string& level) {
    openTrailer(level);
    TrailerTimer::resetTrailerStartTime();
}

void ThreeFingerActions::initializeStatics() {
    buildTrailerList();
    TrailerState& s = state();
    s.index = -1;
    s.changePending = s.paused = s.oneShot = false;
}

void ThreeFingerActions::onLevelStarted() { state().oneShot = false; }

const std::vector<std::string>& ThreeFingerActions::trailerLevels() {
    // Rebuilt when empty, so the list exists even if initializeStatics never ran.
    if (state().levels.empty()) buildTrailerList();
    return state().levels;
}

int ThreeFingerActions::trailerIndex() { return state().index; }
void ThreeFingerActions::setTrailerIndex(int i) { state().index = i; }
bool ThreeFingerActions::trailerChangePending() { return state().changePending; }
bool ThreeFingerActions::trailerPaused() { return state().paused; }
bool ThreeFingerActions::oneShotTaken() { return state().oneShot; }
void ThreeFingerActions::setLevelOpener(LevelOpener opener) { state().opener = std::move(opener); }
