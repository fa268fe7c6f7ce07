#pragma once
// Draws a recorded creature from the current visual-replay frame (SavedZentState) without any
// physics: its tails, its tentacles with their webs, its eye, the rope pull shape, the step, grab
// and landing bursts, and its sounds. It owns an eye, tails, tentacle meshes, a web, a pull shape,
// a step-burst shooter and a sound source of its own, apart from those of any live creature, and
// draws them with the same drawing code the live creature uses.
//
// The layer never moves the replay on: it draws whatever frame is current (its owner moves the
// index). While a replay is being recorded it draws nothing and instead appends one frame per drawn
// frame, which is what gives a recording its frame rate.
//
// The level scene makes one for the intro level; the newest layer is the instance until it goes.
#include <array>

#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"

class OnStepParticles;
class SavedZentState;
class Tail;
class TentacleBulger;
class TentacleFlipper;
class VBORenderDataVertIndicesColors;
class ZentSingleEye;
class ZetSoundSource;

class ZentReplayLayer : public CCLayer {
public:
    static constexpr int kNTentacles = 9;
    static constexpr const char* kReplayFile = "zent_replay";
    static constexpr const char* kReplayExtension = "xml";

    static RefPtr<ZentReplayLayer> node();
    ~ZentReplayLayer() override;
    // Builds everything and loads the bundle's replay file (none leaves no frames).
    bool init() override;

    // The registered layer, or null; neither makes one.
    static ZentReplayLayer* instance();
    static ZentReplayLayer* unsafeInstance() { return instance(); }

    void draw() override;
    // The nine tails, each at its line width.
    void renderTails();

    const std::array<RefPtr<VBORenderDataVertIndicesColors>, kNTentacles>& tentacleRenderDatas() const {
        return tentacleRenderDatas_;
    }
    const std::vector<RefPtr<Tail>>& tails() const { return tails_; }
    TentacleFlipper* flipper() const { return flipper_.get(); }
    TentacleBulger* pullVisualizer() const { return pullVisualizer_.get(); }
    bool replayDrawingEnabled() const { return replayDrawingEnabled_; }
    void setReplayDrawingEnabled(bool enabled) { replayDrawingEnabled_ = enabled; }
    ZentSingleEye* eye() const { return eye_.get(); }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    OnStepParticles* stepParticles() const { return stepParticles_.get(); }

private:
    // Draws the frame's tentacles (meshes and webs) and shows or hides the pull shape.
    void drawTentacles(const SavedZentState& frame, float dt);
    void updatePull(const SavedZentState& frame, float dt);
    void shootBursts(const SavedZentState& frame);

    std::array<RefPtr<VBORenderDataVertIndicesColors>, kNTentacles> tentacleRenderDatas_;
    std::vector<RefPtr<Tail>> tails_;
    RefPtr<TentacleFlipper> flipper_;
    RefPtr<TentacleBulger> pullVisualizer_;
    bool replayDrawingEnabled_ = true;
    RefPtr<ZentSingleEye> eye_;
    RefPtr<ZetSoundSource> soundSource_;
    RefPtr<OnStepParticles> stepParticles_;
    CCVertexBuffer tailPositions_;
    CCVertexBuffer tailColors_;
    CCVertexBuffer tailIndices_{GL_ELEMENT_ARRAY_BUFFER};
};
