#pragma once
// A softly blinking highlight over a level the player has not finished yet or over a lock the player
// can open now. Its opacity swings between 51 and 127 over 1.1 s each way; it fades out over 0.4 s
// while the player has no control and disappears in the dark world. The first highlight of the map
// also carries the blinking sound, heard from every highlighted place: the positional sound system
// sets its loudness from the camera's distance to the nearest one.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class CCNode;
class MapDrawingLayer;
class SpriteData;

class LevelHighlighter : public Ref, public PositionSensitiveSoundSource {
public:
    static constexpr const char* kBlinkGroup = "CONTINUOUS_MAP_LEVEL_BLINK";
    static constexpr float kBlinkTime = 1.1f;
    static constexpr float kHideTime = 0.4f;

    // Whether the record gets a highlight: over a lock shown on the map, when it can be opened; over
    // a level node shown on the map, when its level is not finished; otherwise not.
    static bool highlightEnabled(const SpriteData& record, MapDrawingLayer* map);
    static RefPtr<LevelHighlighter> initWithData(const SpriteData& record, CCNode* batchNode, MapDrawingLayer* map,
                                                 bool soundsEnabled);
    ~LevelHighlighter() override;

    void setSoundSourceLocations(const std::vector<SpriteData*>& records);
    void tick(float dt, bool hidden);
    void removeFromParent();

    // ---- positional source ----
    bool insideCrudeArea(cpVect) override { return true; }
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override { return nullptr; }
    float maxGainDistance() override { return 200; }
    float zeroGainDistance() override { return 400; }
    void setRelativeGain(float g) override;
    bool soundsEnabled() override { return true; }
    void setSoundsEnabled(bool) override {}
    void associateWithParent(PhysConstruct*) override {}

    CCSprite* sprite() const { return sprite_.get(); }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    const std::vector<cpVect>& soundLocations() const { return soundLocations_; }
    float blinkTimer() const { return blinkTimer_; }
    bool blinkDown() const { return blinkDown_; }
    float hiddenTimer() const { return hiddenTimer_; }
    float gain() const { return gain_; }

private:
    RefPtr<CCSprite> sprite_;
    RefPtr<ZetSoundSource> soundSource_;
    std::vector<cpVect> soundLocations_;
    MapDrawingLayer* parentMDL_ = nullptr;
    float blinkTimer_ = kBlinkTime;
    bool blinkDown_ = false;
    float hiddenTimer_ = kHideTime;
    float gain_ = 1;
    bool registered_ = false;
};
