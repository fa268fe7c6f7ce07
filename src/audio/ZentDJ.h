#pragma once
// The music manager: plays the game's songs through the audio engine's one music player. It picks the
// level's song from its node in the level order (normal, dark-world or ambient song), fades the playing
// song out and the next one in, keeps boss fights silent until their script starts the music, obeys
// the music events of level scripts, swaps songs when ambient mode is switched, applies the music
// volume and records the song last played in the saved progress.
//
// The engine's music volume is always levelVolMultiplier x currentSoundVol; at rest currentSoundVol is
// the music setting times the mode factor (1 in ambient mode, 0.53 otherwise). Fade timers count the
// time the manager is ticked with (the world's step in a level).
#include <optional>
#include <string>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class LevelData;

class ZentDJ : public Ref, public Tickable, public EventListener {
public:
    // The one manager of the run, made on first use.
    static ZentDJ* instance();
    // Replaces the manager by a fresh one (a new run; tests). The old one stops listening.
    static void resetInstance();

    ZentDJ();
    ~ZentDJ() override;

    // The saved sound settings the manager reads (SettingsData): the music volume (0 to 1) and
    // ambient mode.
    static float musicVolumeSetting();
    static bool ambientMode();
    // Sets both in the saved settings (in memory, the volume to the nearest percent) without
    // telling the manager.
    static void setSoundSettings(float musicVolume, bool ambientMode);

    // ---- Tickable / EventListener ----
    void tick(float dt) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    const char* uniqueName() const { return "ZENT_DJ"; }
    void onMapShownFrom(const std::string&) {}

    // Chooses the level's song; the level loader calls it before it creates the level's entities.
    void onLevelLoaded(const std::string& levelName);
    // The name onLevelLoaded was last given.
    const std::string& lastLevel() const { return lastLevel_; }

    void startPlaying(const std::optional<std::string>& song) { startPlayingForce(song, false); }
    // Queues the song behind a fade-out of the playing one and a fade-in (also when it plays already,
    // when forced); an unforced request for the playing song cancels any fade.
    void startPlayingForce(const std::optional<std::string>& song, bool force);
    // Records the song as the last played, then starts it looping from its beginning.
    void actuallyStartPlaying(const std::optional<std::string>& song);

    // The music setting: also sets the current gain to its rest value.
    void setMusicVolume(float volume);
    // The level's distance factor.
    void updateMusic(float levelVolMultiplier);
    // Swaps to the song of the new mode after ambient mode was switched.
    void restartMusic();
    // Level loads no longer change the music, for the rest of the run.
    void stopChangingSong() { changingStopped_ = true; }

    // The bundle path of a song file ("mp3"); none when the bundle lacks it.
    static std::optional<std::string> soundFile(const std::string& song);
    // YES when the current level is a boss fight of the level order.
    bool bossFight() const;
    // 1 in ambient mode, 0.53 otherwise.
    float masterMultiplier() const;

    const std::optional<std::string>& currentSong() const { return currentSong_; }
    void setCurrentSong(std::optional<std::string> s) { currentSong_ = std::move(s); }
    const std::optional<std::string>& songInQueue() const { return songInQueue_; }
    void setSongInQueue(std::optional<std::string> s) { songInQueue_ = std::move(s); }
    bool musicEnabled() const { return musicEnabled_; }
    bool changingStopped() const { return changingStopped_; }
    float currentMusicVolMultiplier() const { return currentMusicVolMultiplier_; }
    float fadeTime() const { return fadeTime_; }
    float fadeInTimer() const { return fadeInTimer_; }
    float fadeOutTimer() const { return fadeOutTimer_; }
    float currentSoundVol() const { return currentSoundVol_; }
    bool dontPlayNextMusicAutomatically() const { return dontPlayNextMusicAutomatically_; }
    bool swappingSong() const { return swappingSong_; }
    float levelVolMultiplier() const { return levelVolMultiplier_; }
    // The gain handed to the engine: levelVolMultiplier x currentSoundVol.
    float appliedVolume() const { return levelVolMultiplier_ * currentSoundVol_; }

    static constexpr float kNormalModeFactor = 0.53f;
    static constexpr float kDefaultFadeTime = 0.3f;
    static constexpr float kSwapHalfTime = 0.3f;

private:
    float restValue() const { return currentMusicVolMultiplier_ * masterMultiplier(); }
    void applyVolume();
    // A fade of the given length from its start, or 1 when the length is 0 (a cut: nothing divides by it).
    static float fadeFraction(float left, float total);
    std::optional<std::string> songOfNode(const LevelData* node) const;
    void startFadeOut() { fadeOutTimer_ = fadeTime_; }
    void startFadeIn() { fadeInTimer_ = fadeTime_; }
    void updateSwap(float dt);
    void playLooping(const std::string& song);

    std::optional<std::string> currentSong_;
    bool musicEnabled_ = true;
    bool changingStopped_ = false;
    float currentMusicVolMultiplier_ = 1;
    float fadeTime_ = kDefaultFadeTime;
    float fadeInTimer_ = -1, fadeOutTimer_ = -1;
    std::optional<std::string> songInQueue_;
    float currentSoundVol_ = 0;
    bool dontPlayNextMusicAutomatically_ = false;
    bool swappingSong_ = false;
    float swapOutTimer_ = -1, swapInTimer_ = -1;
    float levelVolMultiplier_ = 1;
    std::string lastLevel_;
};
