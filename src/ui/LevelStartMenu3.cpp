/*
 * Shows the level-start overlay: a dim shade and the tip split into lines, while it locks the
 * controls, fades the scene in and pauses the game. After a start delay it pans the camera from
 * the end of the level nearer the creature to the far end, easing the camera's top speed up and
 * down each tick. The first touch ends the intro, sends the camera back to the creature, and
 * unlocks, unpauses and starts the game. It joins the game world as a tickable and as a touch
 * listener, and removes itself when the world removes it.
 */
#include "ui/LevelStartMenu3.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCSprite.h"
#include "input/GestureControllerBase.h"
#include "platform/Log.h"
#include "scene/PanCamera.h"

namespace {

CCPoint phonePoint(float x, float y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }

// Splits at each ';' into one line per part: "a;b" gives two lines, and a trailing ';' gives an
// empty last part.
std::vector<std::string> splitTip(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(';', from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return parts;
}

CCPoint creaturePos() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent) return CCPoint(0, 0);
    const cpVect p = zent->pos();
    return CCPoint(p.x, p.y);
}

}  // namespace

RefPtr<LevelStartMenu3> LevelStartMenu3::initWithLevelName(const std::string& levelName, int levelNdx,
                                                           const std::optional<std::string>& tipText) {
    RefPtr<LevelStartMenu3> m = makeRef<LevelStartMenu3>();
    m->initOverlay(levelName, levelNdx, tipText);
    return m;
}

void LevelStartMenu3::initOverlay(const std::string& levelName, int levelNdx, const std::optional<std::string>& tipText) {
    CCLayer::init();
    shade_ = CCSprite::spriteWithFile(kShadeImage);
    if (shade_) {
        // Scaled up 30 times and drawn at 130 of 255 opacity over the level.
        shade_->setScale(30);
        shade_->setAnchorPoint(CCPoint(0.5, 0.5));
        shade_->setPositionInPixels(phonePoint(240, 300));
        shade_->setOpacity(130);
        addChild(shade_.get());
    } else {
        zlog::error("LevelStartMenu3: picture {} missing", kShadeImage);
    }

    std::string shownName = levelName;
    std::replace(shownName.begin(), shownName.end(), '_', ' ');
    // Underscores become spaces and the number is one-based: index 0 with "deep_cave" shows "1:
    // deep cave".
    title_ = CCLabelBMFont::labelWithString(std::to_string(levelNdx + 1) + ": " + shownName, kFont);
    if (title_) title_->setPositionInPixels(phonePoint(240, 270));  // made, but not shown

    if (tipText) {
        // Tip lines go down from reference y 100 in steps of 20; a missing font stops the
        // remaining lines.
        float y = 100;
        for (const std::string& part : splitTip(*tipText)) {
            RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(part, kFont);
            if (!label) {
                zlog::error("LevelStartMenu3: font {} missing", kFont);
                break;
            }
            label->setAnchorPoint(CCPoint(0.5, 0.5));
            label->setScale(0.6);
            label->setPositionInPixels(phonePoint(240, y));
            addChild(label.get());
            tips_.push_back(label);
            y -= 20;
        }
    }

    // Controls stay locked and the game paused from here until the first touch.
    EventSystem::fire("LOCK_CONTROLS", this);
    EventSystem::fire("FADE_IN", this);
    EventSystem::fire("PAUSE", this);

    // Measured before the overlay joins the world's tickables, so the first tick already sees the
    // pan values.
    measureTravel();

    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(this));
    if (GestureControllerBase* controls = GestureControllerBase::instance()) controls->addTouchListener(this);
}

void LevelStartMenu3::measureTravel() {
    // -1 marks no pan; tick pans only when the length is positive.
    panLength_ = -1;
    PanCamera* camera = PanCamera::instance();
    const CCPoint zent = creaturePos();
    panStart_ = panEnd_ = zent;
    if (camera) {
        const CCRect& wb = camera->worldBoundary();
        const double w = camera->halfScreenSize().x * 2, h = camera->halfScreenSize().y * 2;
        // A world wider than the screen pans horizontally, and height is checked only otherwise. a
        // and b are the camera centres half a screen in from each edge: origin 0, width 2000 and a
        // 480-wide screen give 240 and 1760, a length of 1520, and a creature at x 300 starts the
        // pan at a.
        if (wb.size.width > w) {
            const CCPoint a(wb.origin.x + w / 2, zent.y), b(wb.origin.x + wb.size.width - w / 2, zent.y);
            const bool fromA = std::abs(zent.x - a.x) <= std::abs(zent.x - b.x);
            panStart_ = fromA ? a : b;
            panEnd_ = fromA ? b : a;
            panLength_ = static_cast<float>(b.x - a.x);
        } else if (wb.size.height > h) {
            const CCPoint a(zent.x, wb.origin.y + h / 2), b(zent.x, wb.origin.y + wb.size.height - h / 2);
            const bool fromA = std::abs(zent.y - a.y) <= std::abs(zent.y - b.y);
            panStart_ = fromA ? a : b;
            panEnd_ = fromA ? b : a;
            panLength_ = static_cast<float>(b.y - a.y);
        }
    }
    // The ramp covers at most half the pan, so the speed-up and slow-down never overlap; the top
    // speed is half the length per second.
    accelerationDistance_ = std::min(panLength_ / 2, kMaxAccelerationDistance);
    panMade_ = 0;
    targetSpeed_ = panLength_ / 2;
    // Only the end point is given to the camera; the max speed set on each tick governs how fast
    // it gets there.
    if (camera && panLength_ > 0) camera->setPanTarget(panEnd_);
}

float LevelStartMenu3::speedAt(float panMade, float panLength, float accelerationDistance, float targetSpeed) {
    float speed = targetSpeed;
    if (accelerationDistance > 0) {
        // v^2 = 2 a s: constant acceleration from 0 to the top speed over the first stretch, and the
        // same down to 0 over the last.
        if (panMade < accelerationDistance)
            speed = targetSpeed * std::sqrt(std::max(0.0f, panMade) / accelerationDistance);
        else if (panMade > panLength - accelerationDistance)
            speed = targetSpeed * std::sqrt(std::max(0.0f, panLength - panMade) / accelerationDistance);
    }
    // The floor of 1 lets the pan leave 0, where the ramp gives 0, and keeps it creeping near the
    // end, where the tail gives 0.
    return std::max(speed, 1.0f);
}

void LevelStartMenu3::tick(float dt) {
    // Pans only after the start delay and until the first touch; panMade_ is not capped, so past
    // the end the speed stays at 1.
    if (panLength_ > 0 && !finished_ && timePassed_ >= kStartDelay) {
        currentSpeed_ = speedAt(panMade_, panLength_, accelerationDistance_, targetSpeed_);
        panMade_ += currentSpeed_ * dt;
        if (PanCamera* camera = PanCamera::instance()) camera->setCameraMaxSpeed(currentSpeed_);
    }
    timePassed_ += dt;
}

bool LevelStartMenu3::onTouchDown(TouchData*, bool) {
    // Later touches are still consumed but change nothing.
    if (finished_) return true;
    finished_ = true;
    if (PanCamera* camera = PanCamera::instance()) {
        camera->setPanTarget(creaturePos());
        // The camera heads back to the creature at the fixed return speed rather than the pan's
        // last speed.
        camera->setCameraMaxSpeed(kReturnSpeed);
    }
    EventSystem::fire("UNLOCK_CONTROLS", this);
    EventSystem::fire("UNPAUSE", this);
    EventSystem::fire("GAME_STARTED", this);
    return true;
}

void LevelStartMenu3::onRemoveInWorld(GameRunner*) {
    // Holds a reference so that removal from the parent cannot destroy this object before the call
    // returns.
    RefPtr<LevelStartMenu3> keep(this);
    removeFromParentAndCleanup(true);
}
