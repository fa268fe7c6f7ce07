#include "worldmap/DrawnMapControls.h"

#include <algorithm>

#include "app/Defaults.h"
#include "platform/Log.h"
#include "core/EventSystem.h"
#include "level/LevelOrder2.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "ui/FadeController.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/MapSoundSource.h"

namespace {
DrawnMapControls*& currentMapControls() {
    static DrawnMapControls* c = nullptr;
    return c;
}
}  // namespace

RefPtr<DrawnMapControls> DrawnMapControls::node() {
    RefPtr<DrawnMapControls> c = makeRef<DrawnMapControls>();
    c->init();
    return c;
}

DrawnMapControls* DrawnMapControls::instance() { return currentMapControls(); }

DrawnMapControls::~DrawnMapControls() {
    if (currentMapControls() == this) currentMapControls() = nullptr;
}

bool DrawnMapControls::init() {
    if (!GestureControllerBase::init()) return false;
    currentMapControls() = this;
    controlsLocked_ = true;
    setIsLocked(true);
    // The base waits for a level's first world step; the map has none.
    setFirstTickCalled(true);
    currentPos_ = cpv(kScreenCenterX, kScreenCenterY);
    offset_ = cpvzero;
    return true;
}

void DrawnMapControls::setControlsLocked(bool l) {
    controlsLocked_ = l;
    setIsLocked(l);
}

void DrawnMapControls::updateCameraLimits() {
    LevelOrder2* order = LevelOrder2::instance();
    const int right = order ? order->cameraRightBorder() : 1580;
    const int top = order ? order->cameraUpperBorder() : 1160;
    cameraMaxX_ = right - Defaults::effectiveScreenW();
    cameraMaxY_ = top - Defaults::effectiveScreenH();
}

void DrawnMapControls::reset() {
    setControlsLocked(true);
    currentCameraPath_ = repanCameraPath_ = returnCameraPath_ = nullptr;
}

void DrawnMapControls::lockControls() {
    setControlsLocked(true);
    if (mdl_)
        if (MapSoundSource* sounds = mdl_->mapSounds()) sounds->controlsOff();
}

void DrawnMapControls::unlockControls() {
    if (!controlsLocked_ || !levelOpening_.empty()) return;
    setControlsLocked(false);
    if (mdl_)
        if (MapSoundSource* sounds = mdl_->mapSounds()) sounds->controlsOn();
}

cpVect DrawnMapControls::clampedOffset(cpVect o) const {
    // A screen wider than the open map leaves the offset at 0.
    return cpv(std::max(0.0, std::min(o.x, double(cameraMaxX_))), std::max(0.0, std::min(o.y, double(cameraMaxY_))));
}

void DrawnMapControls::updateCameraPos(cpVect d) {
    const cpVect before = offset_;
    offset_ = clampedOffset(cpvadd(offset_, d));
    prevDP_ = cpvsub(offset_, before);
    currentPos_ = cpvadd(currentPos_, prevDP_);
}

void DrawnMapControls::setCameraPos(cpVect p) {
    // The point goes to the middle of the visible area, whatever the window's shape.
    const cpVect half = cpv(Defaults::effectiveScreenW() / 2.0, Defaults::effectiveScreenH() / 2.0);
    updateCameraPos(cpvsub(cpvsub(p, half), offset_));
    currentPos_ = p;
}

void DrawnMapControls::moveToCameraStart(const std::string& name) {
    MapCameraPath* named = mdl_ ? mdl_->cameraPathNamed(name) : nullptr;
    if (!named) return;
    repanCameraPath_ = MapCameraPath::initFrom(currentPos_, named->path()->startPos(), MapCameraPath::kPanMinSpeed,
                                               MapCameraPath::kPanTopSpeed, MapCameraPath::kPanAccelerationDist);
    currentCameraPath_ = named;
}

void DrawnMapControls::setCameraPath(const std::string& name) {
    MapCameraPath* named = mdl_ ? mdl_->cameraPathNamed(name) : nullptr;
    if (!named) return;
    if (currentCameraPath_)
        repanCameraPath_ = MapCameraPath::initFrom(currentCameraPath_->path()->currentPos(), named->path()->currentPos(),
                                                   MapCameraPath::kPanMinSpeed, MapCameraPath::kPanTopSpeed,
                                                   MapCameraPath::kPanAccelerationDist);
    currentCameraPath_ = named;
}

void DrawnMapControls::returnCameraToStart() {
    if (!currentCameraPath_) return;
    returnCameraPath_ = MapCameraPath::initFrom(currentCameraPath_->path()->currentPos(), currentCameraPath_->path()->startPos(),
                                                MapCameraPath::kPanMinSpeed, MapCameraPath::kPanTopSpeed,
                                                MapCameraPath::kPanAccelerationDist);
    currentCameraPath_ = nullptr;
}

void DrawnMapControls::instaPanCamera() {
    if (currentCameraPath_) setCameraPos(currentCameraPath_->path()->startPos());
}

bool DrawnMapControls::cameraMovedToPathStart() {
    if (!repanCameraPath_) return true;
    if (repanCameraPath_->endShot()) {
        repanCameraPath_ = nullptr;
        return true;
    }
    return false;
}

void DrawnMapControls::openLevel(const std::string& levelName) {
    setControlsLocked(true);
    levelOpening_ = levelName;
    RefPtr<DrawnMapControls> keep(this);
    const std::string level = levelName;
    FadeController* fade = mdl_ ? mdl_->fadeController() : FadeController::instance();
    if (fade) fade->fadeOutSelData([keep, level] { keep->mockOpenLevel(level); });
    else mockOpenLevel(level);
}

void DrawnMapControls::mockOpenLevel(const std::string& levelName) {
    RefPtr<DrawnMapControls> keep(this);
    if (GameSimulationLayer::startLevel(levelName, true, ReplaySettings::replaySettingsForGame().get())) return;
    // Refused (the level's file cannot be read; the change has said why): the map comes back from
    // black and is the player's again.
    levelOpening_.clear();
    FadeController* fade = mdl_ ? mdl_->fadeController() : FadeController::instance();
    if (fade) fade->fadeBackIn();
    unlockControls();
}

void DrawnMapControls::onTouchBegan(TouchData*) {
    if (currentTouchData().size() > 2) {
        RefPtr<ThreeFingerLocationWrapper> where = calcTFL(currentTouchData());
        onThreeFingers(where.get());
        return;
    }
    dragging_ = false;
}

void DrawnMapControls::handleTouchMove(TouchData* d, CCPoint from, CCPoint to) {
    if (controlsLocked_) return;
    // Three fingers never pan.
    if (currentTouchData().size() > 2) return;
    // With two fingers down the first one pans; the second's moves would count the same way twice.
    if (currentTouchData().size() == 2 && currentTouchData().front().get() != d) return;
    dragging_ = true;
    // Every move counts: a mouse may report several per frame or one every few frames, and the
    // map stays under the pointer either way.
    panDP_ = cpvadd(panDP_, cpv(from.x - to.x, from.y - to.y));
}

void DrawnMapControls::onTap(TouchData* d) {
    if (controlsLocked_) return;
    dragging_ = false;
    const CCPoint p = d->latestPosition();
    if (mdl_) mdl_->onTapAt(cpvadd(cpv(p.x, p.y), offset_));
}

void DrawnMapControls::onDisabledClick() {
    // Once a level is on its way the map stays locked until the scene changes: a touch during the
    // fade skips nothing, or it would hand the map back and let a second level start.
    if (mdl_ && levelOpening_.empty()) mdl_->finishAnimations();
    GestureControllerBase::onDisabledClick();
}

void DrawnMapControls::tick(float dt, bool paused) {
    // The moves since the last frame, the last ones of a drag released since included; a pointer
    // held still moves nothing, and after the release the map keeps no speed of its own.
    if (!controlsLocked_ && (panDP_.x != 0 || panDP_.y != 0)) updateCameraPos(panDP_);
    panDP_ = cpvzero;
    prevDP_ = cpvzero;
    GestureControllerBase::tick(dt, paused);
    if (!controlsLocked_) return;
    if (repanCameraPath_) {
        repanCameraPath_->tick(dt);
        setCameraPos(repanCameraPath_->path()->currentPos());
    } else if (returnCameraPath_) {
        RefPtr<MapCameraPath> path = returnCameraPath_;
        path->tick(dt);
        setCameraPos(path->path()->currentPos());
        if (path->endShot()) {
            returnCameraPath_ = nullptr;
            EventSystem::fire("CAMERA_RETURNED", this);
        }
    } else if (currentCameraPath_) {
        RefPtr<MapCameraPath> path = currentCameraPath_;
        path->tick(dt);
        setCameraPos(path->path()->currentPos());
    }
}
