/*
 * Builds the overlay that opens a boss fight and runs it to its end. initLayer loads both sounds
 * and hides the timer's small hourglass. It prepares a full-screen quad and starts two action
 * chains: the words pop in and then shrink away, and the big hourglass pops in, calls startFade,
 * flies to the corner and calls endFade. startFade arms a countdown that tick drains, taking
 * opacity_ from 1 to 0, and draw paints the quad at half that opacity. endFade hands over to the
 * timer's own hourglass.
 */
#include "ui/BossFightStartLayer.h"

#include <algorithm>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "audio/ZetSoundSource.h"
#include "framework/CCActionInstant.h"
#include "framework/CCActionInterval.h"
#include "framework/CCDirector.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "ui/AnimatedHourglass.h"
#include "ui/CCLabelBMFonWithAnimData.h"
#include "ui/CCLabelTTFWithAnimData.h"
#include "ui/CCSpriteWithAnimData.h"

namespace {

// Both groups are loaded into the one sound source. "In" plays when the layer is made and "out"
// plays when the flight starts.
constexpr const char* kSoundIn = "BFS_OVERLAY_IN";
constexpr const char* kSoundOut = "BFS_OVERLAY_OUT";

// Positions are given in iPhone coordinates and converted to this screen's pixels.
CCPoint screenPoint(float x, float y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }

// Swells to 1.3 while fading in, settles at 1.0, holds.
RefPtr<CCFiniteTimeAction> popIn() {
    // This runs 1.1 s in all: 0.2 s swelling and fading in together, 0.1 s settling and 0.8 s
    // holding.
    return CCSequence::actions({CCSpawn::actions({CCScaleTo::actionWithDuration(0.2f, 1.3).get(),
                                                  CCFadeTo::actionWithDuration(0.2f, 255).get()})
                                    .get(),
                                CCScaleTo::actionWithDuration(0.1f, 1.0).get(),
                                CCDelayTime::actionWithDuration(0.8f).get()});
}

}  // namespace

RefPtr<BossFightStartLayer> BossFightStartLayer::initWithTimer(LevelTimer* timer) {
    RefPtr<BossFightStartLayer> layer = makeRef<BossFightStartLayer>();
    layer->initLayer(timer);
    return layer;
}

bool BossFightStartLayer::initLayer(LevelTimer* timer) {
    CCLayer::init();
    soundSource_ = makeRef<ZetSoundSource>();
    soundSource_->initGroupOfDataName(kSoundIn);
    soundSource_->initGroupOfDataName(kSoundOut);
    timeHUD_ = timer;
    // The small hourglass stays hidden until endFade, or until the big hourglass turns out to be
    // missing.
    setTimerHourglassVisible(false);
    opacity_ = 1;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    const float zoom = GLHelper::deviceZoom();
    // Screen size times device zoom gives the quad's size in pixels. Its corners go bottom-left,
    // bottom-right, top-left, top-right.
    const float w = static_cast<float>(Defaults::screenWidth()) * zoom;
    const float h = static_cast<float>(Defaults::screenHeight()) * zoom;
    overlay_ = SimpleRenderData::simpleRenderDataWithNPoints(4, ccColor4F{0, 0, 0, 1});
    overlay_->setVerts({{0, 0}, {w, 0}, {0, h}, {w, h}});

    Localisations* localisations = Localisations::instance();
    // With no localisations at all, the English bitmap-font label is used.
    if (!localisations || localisations->inEnglish())
        text_ = CCLabelBMFonWithAnimData::labelWithString(kText, kFont);
    else
        text_ = CCLabelTTFWithAnimData::translated(kText, 54);
    if (text_) {
        text_->setPositionInPixels(screenPoint(240, 140));
        // At scale 0 the label is invisible until popIn scales it up.
        text_->setScale(0);
        addChild(text_.get());
        // After popIn the words shrink and fade over 0.2 s, so they are gone at 1.3 s, the moment
        // the hourglass ends its flight.
        text_->runAction(CCSequence::actions({popIn().get(), CCSpawn::actions({CCScaleTo::actionWithDuration(0.2f, 0.0).get(),
                                                                               CCFadeTo::actionWithDuration(0.2f, 0).get()})
                                                                 .get()})
                             .get());
    } else {
        zlog::error("BossFightStartLayer: the words \"{}\" cannot be shown", kText);
    }

    hourglass_ = CCSpriteWithAnimData::spriteWithFile(kHourglassImage);
    if (hourglass_) {
        hourglass_->setPositionInPixels(screenPoint(240, 180));
        hourglass_->setScale(0);
        // The centre anchor keeps the sprite centred on its position while it scales and flies.
        hourglass_->setAnchorPoint(CCPoint(0.5f, 0.5f));
        addChild(hourglass_.get());
        // The action manager may keep the hourglass past this layer: the calls ask for the layer first.
        WeakRef<BossFightStartLayer> self(this);
        hourglass_->runAction(
            CCSequence::actions(
                {popIn().get(), CCCallFunc::actionWithBlock([self] {
                     if (BossFightStartLayer* layer = self.get()) layer->startFade();
                 }).get(),
                 CCSpawn::actions({CCScaleTo::actionWithDuration(0.2f, 0.3).get(),
                                   CCMoveTo::actionWithDuration(0.2f, screenPoint(453.5f, 300)).get(),
                                   CCFadeTo::actionWithDuration(0.2f, 0).get()})
                     .get(),
                 CCCallFunc::actionWithBlock([self] {
                     if (BossFightStartLayer* layer = self.get()) layer->endFade();
                 }).get()})
                .get());
    } else {
        // Without the big hourglass nothing would ever clear the darkness or bring the small one back.
        zlog::error("BossFightStartLayer: the image {} is missing; the overlay is left out", kHourglassImage);
        // An opacity of 0 makes draw return at once, so no darkness is ever shown.
        opacity_ = 0;
        setTimerHourglassVisible(true);
    }
    // The "in" sound plays whether or not the hourglass loaded.
    soundSource_->playOnceFromGroup(kSoundIn);
    return true;
}

// The timer shows its own small hourglass only once the big one has arrived in its corner.
void BossFightStartLayer::setTimerHourglassVisible(bool visible) {
    LevelTimer* timer = timeHUD_.get();
    // The timer is held weakly and may be gone, or it may have no hourglass; then nothing changes.
    AnimatedHourglass* small = timer ? timer->hourglass() : nullptr;
    if (!small) return;
    if (visible)
        small->show();
    else
        small->hide();
}

void BossFightStartLayer::startFade() {
    soundSource_->playOnceFromGroup(kSoundOut);
    fadeStarted_ = true;
    // The countdown starts at kFadeOutTime.
    fadeOutTimer_ = kFadeOutTime;
}

void BossFightStartLayer::endFade() {
    if (hourglass_) hourglass_->setVisible(false);
    setTimerHourglassVisible(true);
}

void BossFightStartLayer::tick(float dt) {
    soundSource_->tick(dt);
    // Before startFade, opacity stays at 1 and only the sound advances.
    if (!fadeStarted_) return;
    fadeOutTimer_ = std::max(fadeOutTimer_ - dt, 0.0f);
    // With dt 0.05 the timer goes from 0.2 to 0.15, giving an opacity of 0.75. The clamp keeps the
    // timer, and so the opacity, from going below 0.
    opacity_ = fadeOutTimer_ / kFadeOutTime;
}

void BossFightStartLayer::draw() {
    // Once fully faded the layer stays in the scene but draws nothing.
    if (opacity_ <= 0) return;
    CCGLProgram* program = shaderProgram();
    if (!program || !overlay_ || overlay_->nVerts() < 4) return;
    ++nOverlayDraws_;
    // The alpha is half the opacity: 0.5 at the start and 0.375 at an opacity of 0.75.
    overlay_->setColor(ccColor4F{0, 0, 0, opacity_ * 0.5f});
    useShaderProgramWithBuiltins();
    GLHelper::drawColoredQuad(quadBuffer_, overlay_->verts(), overlay_->colors());
}
