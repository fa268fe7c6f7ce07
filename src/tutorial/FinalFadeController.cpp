#include "tutorial/FinalFadeController.h"

#include "core/EventSystem.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "scene/GameSimulationLayer.h"
#include "ui/CreditsScreen.h"

RefPtr<FinalFadeController> FinalFadeController::node() {
    RefPtr<FinalFadeController> f = makeRef<FinalFadeController>();
    // The "Loading" text shows even in trailer mode, the vignettes sound when touched, and the layer
    // takes no touches: there is no assessment to tap away here.
    f->initLayer(true, false, false);
    EventSystem::listen(f.get(), "THE_END");
    EventSystem::listen(f.get(), CreditsScreen::kShowEvent);
    return f;
}

void FinalFadeController::fadeOutHideLoadingImgOpacity(std::function<void()> then, bool /*hideLoadingImg*/,
                                                       float startOpacity) {
    // Once the ending has begun it alone leads to the map: a later fade-out (the credits reaching
    // their own end under it) would cut its black short and leave before the closing picture.
    if (theEnd_) return;
    hideLoadingText(false);
    setFadingOut(true);
    setOpacity(startOpacity);
    setFadeTimer(kFadeTime);
    const bool withCall = static_cast<bool>(then);
    setCallback(std::move(then));
    if (withCall) showLoadingText();
}

void FinalFadeController::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    if (eventName == "THE_END") {
        theEnd();
    } else if (eventName == CreditsScreen::kShowEvent) {
        creditsRolling_ = true;
    } else if (eventName == "FADE_IN") {
        // Unlike other levels, the level comes in with the "Loading" text fading with the black.
        hideLoadingText(false);
        showLoadingText();
        setOpacity(1);
        setFadingIn(true);
        setFadeTimer(kFadeTime);
    } else {
        FadeController::notifyEvent(eventName, triggerer, event);
    }
}

void FinalFadeController::theEnd() {
    if (theEnd_) return;
    theEnd_ = true;
    // The ending takes the whole screen: the layer goes above the level scene's overlays (the
    // credits rolling over the feast among them), which its black then covers.
    if (CCNode* scene = parent()) scene->reorderChild(this, kEndingZ);
    // From wherever the screen stands now; a running fade-out keeps its call, made once black.
    setFadingOut(true);
    setFadeTimer(kEndFadeTime);
    silenceLevelSounds();
    // The closing picture's sky is a smooth gradient: loaded at full colour depth it shows no bands.
    // Only it is seen here, and the texture cache keeps it in the format it was first loaded in.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    CCTextureCache::sharedTextureCache()->addImage(kClosingPicture);
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    initBrushedPicture(kBrushRecord, kClosingPicture, ccp(kPictureX, kPictureY), false, ccp(kBrushX, kBrushY));
}

bool FinalFadeController::takeGiveUp() {
    auto* ending = dynamic_cast<FinalFadeController*>(FadeController::instance());
    if (!ending || !ending->creditsRolling_) return false;
    RefPtr<FinalFadeController> keep(ending);
    ending->theEnd();
    return true;
}

void FinalFadeController::onFadedOut() {
    if (theEnd_) setBrushAnimWaitTimer(kPaintWait);
}

bool FinalFadeController::paintingStarted() const {
    return brushLayer() && brushLayer()->overLifetimeChangedBB().has_value();
}

void FinalFadeController::tick(float dt) {
    // Held: the call made below may end the scene that owns this layer.
    RefPtr<FinalFadeController> keep(this);
    tickVignettes();

    // Painting, only on a black screen: the wait set when the fade to black ended, then the brush.
    if (BrushLayer* brush = brushLayer(); brush && !brushesFinished_ && !fadingOut()) {
        float wait = brushAnimWaitTimer();
        if (wait >= 0) {
            wait -= dt;
            setBrushAnimWaitTimer(wait);
            if (wait < 0) playMenuSound("MENU_TEXT");
        }
        if (wait < 0) {
            brushesFinished_ = brush->tick(dt);
            if (brushesFinished_) imgStayTimer_ = kImgStayTime;
        }
    }

    // Holding the picture, then the last wait, then the map.
    if (brushesFinished_) {
        if (!brushFadeStarted_) {
            imgStayTimer_ -= dt;
            if (imgStayTimer_ < 0) {
                finalFadeTimer_ = kFinalWait;
                brushFadeStarted_ = true;
            }
        }
        if (brushFadeStarted_ && finalFadeTimer_ >= 0) {
            finalFadeTimer_ -= dt;
            if (finalFadeTimer_ < 0) GameSimulationLayer::showWorldMap();
        }
    }

    tickLastFrame();
    tickFades(dt);
}
