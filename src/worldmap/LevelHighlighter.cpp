/*
 * Decides which map records get a blinking highlight, builds each highlight's sprite and optional
 * blink sound, and animates both on every tick. initWithData ties the highlight to the lock button
 * of its area and to the map's sound list. tick then drives opacity and gain from a blink timer
 * and a hide timer, while the positional sound system calls distanceFromSource and setRelativeGain
 * to set the loudness. The map's dark-world alpha and the hide timer scale both opacity and gain.
 */
#include "worldmap/LevelHighlighter.h"

#include <algorithm>
#include <cmath>

#include "audio/PositionSensitiveSoundSystem.h"
#include "framework/CCSpriteFrameCache.h"
#include "level/LevelOrder2.h"
#include "level/SpriteData.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapSoundSource.h"
#include "worldmap/MapVisibilityState.h"

bool LevelHighlighter::highlightEnabled(const SpriteData& record, MapDrawingLayer* map) {
    LevelOrder2* order = LevelOrder2::instance();
    const MapVisibilityState* vis = map ? map->initialVisibility() : nullptr;
    // Without the level order, the map's initial visibility or a parent name, nothing can be
    // checked, so there is no highlight.
    if (!order || !vis || !record.parentName()) return false;
    const std::string& parent = *record.parentName();
    if (auto lock = order->locksByID.find(parent); lock != order->locksByID.end()) {
        if (!vis->lockVisible(parent) && !vis->lockDrawn(parent)) return false;
        // A lock counts only while the button of its area exists and can be opened now.
        LockButton* button = map->lockButtonForArea(lock->second->areaKey);
        return button && button->isOpenable();
    }
    if (auto node = order->nodesByID.find(parent); node != order->nodesByID.end()) {
        if (!vis->nodeVisible(parent) && !vis->nodeDrawn(parent)) return false;
        SavedStats* stats = SavedStats::instance();
        // With no saved stats the level counts as unfinished, so the node is highlighted.
        return !(stats && stats->levelFinished(node->second->levelFile));
    }
    return false;
}

RefPtr<LevelHighlighter> LevelHighlighter::initWithData(const SpriteData& record, CCNode* batchNode, MapDrawingLayer* map,
                                                        bool soundsEnabled) {
    RefPtr<LevelHighlighter> h = makeRef<LevelHighlighter>();
    h->parentMDL_ = map;
    LevelOrder2* order = LevelOrder2::instance();
    if (order && record.parentName() && map) {
        if (auto lock = order->locksByID.find(*record.parentName()); lock != order->locksByID.end())
            if (LockButton* button = map->lockButtonForArea(lock->second->areaKey)) button->setHighlighter(h.get());
    }
    // A record without a sprite name looks up an empty name; when no frame is found the highlight
    // is still built, only without a sprite.
    const std::string frame = record.spriteName().value_or("");
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame))
        h->sprite_ = CCSprite::spriteWithSpriteFrameName(frame);
    else
        zlog::warn("map highlight \"{}\": no frame \"{}\"", record.ID(), frame);
    if (h->sprite_) {
        h->sprite_->setPositionInPixels(CCPoint(record.pos().x, record.pos().y));
        h->sprite_->setScaleX(record.scaleVect().x);
        h->sprite_->setScaleY(record.scaleVect().y);
        // The record stores its rotation as a direction vector; atan2 turns it into degrees,
        // negated for the sprite's rotation sense. For example, (0, 1) gives -90.
        h->sprite_->setRotation(-std::atan2(record.rot().y, record.rot().x) * 180.0 / M_PI);
        // Starts invisible; the first tick sets the blink opacity.
        h->sprite_->setOpacity(0);
        if (batchNode) batchNode->addChild(h->sprite_.get());
    }
    if (map)
        if (MapSoundSource* sounds = map->mapSounds()) sounds->addHighlight(h.get());
    if (soundsEnabled) {
        h->soundSource_ = makeRef<ZetSoundSource>();
        h->soundSource_->initGroupOfDataName(kBlinkGroup);
        if (PositionSensitiveSoundSystem* system = PositionSensitiveSoundSystem::instance()) {
            system->registerSoundSource(h.get());
            // Remembered so the destructor unregisters only a source that was actually registered.
            h->registered_ = true;
        }
    }
    return h;
}

LevelHighlighter::~LevelHighlighter() {
    if (registered_)
        if (PositionSensitiveSoundSystem* system = PositionSensitiveSoundSystem::instance()) system->unregisterSoundSource(this);
}

void LevelHighlighter::setSoundSourceLocations(const std::vector<SpriteData*>& records) {
    soundLocations_.clear();
    for (const SpriteData* r : records)
        if (r) soundLocations_.push_back(r->pos());
}

void LevelHighlighter::tick(float dt, bool hidden) {
    if (soundSource_) soundSource_->tick(dt);
    // The hide timer climbs while hidden and falls otherwise, held in [0, kHideTime]. It starts
    // full, so a new highlight fades in over 0.4 s.
    hiddenTimer_ = std::clamp(hiddenTimer_ + (hidden ? dt : -dt), 0.0f, kHideTime);
    const float mapAlpha = parentMDL_ ? parentMDL_->dwAlpha() : 1.0f;
    // Example: half hidden (0.2 s) in the light world (alpha 1) gives c = 0.5.
    const float c = mapAlpha * (1 - hiddenTimer_ / kHideTime);
    if (soundSource_) soundSource_->setRelativeGain(gain_ * c, kBlinkGroup);
    // The sound fires on the first tick of each rising phase, while the timer still holds its full
    // value.
    if (blinkTimer_ >= kBlinkTime && !blinkDown_ && soundSource_) soundSource_->playOnceFromGroup(kBlinkGroup);
    blinkTimer_ -= dt;
    float opacity;
    if (blinkTimer_ >= 0) {
        // Rising phases run k from 0 to 1 and falling ones from 1 to 0, so opacity moves between
        // 51·c and 127·c. For example, 0.55 s left while rising gives k = 0.5 and 89·c.
        const float k = blinkDown_ ? blinkTimer_ / kBlinkTime : 1 - blinkTimer_ / kBlinkTime;
        opacity = c * (51 + 76 * k);
    } else {
        // When the timer runs out, the phase's end value is held for that tick, then the direction
        // flips and the timer restarts.
        opacity = c * (blinkDown_ ? 51 : 127);
        blinkDown_ = !blinkDown_;
        blinkTimer_ = kBlinkTime;
    }
    if (sprite_) sprite_->setOpacity(uint8_t(std::clamp(opacity, 0.0f, 255.0f)));
}

void LevelHighlighter::removeFromParent() {
    if (sprite_ && sprite_->parent()) sprite_->removeFromParentAndCleanup(true);
}

float LevelHighlighter::distanceFromSource(cpVect point) {
    // -1 means there is no place to measure from.
    if (soundLocations_.empty()) return -1;
    float best = -1;
    for (cpVect p : soundLocations_) {
        const float d = float(cpvdist(p, point));
        if (best < 0 || d < best) best = d;
    }
    return best;
}

void LevelHighlighter::setRelativeGain(float g) {
    // Maps the system's gain into a range starting at 0.3: g = 0 gives 0.3 and g = 1 gives 1, so
    // distance alone does not silence the blink. The 0.001 floor keeps the value pushed while
    // hidden above zero.
    gain_ = 0.3f + 0.7f * g;
    if (soundSource_) soundSource_->setRelativeGain(std::max(gain_ * (1 - hiddenTimer_ / kHideTime), 0.001f), kBlinkGroup);
}
