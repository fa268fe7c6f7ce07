/*
 * Runs the dark-world opening: a layer that swallows touches while a black backdrop, a lock and a
 * skull grow from the dark-world icon to the screen's middle and shrink back, after which the
 * finish callback runs once. tick moves through three stages in order: an opening stage while
 * isOpening_ holds, the lock laps in updateLockSprites, and a closing stage that calls the
 * callback once animTimer_ is below zero. The map's menu widget is looked up on each use rather
 * than kept, and every use checks for its absence.
 */
#include "worldmap/DWOpeningLayer.h"

#include <algorithm>

#include "app/Defaults.h"
#include "audio/ZetSoundSource.h"
#include "platform/Log.h"
#include "ui/ZentMenuButon.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/WorldMapMenuWidget.h"

namespace {

// Played at the start of laps 0, 2 and 5 respectively.
constexpr const char* kSoundGroups[] = {"DWOA_MOVE_IN", "DWOA_LOCK_OPEN", "DWOA_MOVE_OUT"};

RefPtr<CCSprite> spriteOrEmpty(const std::string& file) {
    if (RefPtr<CCSprite> s = CCSprite::spriteWithFile(file)) return s;
    zlog::error("dark-world opening: picture {} missing", file);
    return CCSprite::node();
}

}  // namespace

RefPtr<DWOpeningLayer> DWOpeningLayer::initWithFinishCallback(OpeningFinishedCallback* callback, MapDrawingLayer* map) {
    RefPtr<DWOpeningLayer> l = makeRef<DWOpeningLayer>();
    l->CCLayer::init();
    l->callback_ = callback;
    l->parentMDL_ = map;
    if (map)
        if (WorldMapMenuWidget* menu = map->menuWidget()) menu->showMenu(false);
    l->soundSource_ = makeRef<ZetSoundSource>();
    for (const char* g : kSoundGroups) l->soundSource_->initGroupOfDataName(g);
    l->bg_ = spriteOrEmpty("dw_esittely_musta.png");
    l->lock_ = spriteOrEmpty("dw_esittely_lukko.png");
    l->skull_ = spriteOrEmpty("dw_esittely_kallo.png");
    // The three sprites start at scale 0 and opacity 0 and are moved and scaled together.
    l->lockSprites_ = {l->bg_, l->lock_, l->skull_};
    for (const RefPtr<CCSprite>& s : l->lockSprites_) {
        s->setScale(0);
        s->setOpacity(0);
        l->addChild(s.get());
    }
    // The layer is added under the map's parent, beside the map; with no map or no parent it is
    // added to no node here.
    if (map && map->parent()) map->parent()->addChild(l.get(), kZOrder);
    l->setTouchMode(kCCTouchesOneByOne);
    l->setTouchPriority(kTouchPriority);
    l->setSwallowsTouches(true);
    // Swallowing one-by-one touches at kTouchPriority keeps taps from reaching lower-priority
    // handlers while the opening runs.
    l->setIsTouchEnabled(true);
    return l;
}

DWOpeningLayer::~DWOpeningLayer() = default;

float DWOpeningLayer::animTimeForPhase(int lap) {
    static constexpr float kTimes[kLaps] = {0.5f, 0.9f, 0.3f, 0.3f, 0.9f, 0.5f};
    // Laps out of range give -1, so callers must stay inside the table.
    return lap >= 0 && lap < kLaps ? kTimes[lap] : -1.0f;
}

float DWOpeningLayer::totalTime() {
    float t = 0;
    // With the six listed times the sum is 0.5 + 0.9 + 0.3 + 0.3 + 0.9 + 0.5 = 3.4 s.
    for (int lap = 0; lap < kLaps; ++lap) t += animTimeForPhase(lap);
    return t;
}

CCPoint DWOpeningLayer::iconPosition() const {
    WorldMapMenuWidget* menu = parentMDL_ ? parentMDL_->menuWidget() : nullptr;
    if (!menu) return CCPoint(0, 0);
    CCNode* icon = menu->tmpDWLockIcon();
    // Falls back to the dark-world button set when there is no temporary lock icon; with neither,
    // the origin is used.
    if (!icon && menu->dwButtons()) icon = menu->dwButtons();
    if (!icon) return CCPoint(0, 0);
    CCNode* parent = icon->parent();
    // The icon's position in world space, which the sprites then take as their own position.
    return parent ? parent->convertToWorldSpace(icon->position()) : icon->position();
}

void DWOpeningLayer::play(const std::string& group) {
    soundsPlayed_.push_back(group);
    if (soundSource_) soundSource_->playOnceFromGroup(group);
}

void DWOpeningLayer::tick(float dt) {
    RefPtr<DWOpeningLayer> keep(this);  // the callback removes and releases the layer
    if (soundSource_) soundSource_->tick(dt);
    // The timer runs down in every stage.
    animTimer_ -= dt;
    if (isOpening_) {
        if (animTimer_ < 0) {
            isOpening_ = false;
            // kLeadInTime keeps running down during the laps, so the closing stage waits only for
            // whatever part of it the laps have not used.
            animTimer_ = kLeadInTime;
        }
        return;
    }
    if (!isClosing_) {
        updateLockSprites(dt);
        return;
    }
    if (animTimer_ < 0) {
        WorldMapMenuWidget* menu = parentMDL_ ? parentMDL_->menuWidget() : nullptr;
        if (menu) {
            menu->hideVignettes();
            if (ZentMenuButon* b = menu->darkWorldButton()) b->setHighlighted(true);
        }
        // The pointer is cleared before the call so later ticks cannot call the callback again.
        OpeningFinishedCallback* callback = callback_;
        callback_ = nullptr;
        if (callback) callback->onOpeningFinished();
    }
}

void DWOpeningLayer::updateLockSprites(float dt) {
    WorldMapMenuWidget* menu = parentMDL_ ? parentMDL_->menuWidget() : nullptr;
    // On the first frame of lap 0 the real button and icon are hidden while the animated lock
    // takes their place.
    if (lapPhase_ == 0 && lockAnimTimer_ == 0 && menu) {
        if (ZentMenuButon* b = menu->darkWorldButton()) b->setVisible(false);
        if (CCNode* icon = menu->tmpDWLockIcon()) icon->setVisible(false);
    }
    // A sound starts only on a lap's first frame, while lockAnimTimer_ is still 0.
    if (lockAnimTimer_ == 0) {
        if (lapPhase_ == 0) play(kSoundGroups[0]);
        else if (lapPhase_ == 2) play(kSoundGroups[1]);
        else if (lapPhase_ == 5) play(kSoundGroups[2]);
    }
    const float T = animTimeForPhase(lapPhase_);
    lockAnimTimer_ += dt;
    // Lap progress from 0 to 1: 0.45 s into lap 1 (0.9 s) gives u = 0.5.
    const float u = std::min(lockAnimTimer_ / T, 1.0f);
    const CCPoint I = iconPosition();
    // The middle of the iPad screen, (512, 384), converted to this device's coordinates.
    const CCPoint C = Defaults::screenPosFromIpadCoords(CCPoint(512, 384));
    CCPoint P = C;
    float k = 1;
    uint8_t lockOpacity = 0, skullOpacity = 255;
    // Lap 0 moves from the icon to the middle and grows, 1 holds the lock, 2 shrinks it, 3 grows
    // with the skull, 4 holds it, and 5 shrinks it back to the icon.
    switch (lapPhase_) {
        case 0:
            P = CCPoint(I.x + (C.x - I.x) * u, I.y + (C.y - I.y) * u);
            k = u;
            lockOpacity = 255;
            skullOpacity = 0;
            break;
        case 1:
            lockOpacity = 255;
            skullOpacity = 0;
            break;
        case 2:
            k = 1 - u;
            lockOpacity = 255;
            skullOpacity = 0;
            break;
        case 3: k = u; break;
        case 4: break;
        case 5:
            P = CCPoint(C.x - (C.x - I.x) * u, C.y - (C.y - I.y) * u);
            k = 1 - u;
            break;
        default: break;
    }
    bg_->setOpacity(255);
    lock_->setOpacity(lockOpacity);
    skull_->setOpacity(skullOpacity);
    for (const RefPtr<CCSprite>& s : lockSprites_) {
        s->setPosition(P);
        // The scale runs from kMinScale at k = 0 to 1 at k = 1.
        s->setScale(kMinScale + (1 - kMinScale) * k);
    }
    // A lap ends on the first frame past its time; the extra time is dropped, not carried into the
    // next lap.
    if (lockAnimTimer_ > T) {
        lockAnimTimer_ = 0;
        ++lapPhase_;
        if (lapPhase_ >= kLaps) {
            for (const RefPtr<CCSprite>& s : lockSprites_) s->setVisible(false);
            // From the next tick on, tick is in the closing stage.
            isClosing_ = true;
            if (menu)
                if (ZentMenuButon* b = menu->darkWorldButton()) b->setVisible(true);
        }
    }
}
