/*
 * Carries out the three lock kinds declared beside it. LockButton is filled in stages:
 * initWithData reads the lock record's custom keys, addSpriteTile gathers drawing tiles, and
 * activate turns them into sprites once. A tap that hits is answered either by animateLockedTap or
 * by animateAway, and tick then plays whichever animation runs, the locked pulse first. LockAnswer
 * builds its label, backing and holder on the first show and afterwards only fades and detaches
 * them. LockedDWButton shares the pulse curve of lockPulseScale with LockButton.
 */
#include "worldmap/LockButton.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/CCSpriteFrameCache.h"
#include "level/LevelOrder2.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "worldmap/FadingSpriteBatchNode.h"
#include "worldmap/LevelHighlighter.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapSoundSource.h"

namespace {
// True only when the record's custom value passes LevelValues::exactFlag.
bool flag(const SpriteData& r, const char* key) { return LevelValues::exactFlag(r.custom(key)); }
}  // namespace

float lockPulseScale(float t) {
    // The timer counts down from 0.2, so d goes 0, 1, 0. At t = 0.15, d = 0.5 and the scale is
    // 1.15; at t = 0.1 the scale is 1.3; at t = 0.05 it is back to 1.15.
    const float d = t > 0.1f ? 1 - (t - 0.1f) / 0.1f : t / 0.1f;
    return 1 + 0.3f * d;
}

std::string starsNeededText(int required, int collected) {
    return fmt::format("{} STARS NEEDED, YOU HAVE {}", required, collected);
}

// ---- the answer of a closed lock ---------------------------------------------------------------------

void LockAnswer::show(CCNode* parent, const std::string& text, const CCPoint& atInPixels) {
    // Without a parent nothing is built or shown.
    if (!parent) return;
    // The label, backing and holder are made only once. If the font is missing, the function
    // returns before the backing and holder exist, so label_ stays null and the next show tries
    // again.
    if (!label_) {
        label_ = CCLabelBMFont::labelWithString(text, kFont);
        if (!label_) {
            zlog::warn("lock answer: font {} missing", kFont);
            return;
        }
        label_->setAnchorPoint(ccp(0.5, 0.5));
        backing_ = CCLayerColor::layerWithColor(ccColor4B{10, 10, 10, kBackingOpacity});
        holder_ = UncoveredNode::initAt(CCPointZero);
        holder_->addChild(backing_.get());
        holder_->addChild(label_.get());
    } else {
        label_->setString(text);
    }
    // The backing around the text, both centred on the holder.
    const CCSize size = label_->contentSize();
    // A 100 by 24 text gets a 116 by 40 backing at (-58, -20), centred on the holder like the
    // label.
    backing_->setContentSize(CCSize(size.width + 2 * kPadding, size.height + 2 * kPadding));
    backing_->setPosition(ccp(-size.width / 2 - kPadding, -size.height / 2 - kPadding));
    // The holder is only moved when the parent changes. It is detached without cleanup so it can
    // be added again.
    if (holder_->parent() != parent) {
        if (holder_->parent()) holder_->removeFromParentAndCleanup(false);
        parent->addChild(holder_.get(), kZ);
    }
    moveTo(atInPixels);
    setOpacity(1);
    label_->setVisible(true);
    // With these constants the timer starts at 3 s. Opacity stays full until the last 0.5 s.
    timer_ = kShowTime + kFadeTime;
}

void LockAnswer::moveTo(const CCPoint& atInPixels) {
    if (!holder_) return;
    holder_->setPositionInPixels(atInPixels);
    holder_->setHome(holder_->position());
}

CCRect LockAnswer::drawnBox() const {
    if (!isShowing()) return CCRect();
    // The holder is placed first so the box matches where it is drawn now.
    holder_->place();
    return UncoveredArea::sceneBox(holder_.get());
}

void LockAnswer::setOpacity(float k) {
    // The backing tops out at kBackingOpacity, not 255.
    label_->setOpacity(uint8_t(k * 255));
    backing_->setOpacity(uint8_t(k * kBackingOpacity));
}

void LockAnswer::tick(float dt) {
    if (!label_ || timer_ <= 0) return;
    timer_ -= dt;
    // The label and holder are kept when the timer runs out, so a later show reuses them.
    if (timer_ <= 0) {
        remove();
        return;
    }
    // With 0.25 s left, both the text and the backing are at half their full opacity.
    setOpacity(std::clamp(timer_ / kFadeTime, 0.0f, 1.0f));
}

void LockAnswer::remove() {
    timer_ = 0;
    if (holder_ && holder_->parent()) holder_->removeFromParentAndCleanup(false);
}

RefPtr<LockButton> LockButton::initWithData(const SpriteData& record, CCNode* batchNode, MapDrawingLayer* map) {
    RefPtr<LockButton> l = makeRef<LockButton>();
    l->lockData_ = RefPtr<SpriteData>(const_cast<SpriteData*>(&record));
    l->batchNode_ = batchNode;
    l->mdl_ = map;
    // A missing text key becomes an empty string.
    l->cameraPathName_ = LevelValues::text(record.custom("cameraPath")).value_or("");
    l->areaKey_ = LevelValues::text(record.custom("worldKey")).value_or("");
    l->isFinalBoss_ = flag(record, "isFinalBoss");
    return l;
}

void LockButton::addSpriteTile(const SpriteData* tile) {
    if (tile) spriteDatas_.push_back(RefPtr<SpriteData>(const_cast<SpriteData*>(tile)));
}

void LockButton::activate() {
    if (isActivated_) return;
    isActivated_ = true;
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const RefPtr<SpriteData>& tile : spriteDatas_) {
        const std::string name = tile->spriteName().value_or("");
        // Tiles whose frame is not in the cache are skipped with a warning and get no sprite.
        if (!frames->spriteFrameByName(name)) {
            zlog::warn("lock \"{}\": no frame \"{}\"", areaKey_, name);
            continue;
        }
        RefPtr<CCSprite> s = CCSprite::spriteWithSpriteFrameName(name);
        s->setPositionInPixels(CCPoint(tile->pos().x, tile->pos().y));
        if (batchNode_) batchNode_->addChild(s.get());
        // Tiles not flagged inWhiteLayer are tinted near-black.
        if (!flag(*tile, "inWhiteLayer")) s->setColor(ccColor3B{25, 25, 25});
        // Each sprite joins either the grow list or the shrink list, and also the locked list when
        // flagged. tick scales the grow and shrink lists alike.
        if (flag(*tile, "showLockedAnimation")) lockedSprites_.push_back(s);
        if (flag(*tile, "growWhileAnimating")) animatedSpritesGrow_.push_back(s);
        else animatedSpritesShrink_.push_back(s);
    }
    buttonPos_ = lockData_ ? lockData_->pos() : cpvzero;
}

bool LockButton::isOpenable() const {
    LevelOrder2* order = LevelOrder2::instance();
    SavedStats* stats = SavedStats::instance();
    if (!stats) return false;
    // The final boss lock opens once every boss fight in the order except the final one is
    // finished. Without a level order it opens at once.
    if (isFinalBoss_) {
        if (!order) return true;
        for (const std::string& boss : order->bossFights)
            if (boss != LevelOrder2::finalBossFight() && !stats->bossFinished(boss)) return false;
        return true;
    }
    // With no lock record for the area, zero stars are required, so the lock counts as openable.
    return stats->nStarsCollected() >= starsRequired();
}

int LockButton::starsRequired() const {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return 0;
    auto it = order->locksByArea.find(areaKey_);
    // An unknown area or a null entry asks for 0 stars.
    return it != order->locksByArea.end() && it->second ? it->second->nStarsRequired : 0;
}

std::string LockButton::neededText() const {
    if (isFinalBoss_) return "BEAT THE OTHER BOSSES FIRST";
    SavedStats* stats = SavedStats::instance();
    return starsNeededText(starsRequired(), stats ? stats->nStarsCollected() : 0);
}

bool LockButton::tapHitsAt(cpVect p) const {
    // Once the lock has been opened, it ignores taps.
    if (isClicked_) return false;
    const cpVect at = isActivated_ ? buttonPos_ : (lockData_ ? lockData_->pos() : cpvzero);
    // The distance check includes the edge, so exactly 80 points still hits.
    return cpvdist(p, at) <= kTapRadius;
}

void LockButton::animateLockedTap() {
    // The sound plays on every locked tap, but a pulse already running is not restarted.
    if (mdl_)
        if (MapSoundSource* sounds = mdl_->mapSounds()) sounds->onLockedTap();
    if (isAnimatingLocked_) return;
    isAnimatingLocked_ = true;
    lockedAnimTimer_ = kPulseTime;
}

void LockButton::animateAway() {
    if (mdl_)
        if (MapSoundSource* sounds = mdl_->mapSounds()) sounds->onLockOpen();
    isClicked_ = true;
    isAnimating_ = true;
    animTimer_ = kAwayTime;
}

void LockButton::tick(float dt) {
    // While the locked pulse runs, the away animation waits.
    if (isAnimatingLocked_) {
        lockedAnimTimer_ -= dt;
        if (lockedAnimTimer_ >= 0) {
            const float s = lockPulseScale(lockedAnimTimer_);
            for (const RefPtr<CCSprite>& sp : lockedSprites_) sp->setScale(s);
        } else {
            isAnimatingLocked_ = false;
            for (const RefPtr<CCSprite>& sp : lockedSprites_) sp->setScale(1);
        }
        return;
    }
    if (!isAnimating_) return;
    animTimer_ -= dt;
    // The scale runs from 1 at 0.5 s down to 0. At 0.25 s left, the scale is 0.5 and the opacity
    // 127.
    const float k = std::max(0.0f, 2 * animTimer_);
    // The highlighter's sprite, when present, shrinks along with the lock sprites.
    if (highlighter_ && highlighter_->sprite()) highlighter_->sprite()->setScale(k);
    for (auto* list : {&animatedSpritesShrink_, &animatedSpritesGrow_})
        for (const RefPtr<CCSprite>& sp : *list) {
            sp->setScale(k);
            sp->setOpacity(uint8_t(std::clamp(k * 255.0f, 0.0f, 255.0f)));
        }
    // Finished sprites are detached but stay in their lists until cleanup.
    if (animTimer_ < 0) {
        for (auto* list : {&animatedSpritesShrink_, &animatedSpritesGrow_})
            for (const RefPtr<CCSprite>& sp : *list)
                if (sp->parent()) sp->removeFromParentAndCleanup(true);
        isAnimating_ = false;
    }
}

void LockButton::cleanup() {
    // A sprite listed twice is only detached once, because the parent check skips it the second
    // time.
    for (auto* list : {&animatedSpritesShrink_, &animatedSpritesGrow_, &lockedSprites_}) {
        for (const RefPtr<CCSprite>& sp : *list)
            if (sp->parent()) sp->removeFromParentAndCleanup(true);
        list->clear();
    }
}

// ---- dark-world lock -------------------------------------------------------------------------------------

RefPtr<LockedDWButton> LockedDWButton::initWithLock(FSpriteTile* lockSprite, FSpriteTile* levelSprite, cpVect center,
                                                    MapDrawingLayer* parent) {
    RefPtr<LockedDWButton> b = makeRef<LockedDWButton>();
    b->lockSprite_ = RefPtr<FSpriteTile>(lockSprite);
    b->levelSprite_ = RefPtr<FSpriteTile>(levelSprite);
    b->center_ = center;
    b->parentMDL_ = parent;
    return b;
}

void LockedDWButton::onTap() {
    if (parentMDL_)
        if (MapSoundSource* sounds = parentMDL_->mapSounds())
            if (ZetSoundSource* source = sounds->soundSource()) source->playOnceFromGroup("MAP_LOCKED_LOCK_TAP");
    // Each tap restarts the pulse, even in the middle of one.
    animTimer_ = LockButton::kPulseTime;
    pulseDone_ = false;
}

void LockedDWButton::tick(float dt) {
    if (pulseDone_) return;
    animTimer_ -= dt;
    // A fresh button, with its timer at 0, drops below zero on its first tick. It is then set to
    // scale 1 and marked done, so later ticks do nothing until the next tap.
    const float s = animTimer_ >= 0 ? lockPulseScale(animTimer_) : 1.0f;
    if (lockSprite_) lockSprite_->scale(s);
    if (levelSprite_) levelSprite_->scale(s);
    if (animTimer_ < 0) pulseDone_ = true;
}
