/*
 * Builds the pop-out lens of a level on the world map: the level picture, a frame, name and index
 * labels, and star or skull goal markers for the light and dark world. It also animates the lens
 * open and closed. initWithData reads the level order and saved stats, creates each element at
 * scale 0 at its open position, and sorts the elements into frame, light-world and dark-world
 * lists. show and hide run tagged move-and-scale actions between the button centre and each open
 * position plus lensShift_. tick cross-fades the two world lists by the map's dark-world alpha and
 * applies a lens fit deferred by showInstantly, while animateStar and shootStarsAt play the
 * goal-won effects.
 */
#include "worldmap/LevelImageButton.h"

#include <algorithm>
#include <cctype>

#include "app/CrossPlatformPaths.h"
#include "effects/BetterParticleSystem.h"
#include "framework/CCActionInterval.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCMenu.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "level/LevelOrder2.h"
#include "level/SpriteData.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "ui/StarSprite.h"
#include "ui/UncoveredArea.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace {

// Looks up the PNG in the given folder; a missing picture is logged and gives null, which
// addElement then skips.
RefPtr<CCSprite> imageSprite(const std::string& name, const char* folder) {
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(name, "png", folder);
    if (!path) {
        zlog::warn("level button: no picture \"{}\"", name);
        return nullptr;
    }
    return CCSprite::spriteWithFile(*path);
}

RefPtr<CCSprite> frameSprite(const std::string& name) {
    // Checked first so that a missing frame is logged and yields null instead of a sprite.
    if (!CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name)) {
        zlog::warn("level button: no frame \"{}\"", name);
        return nullptr;
    }
    return CCSprite::spriteWithSpriteFrameName(name);
}

std::string upper(std::string s) {
    // Goes through unsigned char because toupper is undefined for negative char values; each byte
    // is mapped on its own.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

}  // namespace

void LevelImageButton::addElement(std::vector<Element>* list, const RefPtr<CCNode>& node, CCRGBAProtocol* rgba, cpVect pos,
                                  float scale, int z) {
    // Null sprites from failed lookups are dropped here, so the element lists hold only real
    // nodes.
    if (!node) return;
    node->setPositionInPixels(CCPoint(pos.x, pos.y));
    // Scale 0 keeps the element hidden until show grows it to its open scale.
    node->setScale(0);
    if (targetLayer_) targetLayer_->addChild(node.get(), z);
    // openPos and openScale record where the element sits when the lens is open; show,
    // showInstantly, openLensBox and tick read them back.
    list->push_back(Element{node, rgba, pos, scale});
}

RefPtr<LevelImageButton> LevelImageButton::initWithData(const SpriteData& record, CCNode* targetLayer, bool dwMode) {
    RefPtr<LevelImageButton> b = makeRef<LevelImageButton>();
    b->init();
    b->targetLayer_ = targetLayer;
    b->dwMode_ = dwMode;
    LevelOrder2* order = LevelOrder2::instance();
    LevelData* node = nullptr;
    if (order)
        if (auto it = order->nodesByID.find(record.ID()); it != order->nodesByID.end()) node = it->second.get();
    // A missing node still builds a button, with empty level names and no goals won.
    if (!node) zlog::warn("level button \"{}\": no such node in the level order", record.ID());
    SavedStats* stats = SavedStats::instance();
    const std::string levelFile = node ? node->levelFile : std::string();
    const std::optional<std::string> dwFile = node ? node->dwLevelFile : std::nullopt;
    if (stats) {
        b->bronzeStarGot_ = stats->bronzeGoalMet(levelFile);
        b->silverStarGot_ = stats->silverGoalMet(levelFile);
        b->goldStarGot_ = stats->goldGoalMet(levelFile);
        if (dwFile) {
            b->bronzeSkullGot_ = stats->bronzeGoalMet(*dwFile);
            b->silverSkullGot_ = stats->silverGoalMet(*dwFile);
            b->goldSkullGot_ = stats->goldGoalMet(*dwFile);
        }
    }
    // Boss lenses show a crown in the bronze place and no silver or gold markers.
    b->bossLens_ = node && node->isBossFight;

    b->soundSource_ = makeRef<ZetSoundSource>();
    if (dwMode) {
        b->bronzeStarSound_ = "MAP_LB_BRONZE_GOT_DW";
        b->silverStarSound_ = "MAP_LB_SILVER_GOT_DW";
        b->goldStarSound_ = "MAP_LB_GOLD_GOT_DW";
        b->tingleSound_ = "MAP_LB_STAR_TINGLE_DW";
    } else {
        b->bronzeStarSound_ = b->bossLens_ ? "MAP_LB_CROWN_GOT" : "MAP_LB_BRONZE_GOT";
        b->silverStarSound_ = node && node->nextNodeOnSecret ? "MAP_LB_SECRET_GOT" : "MAP_LB_SILVER_GOT";
        b->goldStarSound_ = "MAP_LB_GOLD_GOT";
        b->tingleSound_ = "MAP_LB_STAR_TINGLE";
    }
    // Every group the button may play is loaded here once, including the open and close sounds.
    for (const std::string& g : {b->bronzeStarSound_, b->silverStarSound_, b->goldStarSound_, b->tingleSound_,
                                 std::string("MAP_LEVEL_BUTTON_OPEN"), std::string("MAP_LEVEL_BUTTON_CLOSE")})
        b->soundSource_->initGroupOfDataName(g);

    b->levelName_ = levelFile;
    b->dwLevelName_ = dwFile;
    // Needs levelName_ and dwLevelName_ set just above, because darkWorldOpenable reads them.
    b->hasDarkWorld_ = dwFile.has_value() && b->darkWorldOpenable();

    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    // The element textures are loaded as RGBA8888; the previous default is restored once the
    // elements are built, so later loads use it again.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    const cpVect p = record.pos();
    b->buttonPos_ = p;
    const bool boss = b->bossLens_;
    // Markers sit below the button: bronze on the left, silver in the centre and gold on the
    // right, while a boss's single crown takes the centre. For example, a button at (500, 400)
    // puts bronze at (465, 310), silver at (500, 300) and gold at (535, 310).
    b->bronzePos_ = boss ? cpv(p.x, p.y - 93) : cpv(p.x - 35, p.y - 90);
    b->silverPos_ = cpv(p.x, p.y - 100);
    b->goldPos_ = cpv(p.x + 35, p.y - 90);
    b->namePos_ = cpv(p.x, p.y + 76);
    b->indexPos_ = cpv(p.x, p.y + 100);
    const float starScale = boss ? 0.8f : 0.9f;

    b->lensBackground_ = imageSprite("lens_background", "../sprites");
    if (b->lensBackground_) b->lensBackground_->setColor(ccColor3B{0, 0, 0});
    b->imageOverlay_ = imageSprite("Kartta_nappula_layout", "../sprites");
    // z 89 puts the black lens background and the level pictures under the overlay (90), which
    // lies under the markers and labels (100).
    b->addElement(&b->frameSprites_, b->lensBackground_, b->lensBackground_.get(), p, 1, 89);

    auto label = [](const std::string& text, const char* font) -> std::pair<RefPtr<CCNode>, CCRGBAProtocol*> {
        RefPtr<CCLabelBMFont> l = CCLabelBMFont::labelWithString(text, font);
        return {l, l.get()};
    };
    const char* filledStar = boss ? "kruunu_linssiin_fill.png" : "linssi_tahti_umpi_02.png";
    const char* emptyStar = boss ? "kruunu_linssiin_outline.png" : "linssi_tahti_reunus_02.png";
    // Dark-world elements exist only when the dark level exists and can be opened; otherwise
    // dwSprites_ stays empty.
    if (b->hasDarkWorld_ && node) {
        b->dwLevelImage_ = imageSprite(node->dwLevelImageFile, "../sprites/level_icons");
        b->addElement(&b->dwSprites_, b->dwLevelImage_, b->dwLevelImage_.get(), p, 1, 89);
        // Boss lenses reuse the crown frames in the dark world.
        const char* filledSkull = boss ? filledStar : "dw_kallo_taysi_4.png";
        const char* emptySkull = boss ? emptyStar : "dw_kallo_tyhja_4.png";
        b->dwBronzeOutline_ = frameSprite(emptySkull);
        b->dwBronzeStar_ = frameSprite(filledSkull);
        b->addElement(&b->dwSprites_, b->dwBronzeOutline_, b->dwBronzeOutline_.get(), b->bronzePos_, starScale, 100);
        b->addElement(&b->dwSprites_, b->dwBronzeStar_, b->dwBronzeStar_.get(), b->bronzePos_, starScale, 100);
        if (!boss) {
            b->dwSilverOutline_ = frameSprite(emptySkull);
            b->dwSilverStar_ = frameSprite(filledSkull);
            b->dwGoldOutline_ = frameSprite(emptySkull);
            b->dwGoldStar_ = frameSprite(filledSkull);
            b->addElement(&b->dwSprites_, b->dwSilverOutline_, b->dwSilverOutline_.get(), b->silverPos_, starScale, 100);
            b->addElement(&b->dwSprites_, b->dwSilverStar_, b->dwSilverStar_.get(), b->silverPos_, starScale, 100);
            b->addElement(&b->dwSprites_, b->dwGoldOutline_, b->dwGoldOutline_.get(), b->goldPos_, starScale, 100);
            b->addElement(&b->dwSprites_, b->dwGoldStar_, b->dwGoldStar_.get(), b->goldPos_, starScale, 100);
        }
        auto [dwName, dwNameRgba] = label(node->dwLevelScreenName, "existence_14_b1.fnt");
        b->dwNameLabel_ = dwName;
        b->addElement(&b->dwSprites_, dwName, dwNameRgba, b->namePos_, 1, 100);
        auto [dwIndex, dwIndexRgba] = label(upper(node->levelNdxString), "existence_20_b1.fnt");
        b->dwIndexLabel_ = dwIndex;
        b->addElement(&b->dwSprites_, dwIndex, dwIndexRgba, b->indexPos_, 1, 100);
    }
    // A node without a level picture, or no node at all, falls back to "mock.png".
    const std::string picture = node && !node->levelImageFile.empty() ? node->levelImageFile : std::string("mock.png");
    b->levelImage_ = imageSprite(picture, "../sprites/level_icons");
    b->addElement(&b->lwSprites_, b->levelImage_, b->levelImage_.get(), p, 1, 89);
    b->addElement(&b->frameSprites_, b->imageOverlay_, b->imageOverlay_.get(), p, 1, 90);
    b->bronzeOutline_ = frameSprite(emptyStar);
    b->bronzeStar_ = frameSprite(filledStar);
    b->addElement(&b->lwSprites_, b->bronzeOutline_, b->bronzeOutline_.get(), b->bronzePos_, starScale, 100);
    b->addElement(&b->lwSprites_, b->bronzeStar_, b->bronzeStar_.get(), b->bronzePos_, starScale, 100);
    if (!boss) {
        b->silverOutline_ = frameSprite(emptyStar);
        b->silverStar_ = frameSprite(filledStar);
        b->goldOutline_ = frameSprite(emptyStar);
        b->goldStar_ = frameSprite(filledStar);
        b->addElement(&b->lwSprites_, b->silverOutline_, b->silverOutline_.get(), b->silverPos_, starScale, 100);
        b->addElement(&b->lwSprites_, b->silverStar_, b->silverStar_.get(), b->silverPos_, starScale, 100);
        b->addElement(&b->lwSprites_, b->goldOutline_, b->goldOutline_.get(), b->goldPos_, starScale, 100);
        b->addElement(&b->lwSprites_, b->goldStar_, b->goldStar_.get(), b->goldPos_, starScale, 100);
    }
    auto [name, nameRgba] = label(node ? node->levelScreenName : std::string(), "existence_14_b1.fnt");
    b->nameLabel_ = name;
    b->addElement(&b->lwSprites_, name, nameRgba, b->namePos_, 1, 100);
    auto [index, indexRgba] = label(upper(node ? node->levelNdxString : std::string()), "existence_20_b1.fnt");
    b->indexLabel_ = index;
    b->addElement(&b->lwSprites_, index, indexRgba, b->indexPos_, 1, 100);
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);

    // Filled stars stand over their outlines: a won goal shows the fill, otherwise the outline.
    auto gotOpacity = [](CCSprite* fill, CCSprite* outline, bool got) {
        if (fill) fill->setOpacity(got ? 255 : 0);
        if (outline) outline->setOpacity(got ? 0 : 255);
    };
    gotOpacity(b->bronzeStar_.get(), b->bronzeOutline_.get(), b->bronzeStarGot_);
    gotOpacity(b->silverStar_.get(), b->silverOutline_.get(), b->silverStarGot_);
    gotOpacity(b->goldStar_.get(), b->goldOutline_.get(), b->goldStarGot_);
    gotOpacity(b->dwBronzeStar_.get(), b->dwBronzeOutline_.get(), b->bronzeSkullGot_);
    gotOpacity(b->dwSilverStar_.get(), b->dwSilverOutline_.get(), b->silverSkullGot_);
    gotOpacity(b->dwGoldStar_.get(), b->dwGoldOutline_.get(), b->goldSkullGot_);
    // The lists of the world not shown start invisible at opacity 0, so tick can fade them in from
    // nothing.
    for (Element& e : b->lwSprites_) {
        if (dwMode && e.rgba) e.rgba->setOpacity(0);
        e.node->setVisible(!dwMode);
    }
    for (Element& e : b->dwSprites_) {
        if (!dwMode && e.rgba) e.rgba->setOpacity(0);
        e.node->setVisible(dwMode);
    }
    // Hides the fills of goals not yet won.
    b->updateFilledStars();
    return b;
}

std::vector<LevelImageButton::Element*> LevelImageButton::allElements() {
    std::vector<Element*> all;
    for (Element& e : frameSprites_) all.push_back(&e);
    for (Element& e : lwSprites_) all.push_back(&e);
    // Dark elements take part only when the dark world exists. The pointers stay valid while the
    // lists are not resized.
    if (hasDarkWorld_)
        for (Element& e : dwSprites_) all.push_back(&e);
    return all;
}

// This only hides: a fill is never made visible here. That is why animateStar sets the won flag
// before showing a fill, or the next tick would hide it again.
void LevelImageButton::updateFilledStars() {
    auto showIf = [](CCSprite* s, bool got) {
        if (s && !got) s->setVisible(false);
    };
    showIf(bronzeStar_.get(), bronzeStarGot_);
    showIf(silverStar_.get(), silverStarGot_);
    showIf(goldStar_.get(), goldStarGot_);
    showIf(dwBronzeStar_.get(), bronzeSkullGot_);
    showIf(dwSilverStar_.get(), silverSkullGot_);
    showIf(dwGoldStar_.get(), goldSkullGot_);
}

void LevelImageButton::show() {
    if (soundSource_) soundSource_->playOnceFromGroup("MAP_LEVEL_BUTTON_OPEN");
    animationTimer_ = kPopTime;
    open_ = true;
    // A fit pending from showInstantly is dropped because the fit is done right away.
    fitPending_ = false;
    fitLensInView();
    for (Element* e : allElements()) {
        // The tag lets a new show or hide cancel a pop still running, so two pops never pull one
        // node at once.
        e->node->stopActionByTag(kPopActionTag);
        // Each element starts from the button centre and flies to its open spot shifted by
        // lensShift_.
        e->node->setPositionInPixels(CCPoint(buttonPos_.x, buttonPos_.y));
        const cpVect to = cpvadd(e->openPos, lensShift_);
        RefPtr<CCMoveTo> move = CCMoveTo::actionWithDuration(kPopTime, CCPoint(to.x, to.y));
        RefPtr<CCScaleTo> scale = CCScaleTo::actionWithDuration(kPopTime, e->openScale);
        RefPtr<CCSpawn> both = CCSpawn::actionOneTwo(move.get(), scale.get());
        both->setTag(kPopActionTag);
        e->node->runAction(both.get());
    }
}

void LevelImageButton::hide(bool playSound) {
    if (playSound && soundSource_) soundSource_->playOnceFromGroup("MAP_LEVEL_BUTTON_CLOSE");
    animationTimer_ = kPopTime;
    open_ = false;
    for (Element* e : allElements()) {
        e->node->stopActionByTag(kPopActionTag);
        // Every element shrinks back into the button centre at scale 0.
        RefPtr<CCMoveTo> move = CCMoveTo::actionWithDuration(kPopTime, CCPoint(buttonPos_.x, buttonPos_.y));
        RefPtr<CCScaleTo> scale = CCScaleTo::actionWithDuration(kPopTime, 0);
        RefPtr<CCSpawn> both = CCSpawn::actionOneTwo(move.get(), scale.get());
        both->setTag(kPopActionTag);
        e->node->runAction(both.get());
    }
}

void LevelImageButton::showInstantly() {
    open_ = true;
    // Only the scales change here; tick sets the positions once the pending fit runs.
    for (Element* e : allElements()) e->node->setScale(e->openScale);
    // The map places its camera after its buttons: the lens is fitted to the view on the next tick.
    fitPending_ = true;
}

CCRect LevelImageButton::openLensBox() const {
    // The box starts as the button centre and grows to cover every element at its open position
    // and scale, taking its anchor into account. Example: 100×50 content at scale 0.9 with anchor
    // (0.5, 0.5), open at (200, 300), spans x 155–245 and y 277.5–322.5.
    double x0 = buttonPos_.x, y0 = buttonPos_.y, x1 = x0, y1 = y0;
    for (const std::vector<Element>* list : {&frameSprites_, &lwSprites_, &dwSprites_}) {
        // The dark list is skipped under the same rule as in allElements.
        if (list == &dwSprites_ && !hasDarkWorld_) continue;
        for (const Element& e : *list) {
            const CCSize size = e.node->contentSize();
            const CCPoint anchor = e.node->anchorPoint();
            const double w = size.width * e.openScale, h = size.height * e.openScale;
            const double left = e.openPos.x - anchor.x * w, bottom = e.openPos.y - anchor.y * h;
            x0 = std::min(x0, left), y0 = std::min(y0, bottom);
            x1 = std::max(x1, left + w), y1 = std::max(y1, bottom + h);
        }
    }
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

CCRect LevelImageButton::uncoveredView() const {
    DrawnMapControls* controls = parentMDL_ ? parentMDL_->controls() : nullptr;
    // Without map controls there is no view, and the empty rect makes fitLensInView drop any
    // shift.
    if (!controls) return CCRect();
    const CCRect window = UncoveredArea::window();
    double barTop = 0;
    if (WorldMapMenuWidget* bar = parentMDL_->menuWidget()) {
        // Where the bar stands when shown, also while it has slid out of the way of an animation.
        // Its menus span the window: their buttons are what they cover.
        auto cover = [&](CCNode* n) {
            if (n->isVisible()) barTop = std::max(barTop, UncoveredArea::sceneBox(n).maxY() + bar->currentBottomOffset());
        };
        // Menus are not measured as wholes; only the items of visible menus count toward the
        // highest covered edge.
        for (const RefPtr<CCNode>& n : bar->bottomSprites()) {
            if (!dynamic_cast<CCMenu*>(n.get())) cover(n.get());
            else if (n->isVisible())
                for (const RefPtr<CCNode>& item : n->children()) cover(item.get());
        }
    }
    const cpVect o = controls->offset();
    // The view is the window moved by the controls' offset, with the bar's height cut from the
    // bottom; its height is clamped at 0 when the bar covers it all.
    return CCRect(o.x + window.minX(), o.y + barTop, window.size.width, std::max(0.0, window.size.height - barTop));
}

void LevelImageButton::fitLensInView() {
    const CCRect view = uncoveredView();
    // An empty view, including the no-controls case, leaves the lens unshifted.
    if (view.size.width <= 0 || view.size.height <= 0) {
        lensShift_ = cpvzero;
        return;
    }
    // A little air between the lens and the bar or the window's edges.
    const CCRect inner(view.minX() + kLensMargin, view.minY() + kLensMargin, view.size.width - 2 * kLensMargin,
                       view.size.height - 2 * kLensMargin);
    // lensShift_ is the shift that UncoveredArea::insideShift gives for the open lens box against
    // the inner rectangle; show, tick, tapHitsAt and shootStarsAt all add it.
    const CCPoint shift = UncoveredArea::insideShift(openLensBox(), inner);
    lensShift_ = cpv(shift.x, shift.y);
}

void LevelImageButton::finishAnimations() {
    // The timer is set past zero and tick(0) runs once, so opacities and any pending fit are
    // applied before every element is stopped and shrunk to 0.
    animationTimer_ = -1;
    tick(0);
    open_ = false;
    for (Element* e : allElements()) instaHide(e->node.get());
}

void LevelImageButton::instaHide(CCNode* node) {
    if (!node) return;
    node->stopAllActions();
    node->setScale(0);
}

void LevelImageButton::animateStar(int color, float delay) {
    // The tingle plays once per button, on the first star it animates.
    if (!tingleFired_) {
        tingleFired_ = true;
        if (soundSource_) soundSource_->playOnceFromGroup(tingleSound_);
    }
    // The set of markers that animates follows the map's current world, not the mode the button
    // was built in.
    const bool dw = parentMDL_ && parentMDL_->inDW();
    CCSprite *star = nullptr, *outline = nullptr;
    std::function<void()> burst;
    // The burst callbacks hold a weak reference, so they do nothing if the button is freed before
    // the fade ends.
    WeakRef<LevelImageButton> self(this);
    float scale = 0.9f;
    switch (color) {
        case 0:
            star = dw ? dwBronzeStar_.get() : bronzeStar_.get();
            outline = dw ? dwBronzeOutline_.get() : bronzeOutline_.get();
            scale = bossLens_ ? 0.8f : 0.9f;
            burst = [self, dw] {
                if (LevelImageButton* b = self.get()) dw ? b->shootBronzeParticlesDW() : b->shootBronzeParticles();
            };
            // Marking the goal as won keeps updateFilledStars from hiding the fill again.
            if (dw) bronzeSkullGot_ = true;
            else bronzeStarGot_ = true;
            break;
        case 1:
        case 2:
            // Boss lenses have only the bronze crown, so silver and gold do nothing after the
            // tingle.
            if (bossLens_) return;
            star = color == 1 ? (dw ? dwSilverStar_.get() : silverStar_.get()) : (dw ? dwGoldStar_.get() : goldStar_.get());
            outline = color == 1 ? (dw ? dwSilverOutline_.get() : silverOutline_.get())
                                 : (dw ? dwGoldOutline_.get() : goldOutline_.get());
            burst = [self, dw, color] {
                LevelImageButton* b = self.get();
                if (!b) return;
                if (color == 1) dw ? b->shootSilverParticlesDW() : b->shootSilverParticles();
                else dw ? b->shootGoldParticlesDW() : b->shootGoldParticles();
            };
            if (color == 1) (dw ? silverSkullGot_ : silverStarGot_) = true;
            else (dw ? goldSkullGot_ : goldStarGot_) = true;
            break;
        // Other colours return after the tingle, with nothing else changed.
        default: return;
    }
    if (outline) {
        outline->setOpacity(255);
        outline->setScale(scale);
    }
    if (star) {
        star->setOpacity(255);
        star->setScale(scale);
        star->setVisible(true);
    }
    if (star && outline) StarSprite::fadeIn(delay, 0.45f, burst, outline, star, dw, false, scale, color, false);
    animationTimer_ = 999;
}

bool LevelImageButton::tapHitsAt(cpVect p, bool open) const {
    // An open lens is hit around its shifted centre within kOpenTapRadius; a closed button is hit
    // around its own centre within kClosedTapRadius.
    if (open) return cpvdist(p, cpvadd(buttonPos_, lensShift_)) < kOpenTapRadius;
    return cpvdist(p, buttonPos_) < kClosedTapRadius;
}

bool LevelImageButton::darkWorldOpenable() const {
    if (!dwLevelName_) return false;
    SavedStats* stats = SavedStats::instance();
    if (!stats) return false;
    // The final boss fight opens its dark level through its own unlock flag; every other level
    // needs at least 3 stars.
    if (levelName_ == LevelOrder2::finalBossFight()) return stats->finalfinalBossUnlocked();
    return stats->nStarsCollectedOfLevel(levelName_) > 2;
}

void LevelImageButton::tick(float dt) {
    // The fit deferred by showInstantly runs here; an open lens also has its elements moved to the
    // shifted open spots.
    if (fitPending_) {
        fitPending_ = false;
        fitLensInView();
        if (open_)
            for (Element* e : allElements()) {
                const cpVect at = cpvadd(e->openPos, lensShift_);
                e->node->setPositionInPixels(CCPoint(at.x, at.y));
            }
    }
    animationTimer_ -= dt;
    if (soundSource_) soundSource_->tick(dt);
    const float a = parentMDL_ ? parentMDL_->dwAlpha() : 1.0f;
    // Cross-fade: alpha 1 shows only the light-world elements and 0 only the dark-world ones; for
    // example, 0.5 gives 127 to each list.
    const int lw = int(a * 255), dw = int((1 - a) * 255);
    for (Element& e : lwSprites_) {
        if (e.rgba) e.rgba->setOpacity(uint8_t(lw));
        // Elements at opacity 0 are also made invisible so they are not drawn.
        e.node->setVisible(lw > 0);
    }
    for (Element& e : dwSprites_) {
        if (e.rgba) e.rgba->setOpacity(uint8_t(dw));
        e.node->setVisible(dw > 0);
    }
    updateFilledStars();
}

void LevelImageButton::shootStarsAt(cpVect p, int starColor) {
    // Colours 0, 1 and 2 pick the bronze, silver or gold sound group chosen in initWithData; any
    // other colour does nothing.
    const std::string* group = starColor == 0 ? &bronzeStarSound_ : starColor == 1 ? &silverStarSound_
                                                                  : starColor == 2 ? &goldStarSound_ : nullptr;
    if (!group) return;
    // The sound plays even if the particle file fails to load.
    if (soundSource_) soundSource_->playOnceFromGroup(*group);
    RefPtr<BetterParticleSystem> burst = BetterParticleSystem::particleWithBufferedFile("star_explosion.plist");
    if (!burst) return;
    burst->setStencilMode(2);
    burst->setPositionType(kCCPositionTypeRelative);
    burst->setSourcePosition(ccp(0, 0));
    // Shifted like the lens, so the burst lands where the open lens shows its marker.
    const cpVect at = cpvadd(p, lensShift_);
    burst->setPositionInPixels(CCPoint(at.x, at.y));
    burst->setAutoRemoveOnFinish(true);
    // z 99 puts the burst above the pictures and overlay but just below the markers and labels.
    if (targetLayer_) targetLayer_->addChild(burst.get(), 99);
}
