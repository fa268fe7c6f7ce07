/*
 * Shows the hint screen. A show event marks it visible, restarts its timer, pauses the simulation
 * layer and locks the controls until a tap. The hint-done event hides it, which reverses all
 * three. In replays each tick counts the timer down and hides the screen when it runs out. The
 * draw fills the screen with a translucent black strip only while the screen is showing.
 */
#include "tutorial/TutorialOverlay.h"

#include <GLES2/gl2.h>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "input/GestureControllerBase.h"
#include "input/TapOnlyControls.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/TutorialGL.h"

RefPtr<TutorialOverlay> TutorialOverlay::node() {
    RefPtr<TutorialOverlay> l = makeRef<TutorialOverlay>();
    l->CCLayer::init();
    // The layer listens for both events from the moment it is made; the destructor removes every
    // listening.
    EventSystem::listen(l.get(), "SHOW_TUTORIAL");
    EventSystem::listen(l.get(), TapOnlyControls::kHintScreenDoneEvent);
    const float zoom = GLHelper::deviceZoom();
    // The overlay's size is the screen size scaled by device zoom, and its colour is black at 0.6
    // alpha.
    const float w = float(Defaults::screenWidth()) * zoom, h = float(Defaults::screenHeight()) * zoom;
    l->overlay_ = SimpleRenderData::simpleRenderDataWithNPoints(4, ccColor4F{0, 0, 0, 0.6f});
    ccVertex2F* v = l->overlay_->verts();
    // In strip order the corners are bottom-left, bottom-right, top-left, top-right, which makes
    // two triangles that cover the screen.
    v[0] = {0, 0}, v[1] = {w, 0}, v[2] = {0, h}, v[3] = {w, h};
    return l;
}

TutorialOverlay::~TutorialOverlay() { EventSystem::unlisten(this); }

void TutorialOverlay::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "SHOW_TUTORIAL") {
        tutorialShowing_ = true;
        // The timer restarts on every show, even if the screen is already showing.
        dbgTimer_ = kShowTime;
        setPaused();
        lockControls();
    } else if (eventName == TapOnlyControls::kHintScreenDoneEvent) {
        hide();
    }
}

void TutorialOverlay::hide() {
    tutorialShowing_ = false;
    unpause();
    unlockControls();
}

void TutorialOverlay::tick(float dt) {
    if (!tutorialShowing_) return;
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    // The countdown runs only in a replay; in live play the screen waits for the done event. For
    // example, at 1/60 s ticks, one second is 60 ticks.
    if (!layer || !layer->isReplay()) return;
    dbgTimer_ -= dt;
    if (dbgTimer_ < 0) hide();
}

void TutorialOverlay::setPaused() {
    if (GameSimulationLayer* layer = GameSimulationLayer::instance()) layer->setIsPaused(true);
}

void TutorialOverlay::unpause() {
    if (GameSimulationLayer* layer = GameSimulationLayer::instance()) layer->setIsPaused(false);
}

void TutorialOverlay::lockControls() { GestureControllerBase::lockControlsUntilTap(); }
void TutorialOverlay::unlockControls() { GestureControllerBase::unlockControls(); }

void TutorialOverlay::draw() {
    if (!tutorialShowing_) return;
    CCGLProgram* program = tutorialgl::program(kCCShader_PositionColor);
    // If the colour shader is missing, nothing is drawn, but the level stays paused and locked
    // until hidden.
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    GLHelper::applyRetinaScale();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *overlay_);
}
