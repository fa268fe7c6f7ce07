/*
 * Drives the engine's single music player through two timer mechanisms that tick advances. A fade
 * runs its fade-out timer, then its fade-in timer, and starts the queued song when the fade-out
 * ends or on the first fade-in tick. A swap uses fixed half-times and is started by restartMusic.
 * Level loads, script events and setting changes only arm timers, queue songs or change
 * multipliers, while tick moves the gain and starts songs. Every volume change ends in
 * applyVolume, which multiplies the level factor by currentSoundVol_.
 */
#include "audio/ZentDJ.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "progress/SettingsData.h"

namespace {

RefPtr<ZentDJ>& djSlot() {
    // Kept past the end of main: the level's lists may still let go of it at exit.
    static auto* slot = new RefPtr<ZentDJ>();
    return *slot;
}

// Clamps to 0..1 and turns NaN or infinity into 0: 1.4 gives 1, -0.2 gives 0.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

ZentDJ* ZentDJ::instance() {
    if (!djSlot()) djSlot() = makeRef<ZentDJ>();
    return djSlot().get();
}

void ZentDJ::resetInstance() {
    // The old manager stops receiving music events before the slot lets it go; the next instance()
    // call makes a fresh one.
    if (djSlot()) EventSystem::unlisten(djSlot().get());
    djSlot() = nullptr;
}

float ZentDJ::musicVolumeSetting() { return SettingsData::instance()->soundVolume(); }
bool ZentDJ::ambientMode() { return SettingsData::instance()->ambientMode(); }
void ZentDJ::setSoundSettings(float musicVolume, bool ambientMode) {
    SettingsData* settings = SettingsData::instance();
    // Stored as a whole percent: 0.537 becomes 54.
    settings->setSoundVolN(std::lround(unit(musicVolume) * 100));
    settings->setAmbientMode(ambientMode);
}

ZentDJ::ZentDJ() {
    // Starts silent with the saved volume as multiplier; a later fade-in or rest-value reset
    // brings the gain up.
    currentMusicVolMultiplier_ = musicVolumeSetting();
    currentSoundVol_ = 0;
    applyVolume();
    // Songs loop: the end-of-song notice never comes for them, and nothing is done on it.
}

ZentDJ::~ZentDJ() = default;

float ZentDJ::masterMultiplier() const { return ambientMode() ? 1.0f : kNormalModeFactor; }

void ZentDJ::applyVolume() {
    // Without a running engine there is nothing to set; a song started later starts the engine and
    // applies the volume then.
    if (!AudioEngine::isStarted()) return;
    AudioEngine::instance()->music().setVolume(levelVolMultiplier_ * currentSoundVol_);
}

float ZentDJ::fadeFraction(float left, float total) {
    // The share of the fade still left: 0.15 left of 0.3 gives 0.5. A zero, negative or NaN total
    // gives 0.
    if (!(total > 0)) return 0;
    return std::clamp(left / total, 0.0f, 1.0f);
}

std::optional<std::string> ZentDJ::soundFile(const std::string& song) {
    return CrossPlatformPaths::crossplatformPathFor(song, "mp3", "../musics");
}

bool ZentDJ::bossFight() const {
    LevelOrder2* order = LevelOrder2::instance();
    return order && order->isBossFight(lastLevel_);
}

std::optional<std::string> ZentDJ::songOfNode(const LevelData* node) const {
    if (!node) return std::nullopt;
    LevelOrder2* order = LevelOrder2::instance();
    const std::string* song = &node->levelSong;
    // Ambient mode takes the ambient song even in the dark world. An empty chosen name gives none,
    // with no fallback to another song.
    if (ambientMode()) song = &node->ambientSong;
    else if (order && order->inDarkWorld) song = &node->dwLevelSong;
    if (song->empty()) return std::nullopt;
    return *song;
}

void ZentDJ::onLevelLoaded(const std::string& levelName) {
    lastLevel_ = levelName;
    levelVolMultiplier_ = 1;
    // Cancels any swap in progress and restores the default fade time, even when song changes are
    // stopped or in trailer mode.
    swapOutTimer_ = swapInTimer_ = -1;
    swappingSong_ = false;
    fadeTime_ = kDefaultFadeTime;
    if (changingStopped_ || Defaults::trailerMode()) return;

    std::optional<std::string> song;
    bool choose = true;
    LevelOrder2* order = LevelOrder2::instance();
    const LevelData* node = nullptr;
    if (order) {
        std::string name = levelName;
        // A dark-world level is looked up under its light-world level's name when the order gives
        // one.
        if (order->inDarkWorld)
            if (auto lw = order->lightWorldLevelForDW(name)) name = *lw;
        auto it = order->nodesByLevelName.find(name);
        if (it != order->nodesByLevelName.end()) node = it->second;
    }
    if (!node) choose = false;  // a level outside the level order keeps the playing music
    if (choose) {
        song = songOfNode(node);
        EventMemory* memory = EventMemory::instance();
        const bool started = memory && memory->hasEvent("RUN_1");
        if (bossFight() && !started && !ambientMode()) {
            // The fight's script starts the music: until then the playing song fades out and stops.
            dontPlayNextMusicAutomatically_ = true;
            // Both timers are armed and the fade-out runs first. At its end nothing is queued and
            // dontPlayNextMusicAutomatically_ is set, so tick stops the player and clears
            // currentSong_.
            startFadeOut();
            startFadeIn();
            songInQueue_.reset();
            if (!(fadeTime_ > 0)) tick(0);
            choose = false;
        } else {
            dontPlayNextMusicAutomatically_ = false;
        }
    }
    if (choose) {
        // Only a different song is started. The same song, or no song, in ambient mode just resets
        // the gain to rest.
        if (song && song != currentSong_) startPlaying(song);
        else if (ambientMode()) setMusicVolume(musicVolumeSetting());
    }
    // Not reached when changes are stopped or in trailer mode, since both return earlier; levels
    // outside the order still listen.
    for (const char* e : {"STOP_MUSIC", "START_MUSIC", "SET_MUSIC_FADE_TIME"}) EventSystem::listen(this, e);
}

void ZentDJ::startPlayingForce(const std::optional<std::string>& song, bool force) {
    if (!song) return;
    // Example: with A playing and B requested, A fades out over fadeTime_, then B starts and fades
    // in. With nothing playing only the fade-in is armed, and its first tick starts B.
    if (force || song != currentSong_) {
        if (currentSong_) startFadeOut();
        startFadeIn();
        songInQueue_ = song;
        // A fade time of 0 changes the song at once.
        if (!(fadeTime_ > 0)) tick(0);
        return;
    }
    fadeInTimer_ = fadeOutTimer_ = -1;
    currentSoundVol_ = restValue();
    applyVolume();
}

void ZentDJ::playLooping(const std::string& song) {
    AudioEngine* engine = AudioEngine::instance();
    // Stopping first makes the new file start from its beginning; a song missing from the bundle
    // leaves the player stopped.
    engine->music().stop();
    std::optional<std::string> path = soundFile(song);
    if (!path) {
        zlog::error("music: song \"{}\" is not in the bundle; the music stops", song);
        return;
    }
    engine->music().play(*path, true);
}

void ZentDJ::actuallyStartPlaying(const std::optional<std::string>& song) {
    if (song)
        if (SavedStats* stats = SavedStats::instance()) stats->setDefaultSong(*song);
    currentSong_ = song;
    // A none song stops the player and leaves currentSong_ empty.
    if (song) playLooping(*song);
    else AudioEngine::instance()->music().stop();
    applyVolume();
}

void ZentDJ::setMusicVolume(float volume) {
    currentMusicVolMultiplier_ = unit(volume);
    currentSoundVol_ = restValue();
    applyVolume();
}

void ZentDJ::updateMusic(float levelVolMultiplier) {
    levelVolMultiplier_ = unit(levelVolMultiplier);
    applyVolume();
}

void ZentDJ::tick(float dt) {
    if (swappingSong_) {
        updateSwap(dt);
        return;
    }
    const float rest = restValue();
    // The min only ever lowers the gain: fadeTime 0.3, timer 0.15 and rest 0.53 cap it at 0.265.
    // Timer 0 with fadeTime 0 is the cut case, where the fraction is 0 and the gain drops at once.
    if (fadeOutTimer_ > 0 || (fadeOutTimer_ == 0 && !(fadeTime_ > 0))) {
        currentSoundVol_ = std::min(currentSoundVol_, fadeFraction(fadeOutTimer_, fadeTime_) * rest);
        applyVolume();
        fadeOutTimer_ -= dt;
        if (fadeOutTimer_ <= 0) {
            fadeOutTimer_ = -1;
            currentSoundVol_ = 0;
            applyVolume();
            if (songInQueue_) {
                // Re-armed before the queued song starts, so the following ticks ramp it up from
                // 0.
                fadeInTimer_ = fadeTime_;
                std::optional<std::string> next = std::move(songInQueue_);
                songInQueue_.reset();
                actuallyStartPlaying(next);
                // A cut (fade time 0) brings the new song in at once.
                if (!(fadeTime_ > 0)) tick(0);
            } else if (dontPlayNextMusicAutomatically_) {
                if (AudioEngine::isStarted()) AudioEngine::instance()->music().stop();
                // Nothing plays now: a later level with the same song starts it again.
                currentSong_.reset();
            }
        }
        return;
    }
    if (fadeInTimer_ > 0 || (fadeInTimer_ == 0 && !(fadeTime_ > 0))) {
        // In ambient mode the multiplier is re-read from the saved settings on each fade-in tick.
        if (ambientMode()) currentMusicVolMultiplier_ = musicVolumeSetting();
        if (songInQueue_) {
            std::optional<std::string> next = std::move(songInQueue_);
            songInQueue_.reset();
            actuallyStartPlaying(next);
        }
        // The max only raises the gain: fadeTime 0.3, timer 0.2 and rest 0.53 give about 0.177.
        currentSoundVol_ = std::max(currentSoundVol_, (1 - fadeFraction(fadeInTimer_, fadeTime_)) * restValue());
        applyVolume();
        fadeInTimer_ -= dt;
        if (fadeInTimer_ <= 0) {
            fadeInTimer_ = -1;
            currentSoundVol_ = restValue();
            applyVolume();
        }
    }
}

void ZentDJ::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName == "STOP_MUSIC") {
        startFadeOut();
        songInQueue_.reset();
        // Clearing currentSong_ makes a later request for the same song start it again, while the
        // player fades to zero gain.
        currentSong_.reset();
        if (!(fadeTime_ > 0)) tick(0);
    } else if (eventName == "START_MUSIC") {
        // In ambient mode scripts cannot start music.
        if (ambientMode()) return;
        dontPlayNextMusicAutomatically_ = false;
        if (event.isText() && !event.text().empty()) startPlayingForce(event.text(), true);
    } else if (eventName == "SET_MUSIC_FADE_TIME") {
        // strtof reads a leading number, so "1.5s" gives 1.5. Text with no number, negative
        // values, NaN and infinity are refused.
        char* end = nullptr;
        const std::string& text = event.text();
        float t = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(t) || t < 0) {
            zlog::warn("music: fade time \"{}\" is not a number of seconds; kept at {}", text, fadeTime_);
            return;
        }
        fadeTime_ = t;
        // Running timers are shortened to the new length, so no fade outlasts fadeTime_.
        if (fadeInTimer_ > fadeTime_) fadeInTimer_ = fadeTime_;
        if (fadeOutTimer_ > fadeTime_) fadeOutTimer_ = fadeTime_;
        // A fade cut to nothing ends now.
        if (!(fadeTime_ > 0) && (fadeInTimer_ == 0 || fadeOutTimer_ == 0)) tick(0);
    }
}

void ZentDJ::restartMusic() {
    SavedStats* stats = SavedStats::instance();
    std::string level = stats ? stats->lastPlayedLevel() : std::string();
    if (level.empty()) level = "demo_204";
    LevelOrder2* order = LevelOrder2::instance();
    songInQueue_ = songOfNode(order ? order->levelNodeForDWORLW(level) : nullptr);
    // A swap caught fading in restarts its fade-out from the fade-in time left, and a swap still
    // fading out keeps its timer. A new swap fades out for the full half time.
    if (swappingSong_ && swapOutTimer_ < 0) swapOutTimer_ = swapInTimer_ > 0 ? swapInTimer_ : kSwapHalfTime;
    else if (!swappingSong_) swapOutTimer_ = kSwapHalfTime;
    swapInTimer_ = kSwapHalfTime;
    swappingSong_ = true;
}

void ZentDJ::updateSwap(float dt) {
    const float newFactor = masterMultiplier();
    // The outgoing song uses the other mode's factor, because ambient mode has already been
    // switched.
    const float oldFactor = ambientMode() ? kNormalModeFactor : 1.0f;
    float gain;
    if (swapOutTimer_ >= 0) {
        swapOutTimer_ -= dt;
        // Example: half time 0.3, timer 0.15, factor 0.53 and multiplier 1 give 0.265.
        gain = oldFactor * currentMusicVolMultiplier_ * std::max(swapOutTimer_, 0.0f) / kSwapHalfTime;
        if (swapOutTimer_ < 0) {
            std::optional<std::string> next = std::move(songInQueue_);
            songInQueue_.reset();
            if (next)
                if (SavedStats* stats = SavedStats::instance()) stats->setDefaultSong(*next);
            AudioEngine::instance()->music().stop();
            // With nothing queued the player just stays stopped and currentSong_ becomes none.
            if (next) playLooping(*next);
            currentSong_ = next;
            gain = 0;
        }
    } else {
        swapInTimer_ -= dt;
        gain = newFactor * currentMusicVolMultiplier_ * (1 - std::max(swapInTimer_, 0.0f) / kSwapHalfTime);
        if (swapInTimer_ < 0) {
            swappingSong_ = false;
            gain = restValue();
        }
    }
    currentSoundVol_ = unit(gain);
    applyVolume();
}
