/*
 * Builds camera flights either from a map record or as a straight two-point pan, and advances them
 * one frame at a time. From a record it reads the points, speeds, acceleration distance and delay,
 * and listens to two events named after its ID. tick first waits out the delay, then chooses a
 * speed by position. Within accelerationDist_ of the start the speed climbs toward topSpeed_.
 * Within that distance of the end it falls toward minSpeed_, and elsewhere it holds topSpeed_. The
 * path then moves by speed times dt. The end is latched in endShot_, which the animation organizer
 * polls.
 */
#include "worldmap/MapCameraPath.h"

#include <algorithm>

#include "core/EventSystem.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<MapCameraPath> MapCameraPath::initWithData(const ConstructData& record) {
    RefPtr<MapCameraPath> p = makeRef<MapCameraPath>();
    p->ID_ = record.ID();
    std::vector<cpVect> points;
    if (const PlistValue* list = record.custom("pathPoints")) {
        if (std::optional<std::vector<cpVect>> read = LevelDataReader::readablePointList(*list, "camera path points"))
            points = *read;
    }
    if (points.size() < 2) zlog::warn("map camera path \"{}\" has fewer than two points", record.ID());
    p->path_ = SimplePathWithCurrentPos::initWithPoints(points);
    p->topSpeed_ = LevelValues::floatValue(record.custom("topSpeed"));
    p->minSpeed_ = std::min(LevelValues::floatValue(record.custom("minSpeed")), p->topSpeed_);
    p->accelerationDist_ = LevelValues::floatValue(record.custom("accelerationDistance"));
    p->delay_ = LevelValues::floatValue(record.custom("delay"));
    // For example, ID "pan1" listens to "pan1_SET_TARGET_SPEED". Paths from initFrom never listen,
    // so listening_ keeps the destructor from unlistening them.
    p->setSpeedEvent_ = p->ID_ + "_SET_TARGET_SPEED";
    p->setAccelerationEvent_ = p->ID_ + "_SET_ACCELERATION";
    EventSystem::listen(p.get(), p->setSpeedEvent_);
    EventSystem::listen(p.get(), p->setAccelerationEvent_);
    p->listening_ = true;
    return p;
}

RefPtr<MapCameraPath> MapCameraPath::initFrom(cpVect from, cpVect to, float minSpeed, float topSpeed, float accelerationDist) {
    RefPtr<MapCameraPath> p = makeRef<MapCameraPath>();
    p->path_ = SimplePathWithCurrentPos::initWithPoints({from, to});
    p->minSpeed_ = std::min(minSpeed, topSpeed);
    p->topSpeed_ = topSpeed;
    p->accelerationDist_ = accelerationDist;
    p->delay_ = 0;
    return p;
}

MapCameraPath::~MapCameraPath() {
    if (listening_) EventSystem::unlisten(this);
}

void MapCameraPath::tick(float dt) {
    // A delay of 0, set by both factories, still costs one tick, because 0 − dt drops below 0. The
    // default −1 starts at once.
    if (delay_ >= 0) {
        delay_ -= dt;
        return;
    }
    const float s = path_->lengtTravelled();
    const float r = path_->lengthLeft();
    const float d = accelerationDist_;
    if (s < d) {
        // For example, top speed 1200, speed 0 and distance 50 at s 0 give 1200²/50 = 28800. At dt
        // 1/60 the speed becomes 480, capped at topSpeed_.
        acceleration_ = (topSpeed_ - currentSpeed_) * (topSpeed_ - currentSpeed_) / (d - s);
        currentSpeed_ = std::min(currentSpeed_ + acceleration_ * dt, topSpeed_);
    } else if (r < d) {
        // r is above 0 here unless the path is at its end; a path at its end moves no further.
        if (r > 0) {
            // For example, speed 1200 with r 25 loses (1/60)·1200²/25 = 960 and drops to 240,
            // floored at minSpeed_. acceleration_ is recomputed here and in the speed-up branch,
            // overwriting any value set by an event.
            acceleration_ = -(currentSpeed_ * currentSpeed_ / r);
            currentSpeed_ = std::max(currentSpeed_ - dt * currentSpeed_ * currentSpeed_ / r, minSpeed_);
        } else {
            currentSpeed_ = std::max(currentSpeed_, minSpeed_);
        }
    } else {
        currentSpeed_ = topSpeed_;
    }
    path_->updatePos(currentSpeed_ * dt);
    // endShot_ is latched, so the end event fires once even though later ticks keep calling
    // updatePos at the end.
    if (!endShot_ && path_->atEnd()) {
        endShot_ = true;
        if (!ID_.empty()) EventSystem::fire(ID_ + "_CAMERA_END", this);
    }
}

void MapCameraPath::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName == setSpeedEvent_) targetSpeed_ = LevelValues::floatFromText(event.text());
    else if (eventName == setAccelerationEvent_) acceleration_ = LevelValues::floatFromText(event.text());
}
