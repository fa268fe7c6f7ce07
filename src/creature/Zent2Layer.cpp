/*
 * Builds and draws the layer for the creature's legs. init wires up the shader, the reach-flash
 * sprite, the pull bulges, the draw-switch events and the aim visualizer, then makes the layer the
 * current one. visit skips the layer and all its children while drawing is off or there is no
 * creature. draw blends, draws the aim feedback, then, with the shader, draws each visible leg's
 * mesh and web and restores the GL state it changed. Last, draw reshapes the bulges along the
 * first rope leg's curve.
 */
#include "creature/Zent2Layer.h"

#include <GLES2/gl2.h>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CurveTentacleRepr.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleBulger.h"
#include "creature/TentacleFlipper.h"
#include "creature/TentacleMeshDrawer.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/ccGLStateCache.h"
#include "input/AutoAimVisualizer.h"
#include "platform/Files.h"
#include "render/GLHelper.h"

namespace {

// A sheet frame of that name when its sheet is loaded, else the bundle's image; null without
// either (a world that draws nothing).
RefPtr<CCSprite> spriteNamed(const std::string& file) {
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file))
        return CCSprite::spriteWithSpriteFrameName(file);
    if (!Files::bundlePath(file)) return nullptr;
    return CCSprite::spriteWithFile(file);
}

}  // namespace

RefPtr<Zent2Layer> Zent2Layer::init(const std::string& levelName) {
    RefPtr<Zent2Layer> l = makeRef<Zent2Layer>();
    l->CCLayer::init();
    l->levelName_ = levelName;
    l->opacity_ = 1;
    // Held through a WeakRef, so instance() gives null once the returned RefPtr and other owners
    // let go.
    current() = l.get();

    if (CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kShaderName)) {
        l->setShaderProgram(program);
        // Without the shader program colorLoc_ keeps -1 and draw skips all leg drawing.
        l->colorLoc_ = program->uniformLocationForName("u_color");
    }

    l->reachFlash_ = spriteNamed(kReachFlashFile);
    if (l->reachFlash_) {
        l->reachFlash_->setScale(2);
        l->reachFlash_->setOpacity(0);
        GameRunner* world = GameRunner::instance();
        // The flash lives on another layer, so draw moves it to the creature each frame; without a
        // world or front layer it is made but never shown.
        if (CCNode* front = world ? world->frontMostLayer() : nullptr) front->addChild(l->reachFlash_.get());
    }

    l->pullVisualizer_ = TentacleBulger::node();
    if (l->pullVisualizer_) {
        l->addChild(l->pullVisualizer_.get());
        // Stays hidden until onPull, so updatePullVisualizer does nothing before the first pull.
        l->pullVisualizer_->hide();
    }

    l->shouldDraw_ = true;
    if (EventSystem::instance()) {
        EventSystem::listen(l.get(), kStopDrawEvent);
        EventSystem::listen(l.get(), kStartDrawEvent);
        // Records the subscription so the destructor unlistens only when listen was actually
        // called.
        l->listening_ = true;
    }
    l->autoAimVisualizer_ = AutoAimVisualizer::init(levelName);
    return l;
}

Zent2Layer::~Zent2Layer() {
    if (listening_) EventSystem::unlisten(this);
}

void Zent2Layer::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    (void)triggerer, (void)event;
    if (eventName == kStartDrawEvent)
        shouldDraw_ = true;
    else if (eventName == kStopDrawEvent)
        shouldDraw_ = false;
}

void Zent2Layer::onPull() {
    ++pullCount_;
    if (pullVisualizer_) pullVisualizer_->show();
}

void Zent2Layer::onPullEnded() {
    if (pullVisualizer_) pullVisualizer_->hide();
}

void Zent2Layer::removeSprite(CCNode* node) {
    if (node) node->removeFromParentAndCleanup(true);
}

void Zent2Layer::setPullVisualizer(TentacleBulger* b) { pullVisualizer_ = b; }

void Zent2Layer::setAutoAimVisualizer(AutoAimVisualizer* v) { autoAimVisualizer_ = v; }

void Zent2Layer::visit() {
    GameRunner* world = GameRunner::instance();
    // Checked here too so the pull visualizer child is not visited while the creature is missing
    // or drawing is switched off.
    if (!shouldDraw_ || !world || !world->theZent()) return;
    CCLayer::visit();
}

void Zent2Layer::draw() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!shouldDraw_ || !zent) return;

    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (autoAimVisualizer_) autoAimVisualizer_->draw();

    CCGLProgram* program = shaderProgram();
    if (program) {
        // Stencil is left disabled for the leg pass; the retina scale applied below is undone at
        // 252 only on this same branch.
        glDisable(GL_STENCIL_TEST);
        program->use();
        GLHelper::applyRetinaScale();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(colorLoc_, 1, 1, 1, opacity_);
        ccGLBindVAO(0);
        // Leg meshes feed position and colour attributes; the u_color uniform tints every leg with
        // opacity_.
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    }

    const cpVect at = zent->pos();
    if (reachFlash_) reachFlash_->setPositionInPixels(CCPoint(at.x, at.y));

    if (program) {
        // While the creature dies, a leg still out as a rope is left undrawn.
        for (const auto& leg : zent->allTentacles()) {
            if (!leg) continue;
            if (zent->isDying() && leg->tentacleState() == Tentacle4::kStateRope) continue;
            TentacleRepresentation* r = leg->representation();
            if (r && r->isVisible()) drawInertiaTentacle(r);
        }
        // Unbinds the buffers the mesh drawer may have left bound, so later draws do not read
        // them.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        GLHelper::deapplyRetinaScale();
    }
    // Runs even without a shader, so bulges keep following the rope or get hidden.
    updatePullVisualizer();
}

void Zent2Layer::updatePullVisualizer() {
    if (!pullVisualizer_ || !pullVisualizer_->isVisible()) return;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // Only the first rope leg is followed; others are ignored.
    Tentacle4* rope = zent && !zent->ropeTentacles().empty() ? zent->ropeTentacles().front().get() : nullptr;
    auto* model = rope ? dynamic_cast<InertiaTentacleRepresentation*>(rope->representation()) : nullptr;
    CurveTentacleRepr* curve = model ? model->ropeRepr() : nullptr;
    // A dropped rope or a leg without a rope curve hides the bulges rather than leaving them at a
    // stale shape.
    if (!curve) {
        pullVisualizer_->hide();
        return;
    }
    pullVisualizer_->updateShape(curve->softCurvePoints(), curve->nSoftCurvePoints(), GameRunner::timeStep(), rope);
}

void Zent2Layer::drawInertiaTentacle(TentacleRepresentation* model) {
    if (!model) return;
    TentacleMeshDrawer::drawMesh(model->renderData());
    Tentacle4* leg = model->parent();
    if (!leg || !leg->drawFlipper() || !leg->flipper()) return;
    cpBody* holder = leg->currentTentacleHolder();
    // The web is centred on the body holding the leg, or on the leg's start when nothing holds it.
    const cpVect centre = holder ? cpBodyGetPosition(holder) : model->tentacleStartPosition();
    const cpVect knee = model->kneePosition();
    leg->flipper()->drawFrom(model->tentacleStartPosition(), knee, model->directionBelowKnee(knee), centre,
                             model->flipperBodyAngle(), model->pointsToKnee(), model->nPointsToKnee(),
                             model->flipperTentacleRoundnessStrength());
}
