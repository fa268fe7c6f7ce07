/*
 * Runs the fade layer. A fade-out raises opacity_ each tick by dt / fadeTimer_, and draw paints a
 * black screen quad at that alpha. Once the screen is full black, the call waits for draw to mark
 * one drawn frame, and then tickLastFrame makes it through fireCallback, which runs it at most
 * once. When the fade-out starts, the layer chooses what shows on black: a loading picture with
 * the "Loading" text, or, after a boss won without exit, the assessment form. On the form, tick's
 * timers bring in the check animation, the brushed title and the tap label, and the call waits for
 * onTap. A fade-in lowers opacity_ back to 0 and drops the text, and the newest layer made is kept
 * in a static pointer that the static fadeOut uses.
 */
#include "ui/FadeController.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "audio/MenuSoundSource.h"
#include "audio/SoundDeathFader.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCProtocols.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "render/AnimatedSprite.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "platform/Log.h"
#include "ui/LoadingImg.h"
#include "progress/SavedStats.h"
#include "app/CrossPlatformPaths.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"

namespace {

// A text in the bundle's bitmap font in English, else the translated system-font label.
RefPtr<CCNode> makeText(const std::string& english, const std::string& font, int translatedSize) {
    Localisations* texts = Localisations::instance();
    // Without a localisation service, or in English, the bundle's bitmap font is used and
    // translatedSize plays no part.
    if (!texts || texts->inEnglish()) return CCLabelBMFont::labelWithString(english, font);
    const LocalisedLabel shown = texts->translate(english, translatedSize);
    return CCLabelTTF::labelWithString(shown.text, shown.fontName, float(shown.fontSize));
}

void setNodeOpacity(CCNode* node, float opacity01) {
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node))
        rgba->setOpacity(static_cast<uint8_t>(std::clamp(opacity01, 0.0f, 1.0f) * 255.0f));
}

// The places of the four bosses' check marks on the form, and of the final boss's approval.
const CCPoint kCheckPlaces[5] = {ccp(846, 317), ccp(848, 284), ccp(846, 245), ccp(846, 197), ccp(710, 223)};

// A function-local static, so it exists before first use. It stays empty until
// setCurrentLevelSource fills it, and then currentLevelName falls back to the level layer.
std::function<std::optional<std::string>()>& levelSource() {
    static std::function<std::optional<std::string>()> source;
    return source;
}

}  // namespace

// The common layer: vignettes without their touch sound, "Loading" hidden in trailer mode, and
// touches handled.
RefPtr<FadeController> FadeController::initNormal() {
    RefPtr<FadeController> f = makeRef<FadeController>();
    f->initLayer(false, true, true);
    return f;
}

void FadeController::initLayer(bool vignettesWithSound, bool hideLoadingTextInTrailer, bool handleTouches) {
    CCLayer::init();
    // Below 0 means no brush wait is pending, so a brush layer set up later ticks at once unless a
    // wait is given.
    brushAnimWaitTimer_ = -1;
    // The plain position-and-colour program, which draw uses for the black overlay quad.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));

    loadingText_ = makeText("Loading", "existence_font.fnt", 46);
    if (loadingText_) {
        loadingText_->setAnchorPoint(ccp(1, 0));
        loadingText_->setScale(0.5);
        // Anchored at its bottom-right corner, near the lower right of the iPhone-sized layout,
        // mapped to this screen.
        loadingText_->setPositionInPixels(Defaults::screenPositionFromIPhoneCoords(ccp(460, 20)));
        if (hideLoadingTextInTrailer && Defaults::trailerMode()) loadingText_->setVisible(false);
    }

    vignettes_ = Vignettes::init(vignettesWithSound);
    // At z -1, below the loading text at 0 and the pictures at 1000.
    addChild(vignettes_.get(), -1);

    for (const char* name : {"FADE_OUT", "FADE_IN", "SHOW_VIGNETTE", "HIDE_VIGNETTE"}) EventSystem::listen(this, name);

    opacity_ = 0;
    if (handleTouches) setIsTouchEnabled(true);
    // The newest layer made becomes the instance, even while an older one is still alive.
    current() = this;
}

FadeController::~FadeController() {
    // Cleared only if no newer layer has already taken the place.
    if (current() == this) current() = nullptr;
}

void FadeController::fadeOut(std::function<void()> then) {
    if (FadeController* f = instance()) f->fadeOutSelData(std::move(then));
}

void FadeController::setCurrentLevelSource(std::function<std::optional<std::string>()> source) {
    levelSource() = std::move(source);
}

std::optional<std::string> FadeController::currentLevelName() {
    // A set source always wins, even when it returns none. The level layer is asked only while no
    // source is set.
    if (levelSource()) return levelSource()();
    if (GameSimulationLayer* level = GameSimulationLayer::unsafeInstance()) return level->currentLevel();
    return std::nullopt;
}

CCPoint FadeController::offsetCheckPos(const CCPoint& p) {
    const float zoom = GLHelper::deviceZoom();
    // Shifts a reference point so the 1024 x 768 reference centre lands on the screen's centre in
    // pixels. With zoom 1 on a 1136 x 640 screen, the mark place (846, 317) becomes (846 - 512 +
    // 568, 317 - 384 + 320) = (902, 253).
    return ccp(p.x - 512 + zoom * Defaults::screenWidth() / 2.0, p.y - 384 + zoom * Defaults::screenHeight() / 2.0);
}

CCPoint FadeController::checkAnimPosFor(int bossIndex) const {
    // Indices outside 0..4 have no place and give the origin.
    if (bossIndex < 0 || bossIndex > 4) return ccp(0, 0);
    return offsetCheckPos(kCheckPlaces[bossIndex]);
}

void FadeController::fadeOutHideLoadingImgOpacity(std::function<void()> then, bool hideLoadingImg,
                                                  float startOpacity) {
    // The text is unhidden so that tickFades can carry it along with the rising opacity.
    hideLoadingText(false);
    // fadingIn_ is not cleared, and tickFades runs a fade-in before a fade-out, so a fade-in still
    // under way finishes first.
    fadingOut_ = true;
    opacity_ = startOpacity;
    fadeTimer_ = kFadeTime;
    // Read before the move, since a moved-from function's state is not specified.
    const bool hasDelegate = static_cast<bool>(then);
    callback_ = std::move(then);

    if (hasDelegate && !hideLoadingImg) {
        const std::optional<std::string> level = currentLevelName();
        const std::string* name = level ? &*level : nullptr;
        // Without a level, 5 is used, so the map takes the plain loading-picture path just as
        // bosses 4 and 5 do.
        const int boss = level ? SavedStats::bossFight(*level) : 5;
        if (boss == 4 || boss == 5) {
            selectImagesToShow(name, false);
            showLoadingText();
        } else {
            SavedStats* stats = SavedStats::instance();
            // The form is shown only when the stats exist and report the boss finished without
            // exit. Otherwise a plain picture and "Loading" are shown.
            const bool won = stats && stats->bossFinishedWithoutExit();
            selectImagesToShow(name, won);
            if (won) {
                initBrushedImages(boss);
                // The brush wait runs from the start of the fade. The check wait runs only once no
                // fade is ticking. The end wait runs only after the check animation has finished.
                checkAnimWaitTimer_ = kCheckAnimWait;
                brushAnimWaitTimer_ = kBrushAnimWait;
                endWaitTimer_ = kEndWait;
                // The assessment takes every touch until it is tapped away.
                setTouchMode(kCCTouchesOneByOne);
                setSwallowsTouches(true);
                setTouchPriority(kTapPriority);
            } else {
                showLoadingText();
            }
        }
    }
    // With hideLoadingImg nothing new is selected, so only the text is added. Without a call and
    // without this flag, no picture and no text are added.
    if (hideLoadingImg) showLoadingText();
}

void FadeController::selectImagesToShow(const std::string* levelName, bool isBoss) {
    // Everything from an earlier selection goes first, so repeated fade-outs don't stack pictures
    // or check animations.
    for (const RefPtr<CCSprite>& s : imgSprites_) s->removeFromParentAndCleanup(true);
    imgSprites_.clear();
    if (checkAnim_) {
        checkAnim_->removeFromParentAndCleanup(true);
        checkAnim_ = nullptr;
    }
    if (!isBoss) {
        // Each fade-out takes the next picture index, so pictures change from one fade to the
        // next.
        RefPtr<CCSprite> img = LoadingImg::createLoadingImgForNdx(LoadingImg::takeNextNdx());
        if (img) {
            // On the map the picture fills the screen's height; in a level it keeps its size.
            if (!levelName) img->setScale(Defaults::screenHeight() / 768.0);
            imgSprites_.push_back(img);
        }
    } else {
        // The current boss's mark is not placed as a still sprite; its animation is placed
        // instead.
        const int current = levelName ? SavedStats::bossFight(*levelName) : 5;
        SavedStats* stats = SavedStats::instance();
        // The form first: the marks of the earlier bosses lie on it.
        if (RefPtr<CCSprite> form = CCSprite::spriteWithFile("arviointilomakepohja.png")) {
            form->setAnchorPoint(ccp(0.5, 0.5));
            form->setPositionInPixels(offsetCheckPos(ccp(512, 384)));
            imgSprites_.push_back(form);
        }
        for (int b = 0; b < 4; ++b) {
            const std::optional<std::string> bossLevel = SavedStats::levelForBF(b);
            // Boss b's mark is skipped when b is the current boss, when there are no stats, when
            // the boss has no level, or when that level is not finished. A missing image file is
            // skipped too.
            if (b == current || !stats || !bossLevel || !stats->bossFinished(*bossLevel)) continue;
            // Boss indices 0..3 map to the files numbered 1..4.
            RefPtr<CCSprite> check = CCSprite::spriteWithFile("a_lomake_check_" + std::to_string(b + 1) + ".png");
            if (!check) continue;
            check->setScale(1.5);
            check->setAnchorPoint(ccp(0.5, 0.5));
            check->setPositionInPixels(offsetCheckPos(kCheckPlaces[b]));
            imgSprites_.push_back(check);
        }
        // Boss index 4 takes the big sheet and the "approved" frames; every other index takes the
        // plain check.
        const bool finalBoss = current == 4;
        const std::string sheet = finalBoss ? "boss_finished_check_anim_big" : "boss_finished_check_anim";
        // The sheet's frames must be in the frame cache before the animated sprite looks them up.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet + ".plist");
        checkAnim_ = AnimatedSprite::animatedSprite(sheet + ".png", finalBoss ? "a_l_check_approved_" : "a_l_check_",
                                                    1.0f, 1, 4);
        if (checkAnim_) {
            // Played once, by the time it is ticked with, not one picture per frame.
            checkAnim_->setIsRepeating(false);
            checkAnim_->setUseRealFrameRate(false);
            checkAnim_->setAnchorPoint(ccp(0.5, 0.5));
            checkAnim_->setScale(1.5);
            checkAnim_->setPositionInPixels(checkAnimPosFor(current));
            // It starts at the layer's present opacity, so it doesn't show at full strength before
            // the first tick.
            checkAnim_->setOpacity(static_cast<uint8_t>(std::clamp(opacity_, 0.0f, 1.0f) * 255.0f));
            // At z 1001, above the form and marks at 1000.
            addChild(checkAnim_.get(), 1001);
        }
    }
    for (const RefPtr<CCSprite>& s : imgSprites_) {
        // Same-z children keep their order of addition, so the form, pushed first, lies under the
        // marks.
        s->setOpacity(static_cast<uint8_t>(std::clamp(opacity_, 0.0f, 1.0f) * 255.0f));
        addChild(s.get(), 1000);
    }
}

void FadeController::silenceLevelSounds() {
    // Only sources not flagged to play in the menu are killed; null entries are skipped.
    for (ZetSoundSource* s : ZetSoundSource::currentSoundSources())
        if (s && !s->playInMennu()) s->killSoundSource();
    if (SoundDeathFader* fader = SoundDeathFader::instance()) fader->stopFading();
}

void FadeController::initBrushedImages(int bossIndex) {
    // The assessment takes over the screen: the level's sounds stop, the menus' go on.
    silenceLevelSounds();
    // Index 1 gives cave, 2 ruins, 3 sky, and any other index the forest title.
    const char* title = bossIndex == 1   ? "teksti_cave.png"
                        : bossIndex == 2 ? "teksti_ruins.png"
                        : bossIndex == 3 ? "teksti_sky.png"
                                         : "teksti_forest.png";
    // The brush is laid out for the same centre, so its strokes take no extra shift.
    initBrushedPicture("assessment_brush", title, ccp(512, 384), true);
}

void FadeController::initBrushedPicture(const std::string& brushRecordID, const std::string& picture,
                                        const CCPoint& centre, bool followsFade, const CCPoint& brushCentre) {
    // The picture's mask: one tile of the shared pool over the 1024 x 768 reference screen, painted
    // by the band of the particle templates; tile and band move with the picture.
    brushTexturesByFile_.clear();
    MapHijackLayer::createTextures(1, false);
    // Example: with the centre equal to brushCentre on a 1024 x 768 screen at zoom 1, the origin
    // is offsetCheckPos(0, 0) = (0, 0).
    const CCPoint origin = offsetCheckPos(ccp(centre.x - brushCentre.x, centre.y - brushCentre.y));
    // The tile sits 128 below the origin. A 1024-square tile then spans the 768-high reference
    // screen with 128 to spare above and below, and drawBrushedTitle maps the reference centre to
    // mask (0.5, 0.5).
    brushHijacker_ = MapHijackLayer::initWithOffset(cpv(origin.x, origin.y - 128), 0);
    brushHijacker_->setTextureToNdx(0);
    brushLayer_ = BrushLayer::initWithBrushesByFile({}, 0, false);
    brushLayer_->setParentMDL(this);
    LevelDataReader* templates = ZentLevelLoader::particlesData();
    const ConstructData* record = templates ? templates->constructForID(brushRecordID) : nullptr;
    if (record) {
        // The offset is set only around the fork's creation, so the record's positions are shifted
        // by the origin, and it is removed at once so later reads aren't shifted.
        LevelDataReader::setOffset(cpv(origin.x, origin.y));
        RefPtr<BrushFork> fork =
            BrushFork::initWithSettings(record->customData(), record->ID(), false, nullptr, nullptr, record->type());
        LevelDataReader::removeOffset();
        fork->setColor(ccColor4F{1, 0, 0, 1});
        fork->setBrushStarted(true);
        fork->setParentMDL(this);
        // When no path is found, the brush file gets no texture entry.
        if (std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(fork->brushFile(), "png", "../brushes")) {
            GLuint texture = 0;
            // The texture store is used when there is one; otherwise the framework's texture cache
            // supplies a GL name. A failed load still stores the 0 it started with.
            if (TextureStore* store = TextureStore::instance()) texture = store->loadFileToTexture(*path, false, true);
            else if (CCTexture2D* t = CCTextureCache::sharedTextureCache()->addImage(*path)) texture = t->name();
            brushTexturesByFile_[fork->brushFile()] = texture;
        }
        // The brush layer gets a single brush file with this one fork.
        brushLayer_->setBrushes({{fork->brushFile(), {fork}}}, false);
    } else {
        // Without the record the brush layer keeps no brushes, but the picture and its title node
        // are still set up.
        zlog::warn("fade layer: no \"{}\" record among the particle templates; \"{}\" is not painted", brushRecordID,
                   picture);
    }
    brushedTitle_ = CCSprite::spriteWithFile(picture);
    brushedCentre_ = centre;
    brushedFollowsFade_ = followsFade;
    // The picture is drawn over the form, which stands at z 1000 too and was added before.
    if (titleNode_) titleNode_->removeFromParentAndCleanup(true);
    titleNode_ = makeRef<BrushedTitleNode>();
    titleNode_->init();
    titleNode_->owner = this;
    addChild(titleNode_.get(), 1000);
}

void FadeController::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    (void)triggerer;
    (void)event;
    if (eventName == "FADE_OUT") {
        hideLoadingText(false);
        // An event-driven fade-out has no call, so no picture is chosen and the layer stays black
        // until a "FADE_IN".
        fadeOutSelData(nullptr);
    } else if (eventName == "FADE_IN") {
        fadeInFromBlack();
    } else if (eventName == "SHOW_VIGNETTE") {
        // A per-tick step that tickVignettes applies until the opacity leaves 0..1.
        dVignetteOpacity_ = Vignettes::kFadeStep;
    } else if (eventName == "HIDE_VIGNETTE") {
        dVignetteOpacity_ = -Vignettes::kFadeStep;
    }
}

void FadeController::fadeInFromBlack() {
    // The text is hidden and detached, so the fade-in doesn't carry it along.
    hideLoadingText(true);
    removeLoadingText();
    opacity_ = 1;
    fadingIn_ = true;
    fadeTimer_ = kFadeTime;
}

void FadeController::fadeBackIn() {
    // callbackCalled_ is reset as well, which lets fireCallback run the next fade-out's call.
    callback_ = nullptr;
    callbackCalled_ = false;
    waitingForLastFrame_ = false;
    lastFrameDrawn_ = false;
    // fadeInFromBlack doesn't touch fadingOut_, so it is cleared here before the fade-in starts.
    fadingOut_ = false;
    fadeInFromBlack();
}

void FadeController::hideLoadingText(bool hide) {
    loadingTextHidden_ = hide;
    // Unhiding only clears the flag; the text gets its opacity from the next fade tick.
    if (hide) setLoadingTextOpacity(0);
}

void FadeController::setLoadingTextOpacity(float o) {
    if (loadingText_) setNodeOpacity(loadingText_.get(), o);
}

void FadeController::showLoadingText() {
    // Added only while detached, since adding a node that already has a parent twice is refused by
    // the node tree.
    if (loadingText_ && !loadingText_->parent()) addChild(loadingText_.get(), 0);
}

void FadeController::removeLoadingText() {
    // No cleanup, so the text, still held by loadingText_, can be added again on the next
    // fade-out.
    if (loadingText_ && loadingText_->parent()) loadingText_->removeFromParentAndCleanup(false);
}

void FadeController::playMenuSound(const std::string& group) {
    if (MenuSoundSource* menu = MenuSoundSource::instance())
        if (ZetSoundSource* s = menu->soundSource()) s->playOnceFromGroup(group);
}

void FadeController::updateTapLabelScale() {
    // Pulses between 0.6 x 0.9 = 0.54 and 0.6 x 1.1 = 0.66, once every 2π / 7, about 0.9 seconds.
    if (tapLabel_) tapLabel_->setScale((1 + 0.1 * std::sin(7.0 * labelAnimTimer_)) * 0.6);
}

void FadeController::makeTapLabel() {
    tapLabel_ = makeText("Tap to Continue", "existence_54_b1.fnt", 54);
    if (!tapLabel_) return;
    tapLabel_->setAnchorPoint(ccp(0.5, 0.5));
    // Centred near the bottom of the iPad-sized layout, mapped to this screen.
    tapLabel_->setPositionInPixels(Defaults::screenPosFromIpadCoords(ccp(512, 50)));
    updateTapLabelScale();
    addChild(tapLabel_.get(), 0);
}

void FadeController::tick(float dt) {
    // Held: the call made below may end the scene that owns this layer.
    RefPtr<FadeController> keep(this);
    if (brushLayer_) {
        if (brushAnimWaitTimer_ >= 0) {
            brushAnimWaitTimer_ -= dt;
            // The sound plays once, on the tick the wait crosses below 0. A timer already at -1
            // never crosses, so it stays silent.
            if (brushAnimWaitTimer_ < 0) playMenuSound("MENU_TEXT");
        }
        // The band paints only after the wait, or at once when no wait was set.
        if (brushAnimWaitTimer_ < 0) brushLayer_->tick(dt);
    }
    if (tapLabel_) {
        labelAnimTimer_ += dt;
        updateTapLabelScale();
    }
    // Runs first, so a call marked by the last draw is made before anything else this tick.
    tickLastFrame();
    if (checkAnim_) {
        checkAnim_->tick(dt);
        if (animStarted_) {
            // animFinished_ turns true only after the animation ends and the end wait is used up.
            // With kEndWait 0.8 at 60 frames per second, that takes about 48 more ticks.
            animFinished_ = checkAnim_->isFinished();
            if (animFinished_ && endWaitTimer_ > 0) {
                animFinished_ = false;
                endWaitTimer_ -= dt;
            }
        } else {
            animFinished_ = false;
        }
    }
    tickVignettes();

    // The check wait counts down only while no fade runs. The check animation starts
    // kCheckAnimWait after the screen turns black.
    if (!tickFades(dt)) {
        if (checkAnimWaitTimer_ > 0) {
            checkAnimWaitTimer_ -= dt;
            if (checkAnimWaitTimer_ <= 0) {
                animStarted_ = true;
                playMenuSound("MENU_CHECK");
                if (checkAnim_) checkAnim_->start();
            }
        } else if (checkAnim_ && animFinished_ && !waitingForTap_ && !waitingForLastFrame_) {
            waitingForTap_ = true;
            makeTapLabel();
        }
    }

    // The pictures and the check follow the overlay's opacity each tick, so they fade in over
    // black and out again with a fade-in.
    const auto shown = static_cast<uint8_t>(std::clamp(opacity_, 0.0f, 1.0f) * 255.0f);
    for (const RefPtr<CCSprite>& s : imgSprites_) s->setOpacity(shown);
    if (checkAnim_) checkAnim_->setOpacity(shown);
}

void FadeController::tickLastFrame() {
    // lastFrameDrawn_ is set only by draw while waitingForLastFrame_ holds, so the call comes one
    // tick after a drawn black frame.
    if (!lastFrameDrawn_) return;
    fireCallback();
    waitingForLastFrame_ = false;
    lastFrameDrawn_ = false;
}

void FadeController::tickVignettes() {
    const float v = (vignettes_ ? vignettes_->currentOpacity() : 0) + dVignetteOpacity_;
    // Once a step would pass 0 or 1, it stops. For example, 0.98 plus a step of 0.05 gives 1.03,
    // so the step becomes 0 and the opacity is set to 1.
    if (v < 0 || v > 1) dVignetteOpacity_ = 0;
    if (vignettes_) vignettes_->setVignetteOpacity(std::clamp(v, 0.0f, 1.0f));
}

bool FadeController::tickFades(float dt) {
    if (fadingIn_) {
        // fadeTimer_ is the fade's length in seconds. With 0.21 and dt 1/60, each tick moves
        // 0.079, and 13 ticks reach past 1.
        opacity_ -= dt / fadeTimer_;
        // After fadeInFromBlack the flag is set, so the text stays at 0 instead of fading.
        if (!loadingTextHidden_) setLoadingTextOpacity(opacity_);
        if (opacity_ < 0) {
            fadingIn_ = false;
            opacity_ = 0;
            setLoadingTextOpacity(0);
            removeLoadingText();
        }
        return true;
    }
    if (fadingOut_) {
        opacity_ += dt / fadeTimer_;
        // The text follows the fade-out at any time; setNodeOpacity clamps values above 1.
        setLoadingTextOpacity(opacity_);
        if (opacity_ > 1) {
            fadingOut_ = false;
            opacity_ = 1;
            setLoadingTextOpacity(1);
            // With a check animation the last-frame wait is not set here; onTap sets it after the
            // assessment is tapped away.
            if (callback_ && !checkAnim_) waitingForLastFrame_ = true;
            // Subclasses react to full black here, on the same tick the fade ends.
            onFadedOut();
        }
        return true;
    }
    return false;
}

void FadeController::onTap() {
    // Taps before the tap label exists, or after one was already handled, do nothing.
    if (!waitingForTap_) return;
    if (tapLabel_) {
        tapLabel_->setVisible(false);
        tapLabel_->removeFromParentAndCleanup(true);
        tapLabel_ = nullptr;
    }
    waitingForTap_ = false;
    // The call follows the next drawn frame, through draw and tickLastFrame.
    waitingForLastFrame_ = true;
    if (loadingText_ && !loadingText_->parent()) {
        setLoadingTextOpacity(1);
        addChild(loadingText_.get(), 0);
    }
    // The layer still swallows touches, now at a lower priority than during the assessment.
    setTouchPriority(kAfterTapPriority);
}

bool FadeController::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    onTap();
    // Claiming every touch with one-by-one touches and swallowing on keeps all other handlers from
    // it.
    return true;
}

void FadeController::ccTouchesBegan(const CCTouchSet& touches, CCEvent* event) {
    (void)touches;
    (void)event;
    onTap();
}

void FadeController::fireCallback() {
    // A second call is ignored until fadeBackIn resets the flag.
    if (callbackCalled_ || !callback_) return;
    callbackCalled_ = true;
    // Moved out first: the call may replace the scene and release this layer's hold on anything.
    std::function<void()> call = std::move(callback_);
    // Cleared explicitly, since a moved-from std::function is left in an unspecified state.
    callback_ = nullptr;
    call();
}

void FadeController::draw() {
    // The mask is brought up to date before any child, including the title node, draws this frame.
    paintBrushedTitle();
    if (opacity_ > 0) {
        if (shaderProgram()) {
            const float zoom = GLHelper::deviceZoom();
            const float w = float(Defaults::screenWidth()) * zoom, h = float(Defaults::screenHeight()) * zoom;
            const float a = std::min(opacity_, 1.0f);
            // Triangle-strip order: bottom-left, bottom-right, top-left, top-right, covering the
            // whole screen in pixels.
            const ccVertex2F corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            const ccColor4F black{0, 0, 0, a};
            const ccColor4F colors[4] = {black, black, black, black};
            useShaderProgramWithBuiltins();
            GLHelper::drawColoredQuad(overlayBuffer_, corners, colors);
        }
    }
    // Set after the black quad is issued, so the frame that showed it counts as drawn.
    if (waitingForLastFrame_) lastFrameDrawn_ = true;
}

namespace {

// The mask coordinates pass through shifted by u_offset_vec, which drawBrushedTitle sets to (0,
// 0).
const char* const kTitleVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord2;
uniform mat4 CC_MVPMatrix;
uniform vec2 u_offset_vec;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
varying mediump vec2 v_texCoord2;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    v_texCoord2 = a_texCoord2 - u_offset_vec;
}
)";

// Picture times the mask's alpha times u_color. drawBrushedTitle gives u_color the same value a in
// all four parts, which suits the layer's one-minus-source-alpha blending.
const char* const kTitleFrag = R"(
precision mediump float;
varying lowp vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_texCoord2;
uniform lowp vec4 u_color;
uniform sampler2D CC_Texture0;
uniform sampler2D CC_Texture1;
void main() {
    gl_FragColor = u_color * texture2D(CC_Texture0, v_texCoord) * texture2D(CC_Texture1, v_texCoord2).a * v_fragmentColor.a;
}
)";

}  // namespace

void BrushedTitleNode::draw() {
    // Draws only while still a child of its owner, so a removed node draws nothing.
    if (owner && parent() == owner) owner->drawBrushedTitle();
}

void FadeController::paintBrushedTitle() {
    if (!brushHijacker_ || !brushLayer_) return;
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    // Without a program or a changed area, the band's frame is still cleaned up, but nothing is
    // drawn into the tile.
    if (!program || !brushLayer_->currentChangedBB()) {
        brushLayer_->cleanUpAfterDraw();
        return;
    }
    // The stamps' colour and alpha go into the tile as they are: red, with the brush's alpha.
    brushHijacker_->startHijacking();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    // The tile gets its own square projection for the stamps, and it is popped afterwards so the
    // screen's projection comes back.
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(MapHijackLayer::kTileSize), 0, float(MapHijackLayer::kTileSize),
                                                -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords);
    glEnable(GL_BLEND);
    // Stamps are blended as premultiplied colour onto what the tile already holds, so the mask
    // builds up over frames.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    brushLayer_->drawWithParent(this);
    brushLayer_->cleanUpAfterDraw();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    brushHijacker_->stopHijacking();
    GLHelper::afterSlimeLayerViewPort();
}

void FadeController::drawBrushedTitle() {
    if (!brushHijacker_ || !brushedTitle_ || !brushedTitle_->texture()) return;
    // The picture keeps its own colours: the picture times the mask's alpha.
    if (!titleProgram_) {
        titleProgram_ = makeRef<CCGLProgram>();
        if (!titleProgram_->buildWithAttributes(kTitleVert, kTitleFrag,
                                                kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color |
                                                    kCCVertexAttribFlag_TexCoords | kCCVertexAttribFlag_TexCoords2)) {
            zlog::error("fade layer: the brushed title's program does not build");
            return;
        }
        titleProgram_->updateUniforms();
    }
    CCGLProgram* program = titleProgram_.get();
    // The picture at its place on the screen, shown where the band has painted the mask's alpha.
    const CCSize size = brushedTitle_->textureRect().size;
    const CCPoint c = offsetCheckPos(brushedCentre_);
    const cpVect o = brushHijacker_->offset();
    const float x0 = c.x - size.width / 2, x1 = c.x + size.width / 2;
    const float y0 = c.y - size.height / 2, y1 = c.y + size.height / 2;
    CCTexture2D* tex = brushedTitle_->texture();
    const float tw = float(tex->pixelsWide()), th = float(tex->pixelsHigh());
    const CCRect r = brushedTitle_->textureRect();
    const float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
    // Bottom vertices take v1 and top ones v0, turning the texture's rows the right way up.
    const float v0 = r.origin.y / th, v1 = (r.origin.y + r.size.height) / th;
    // Mask coordinates are screen points minus the tile's offset over 1024. With offset (0, -128),
    // the point (512, 384) maps to (512 / 1024, 512 / 1024) = (0.5, 0.5).
    auto fade = [&](float x, float y) { return std::pair<float, float>{float((x - o.x) / 1024), float((y - o.y) / 1024)}; };
    const auto f00 = fade(x0, y0), f10 = fade(x1, y0), f01 = fade(x0, y1), f11 = fade(x1, y1);
    // Per vertex: position, colour, texture coordinates, mask coordinates.
    const float quad[4][10] = {
        {x0, y0, 1, 1, 1, 1, u0, v1, f00.first, f00.second},
        {x1, y0, 1, 1, 1, 1, u1, v1, f10.first, f10.second},
        {x0, y1, 1, 1, 1, 1, u0, v0, f01.first, f01.second},
        {x1, y1, 1, 1, 1, 1, u1, v0, f11.first, f11.second},
    };
    // Without followsFade, the picture stays at full strength through fades.
    const float a = brushedFollowsFade_ ? std::clamp(opacity_, 0.0f, 1.0f) : 1.0f;
    program->use();
    program->setUniformsForBuiltins();
    // The mask sampler reads texture unit 1, where the tile's texture is bound below.
    program->setUniformLocationWith1i(program->uniformLocationForName("CC_Texture1"), 1);
    program->setUniformLocationWith2f(program->uniformLocationForName("u_offset_vec"), 0, 0);
    program->setUniformLocationWith4f(program->uniformLocationForName("u_color"), a, a, a, a);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2DN(0, tex->name());
    ccGLBindTexture2DN(1, brushHijacker_->texture());
    // Unit 0 is made active again for the drawing that follows.
    ccGLActiveTexture(GL_TEXTURE0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords |
                            kCCVertexAttribFlag_TexCoords2);
    // With no vertex array object bound, the attribute pointers below refer to titleBuffer_'s
    // data.
    ccGLBindVAO(0);
    titleBuffer_.bindWithData(quad, sizeof(quad));
    // Ten floats per vertex: 2 for position, 4 for colour, 2 for the picture's coordinates and 2
    // for the mask's, at float offsets 0, 2, 6 and 8.
    const GLsizei stride = 10 * sizeof(float);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(8 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The array buffer is unbound so that later draws using client-side arrays don't read their
    // pointers as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
