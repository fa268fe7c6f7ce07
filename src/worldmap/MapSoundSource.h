#pragma once
// The world map's own sounds. MapSoundSource keeps the continuous drawing sound running while brush
// strokes paint (counted per sound phase, stopped one tick after the last stroke of a phase ends so
// that a stroke taking over on the same frame keeps it going), dips the music to 30 % over 0.3 s
// while the player has no control, and plays the lock sounds. MapCutBrushSoundsEvent is a map record
// (tag 161) that fades the drawing sound out a set time after painting started for one unlock.
#include <map>
#include <optional>
#include <string>

#include "audio/ZetSoundSource.h"
#include "core/LogicToken.h"
#include "platform/Ref.h"

class LevelHighlighter;
class LevelData;
class MapDrawingLayer;
class MapOpeningPath;
class MapVisibilityState;
class SpriteData;

class MapSoundSource : public Ref {
public:
    static constexpr const char* kDrawGroup = "CONTINUOUS_MAP_DRAWN";
    static constexpr float kMusicFadeTime = 0.3f;
    static constexpr float kMusicDipVolume = 0.3f;

    // A source with its sound groups prepared and a music dip started.
    static RefPtr<MapSoundSource> init();

    // The drawing group of a sound phase: "CONTINUOUS_MAP_DRAWN" for 0, none for any other.
    static std::optional<std::string> drawGroupPhase(int phase);
    virtual void startDraw(int phase);
    virtual void stopDraw(int phase);
    void fadeOutMusic();
    void fadeInMusic();
    void controlsOff() { fadeOutMusic(); }
    void controlsOn() { fadeInMusic(); }
    void onLockOpen();
    void onLockedTap();
    void killSounds();
    void addHighlight(LevelHighlighter*) { highlightsFound_ = true; }
    // The music factor `t` seconds before the end of a fade.
    static float musicFadeVol(float t, bool fadingOut);
    static void setMusicVol(float factor);
    void tick(float dt);

    virtual ZetSoundSource* soundSource() { return soundSource_.get(); }
    MapDrawingLayer* parentMDL() const { return parentMDL_; }
    void setParentMDL(MapDrawingLayer* m) { parentMDL_ = m; }
    int brushCount(int phase) const;
    bool stopPending(int phase) const { return brushEndTimersByPhase_.count(phase) != 0; }
    bool highlightsFound() const { return highlightsFound_; }
    float musicFadeTimer() const { return musicFadeTimer_; }
    bool fadingOut() const { return fadingOut_; }

protected:
    RefPtr<ZetSoundSource> soundSource_;

private:
    std::map<int, int> brushCountsByPhase_;
    std::map<int, float> brushEndTimersByPhase_;
    float musicFadeTimer_ = 0;
    bool fadingOut_ = false;
    MapDrawingLayer* parentMDL_ = nullptr;
    bool highlightsFound_ = false;
};

class MapCutBrushSoundsEvent : public Ref {
public:
    // "brushActivateOnUnlock", "brushEnabledInState", "cutDelay" (the cut comes cutDelay - 1 s
    // after activation).
    static RefPtr<MapCutBrushSoundsEvent> initWithSpriteData(const SpriteData& record);
    bool activeInPath(const MapOpeningPath* path, const std::optional<std::string>& unlock, const LevelData* currentNode,
                      const MapVisibilityState* visibility, bool generationPhase) const;
    void activate() { started_ = true; }
    bool isActive() const { return started_; }
    // Fades the drawing sound of the map's source once the timer runs out.
    void tick(float dt, MapSoundSource* sounds);

    const std::string& activateOnMapUnlock() const { return activateOnMapUnlock_; }
    LogicToken* activeInMapState() const { return activeInMapState_.get(); }
    float timeFromStart() const { return timeFromStart_; }
    float cutTimer() const { return cutTimer_; }

private:
    std::string activateOnMapUnlock_;
    float cutTimer_ = 0;
    bool started_ = false;
    float timeFromStart_ = 0;
    RefPtr<LogicToken> activeInMapState_;
};
