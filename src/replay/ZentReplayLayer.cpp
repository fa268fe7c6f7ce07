/*
 * Builds the replay creature's visuals once and loads the bundled replay file; each draw then
 * renders the current SavedZentState frame. In a draw, the tails take the frame's new points and
 * then age, the eye follows the recorded body, the tentacle meshes are rebuilt and drawn, the pull
 * shape is shown or hidden, bursts are shot and sounds are driven. Init registers the layer as the
 * global instance. The destructor clears it only if this layer is still the registered one, so a
 * newer layer stays registered when an older one goes.
 */
#include "replay/ZentReplayLayer.h"

#include <GLES2/gl2.h>

#include "app/CrossPlatformPaths.h"
#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "creature/Tail.h"
#include "creature/TailLayer.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleBulger.h"
#include "creature/TentacleFlipper.h"
#include "creature/TentacleMeshDrawer.h"
#include "creature/Zent2.h"
#include "creature/ZentSingleEye.h"
#include "effects/OnCrashParticles.h"
#include "effects/OnGrabParticles.h"
#include "effects/OnStepParticles.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "replay/SavedZentState.h"
#include "level/LoadTimer.h"
#include "render/GLHelper.h"
#include "render/VBORenderData.h"
#include "ui/LoadingLayer.h"

namespace {

ZentReplayLayer* gInstance = nullptr;

// Arguments given to Tail::initWithNPoints for each of the nine tails.
constexpr int kTailPoints = 30;
constexpr float kTailFadeTime = 0.5f;
constexpr float kTailAlpha = 0.6f;
// Where the eye goes once the replay is over: out of sight.
const cpVect kEyeAway = cpv(-200, 0);

// Draws the loading screen now when there is one; init calls it between its slower steps.
void forceDrawLoading() {
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
}

}  // namespace

// Null when init fails, so callers must check the result.
RefPtr<ZentReplayLayer> ZentReplayLayer::node() {
    RefPtr<ZentReplayLayer> l = makeRef<ZentReplayLayer>();
    if (!l->init()) return nullptr;
    return l;
}

ZentReplayLayer::~ZentReplayLayer() {
    if (gInstance == this) gInstance = nullptr;
}

ZentReplayLayer* ZentReplayLayer::instance() { return gInstance; }

// Each phase is reported to the load timer under the ZRL group. If the base init fails, the method
// returns before the group starts.
bool ZentReplayLayer::init() {
    if (!CCLayer::init()) return false;
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("ZRL");
    timer->startLoadingOf("ZRL");
    gInstance = this;

    timer->startLoadingOf("ZRL tails");
    tails_.clear();
    // One tail per tentacle index, starting at the origin in fully transparent white, so tails_[i]
    // belongs to tentacle i in draw.
    for (int i = 0; i < kNTentacles; ++i)
        tails_.push_back(
            Tail::initWithNPoints(kTailPoints, kTailFadeTime, kTailAlpha, cpvzero, Tail::Color{1, 1, 1, 0}, false));

    timer->startLoadingOf("ZRL stuff");
    stepParticles_ = OnStepParticles::init();
    pullVisualizer_ = TentacleBulger::node();
    eye_ = ZentSingleEye::init();
    flipper_ = TentacleFlipper::node();
    replayDrawingEnabled_ = true;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    forceDrawLoading();

    timer->startLoadingOf("ZRL sounds");
    soundSource_ = makeRef<ZetSoundSource>();
    Zent2::initSoundSource(soundSource_.get());

    timer->startLoadingOf("ZRL open file");
    // When no path is found, an empty path is still passed to loadFromFile.
    const std::optional<std::string> file = CrossPlatformPaths::crossplatformPathFor(kReplayFile, kReplayExtension,
                                                                                     "../config");
    SavedZentState::loadFromFile(file ? std::filesystem::path(*file) : std::filesystem::path());

    timer->startLoadingOf("ZRL init tentacles");
    // Each tentacle's mesh is sized by Tentacle4::nCurvePoints for its own index.
    for (int i = 0; i < kNTentacles; ++i)
        tentacleRenderDatas_[size_t(i)] = Tentacle4::createTentacleRenderData(Tentacle4::nCurvePoints(i));

    timer->startLoadingOf("ZRL end");
    // The pull shape starts hidden; updatePull shows it only for frames that ask for it.
    if (pullVisualizer_) {
        addChild(pullVisualizer_.get());
        pullVisualizer_->hide();
    }
    forceDrawLoading();
    timer->stopGroup("ZRL");
    return true;
}

// While a recording is made, this only advances the saved frame list, one frame per draw.
// Otherwise it renders the current frame when drawing is enabled and a frame exists. Every
// animated part advances by the game's fixed time step, not by the real frame time.
void ZentReplayLayer::draw() {
    if (SavedZentState::isSavingReplay()) {
        SavedZentState::nextFrame();
        return;
    }
    if (!replayDrawingEnabled_) return;
    SavedZentState* frame = SavedZentState::currentFrame();
    if (!frame) return;
    // The frame is kept for the whole draw, whatever its owner does to the list meanwhile.
    RefPtr<SavedZentState> keep(frame);
    const float dt = GameRunner::timeStep();

    // Tail entries whose index falls outside 0 to 8 are dropped, since tails_ has one slot per
    // tentacle.
    for (const SavedTailState& t : frame->tailStates())
        if (t.tentacleNdx >= 0 && t.tentacleNdx < kNTentacles)
            tails_[size_t(t.tentacleNdx)]->newPointAt(t.pos, t.relAlpha, t.tentacleNdx);
    for (const auto& tail : tails_) tail->tick(dt);
    renderTails();

    if (eye_) {
        // After the replay finishes, the eye keeps ticking with the frame's motion values, but its
        // position becomes kEyeAway.
        const cpVect at = SavedZentState::finished() ? kEyeAway : frame->zentPos();
        eye_->tick(dt, at, frame->v(), frame->relV(), frame->onGround(), frame->ropeConnected(), false,
                   frame->zentStandingStill(), frame->deadlyTrajectory(), frame->shortening(), frame->trajTime(),
                   frame->blink());
    }
    if (stepParticles_) stepParticles_->tick(dt);

    drawTentacles(*frame, dt);
    updatePull(*frame, dt);
    shootBursts(*frame);

    // Each recorded sound state drives the layer's own sound source before that source ticks; null
    // entries are skipped.
    for (const auto& sound : frame->soundStates())
        if (sound) sound->controlSoundSource(soundSource_.get());
    if (soundSource_) soundSource_->tick(dt);
}

void ZentReplayLayer::renderTails() {
    TailLayer::renderTails(shaderProgram(), tails_, tailPositions_, tailColors_, tailIndices_);
}

// Sets blending and the position-color shader once, then rebuilds and draws each valid tentacle's
// mesh and web from the recorded points. Afterwards it unbinds the buffers and removes the retina
// scale, so later drawing does not inherit them.
void ZentReplayLayer::drawTentacles(const SavedZentState& frame, float dt) {
    (void)dt;
    CCGLProgram* program = shaderProgram();
    // Returns before any GL state changes, so nothing needs restoring.
    if (!program || frame.tentales().empty()) return;
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_STENCIL_TEST);
    program->use();
    GLHelper::applyRetinaScale();
    program->setUniformsForBuiltins();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    for (const SavedTentacleState& t : frame.tentales()) {
        // Indexes outside 0 to 8 have no mesh slot and are skipped.
        if (t.ndx < 0 || t.ndx >= kNTentacles) continue;
        VBORenderDataVertIndicesColors* mesh = tentacleRenderDatas_[size_t(t.ndx)].get();
        // A mesh too small for the points is left as it was (the mesh update refuses it).
        Tentacle4::updateRenderData(mesh, t.tentaclePoints.data(), int32_t(t.tentaclePoints.size()), t.kneeNdx,
                                    t.fromZent, t.ndx, frame.zentPos(), t.tentacleState, t.connected, nullptr);
        TentacleMeshDrawer::drawMesh(mesh);
        // An empty below-knee list is passed as a null pointer with a count of 0.
        if (flipper_)
            flipper_->drawFrom(t.tentacleStart, t.kneePos, t.kneeDir, frame.zentPos(), t.maxBodyAngle,
                               t.pointsBelowKnee.empty() ? nullptr : t.pointsBelowKnee.data(),
                               int(t.pointsBelowKnee.size()), t.flipperRoundness);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GLHelper::deapplyRetinaScale();
}

void ZentReplayLayer::updatePull(const SavedZentState& frame, float dt) {
    if (!pullVisualizer_) return;
    // The pulled rope is found by its place in the frame's list, not by the tentacles' numbers; a
    // place that is not in the list (negative ones included) shows no pull.
    const int32_t at = frame.ropeTentacleNdx();
    const auto& list = frame.tentales();
    // For example, with three tentacles in the list, ropeTentacleNdx 3 hides the pull, while 2
    // shows the third entry, whatever that entry's own ndx is.
    if (!frame.pullVisible() || at < 0 || size_t(at) >= list.size()) {
        pullVisualizer_->hide();
        return;
    }
    const SavedTentacleState& rope = list[size_t(at)];
    pullVisualizer_->show();
    pullVisualizer_->updateShape(rope.tentaclePoints.data(), int(rope.tentaclePoints.size()), dt, frame.ropeLength());
}

// Step bursts need the layer's own shooter, while grab and crash bursts go through the particle
// classes' static calls, so those appear even without stepParticles_.
void ZentReplayLayer::shootBursts(const SavedZentState& frame) {
    if (stepParticles_)
        for (const StepParticlesState& s : frame.stepParticles())
            stepParticles_->shootParticlesOnStepAt(s.pos, s.normal, s.speed, s.clockwise, s.stepNdx);
    for (const GrabParticlesState& g : frame.grabParticles())
        OnGrabParticles::particlesOnCrabAt(g.grabPos, g.zentPos, g.normal);
    for (const CrashParticlesState& c : frame.crashParticles())
        OnCrashParticles::particlesOnCrashAt(c.pos, c.normal, c.crashV, c.vBeforeCollision);
}
