// The movement paths and positional sound sources the movement records make.
#include <cmath>

#include "audio/PathSoundSource.h"
#include "audio/RadialDynamicSoundSource.h"
#include "core/VectorWrapper.h"
#include "level/GameEntityData.h"
#include "level/LevelValues.h"
#include "level/MovementData.h"
#include "level/PathData.h"
#include "physics/AcceleratingMovePath.h"
#include "physics/ChainFollowerPath.h"
#include "physics/MovePath.h"
#include "physics/PistonPath.h"
#include "physics/RotationPath.h"
#include "platform/Log.h"

namespace {

// The waypoints of the record's path record; none (logged) when it has no path or no points.
std::optional<MovePath::WayPoints> wayPointsOf(const GameEntityData& record) {
    // A record without a path record and a path with an empty point list are both refused, so
    // callers only get a list with at least one point.
    PathData* path = record.path();
    if (!path || path->pathPoints().empty()) {
        zlog::error("level record \"{}\": its movement needs a path with points; it does not move", record.ID());
        return std::nullopt;
    }
    return MovePath::wrapPoints(path->pathPoints());
}

// True when every point equals the first, e.g. (3,4),(3,4). A single point also counts, since the
// loop never runs. Coordinates are compared exactly.
bool hasNoLength(const MovePath::WayPoints& points) {
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i]->v().x != points[0]->v().x || points[i]->v().y != points[0]->v().y) return false;
    return true;
}

// The start event of a waypoint movement, when the record names one.
void waitIfAsked(MovePath* path, const std::optional<std::string>& event) {
    // An empty name counts as no event, so the path starts at once.
    if (event && !event->empty()) path->waitForEvent(*event);
}

}  // namespace

RefPtr<MovePath> MovementData::createMovePath(const GameEntityData& record, cpVect initialPos) const {
    auto points = wayPointsOf(record);
    if (!points) return nullptr;
    // Only a warning; the path is still built.
    if ((comeBackFromEnd_ || respawnFromStart_) && hasNoLength(*points))
        zlog::warn("level record \"{}\": its path has no length; it rests at its point instead of {}", record.ID(),
                   respawnFromStart_ ? "looping" : "going back and forth");
    RefPtr<MovePath> path;
    // Acceleration sections are used only with deltas and a positive base speed. Otherwise a plain
    // MovePath is built and the deltas and section lengths are ignored. record.path() is non-null
    // here because wayPointsOf succeeded.
    if (!pathSpeedRelDeltas_.empty() && pathSpeed_ > 0) {
        path = AcceleratingMovePath::initWithPoints(std::move(*points), pathSpeed_, comeBackFromEnd_, pathSpeedRelDeltas_,
                                                    pathSpeedSectionLengths_, record.path()->ID());
    } else {
        path = MovePath::initWithPoints(std::move(*points), pathSpeed_, comeBackFromEnd_);
    }
    path->setAngularV(rotationSpeed_);
    path->setRespawnFromStart(respawnFromStart_);
    // The start is chosen in one of three ways. It can come from the record's position along the
    // path. A negative offset leaves the path at its start. Otherwise the path is advanced by
    // initialTimeOffset_ through nextPos.
    if (startFromInitialPosition_) {
        if (path->speed() == 0 && rotationSpeed_ != 0)
            zlog::warn("level record \"{}\": a path without speed is placed at its start angle", record.ID());
        path->setTimeOffsetTo(initialPos);
    } else if (initialTimeOffset_ < 0) {
        zlog::error("level record \"{}\": time offset {} is negative; the path starts at its start", record.ID(),
                    initialTimeOffset_);
    } else {
        path->nextPos(initialTimeOffset_);
    }
    // The event wait is set last, after the start position has been chosen.
    waitIfAsked(path.get(), waitForEvent_);
    return path;
}

TickableHandle MovementData::createSoundSource() const {
    if (soundType_ == kPathSound) {
        // The path source takes the zero-gain distance first, while the radial source takes the
        // max-gain distance first. A missing group or area name is passed as an empty string.
        auto source = PathSoundSource::initWithZeroGainDist(zeroGainDist_, maxGainDist_, soundGroupName_.value_or(""));
        source->setSoundInclusionAreasName(soundInclusionAreasName_.value_or(""));
        return source;
    }
    if (soundType_ == kRadialDynamicSound) {
        auto source = RadialDynamicSoundSource::initWithSoundName(soundGroupName_.value_or(""), maxGainDist_,
                                                                  zeroGainDist_, soundDelimeter_);
        source->setMaxPitchSpeed(maxPitchSpeed_);
        source->setMinPitchSpeed(minPitchSpeed_);
        source->setMaxPitch(maxPitch_);
        source->setMinPitch(minPitch_);
        source->setSoundInclusionAreasName(soundInclusionAreasName_.value_or(""));
        source->setExtraSoundPoints(extraSoundPoints_);
        return source;
    }
    // kNoSound and any other value give an empty handle.
    return {};
}

RefPtr<MovePath> PistonMovementData::createMovePath(const GameEntityData& record, cpVect) const {
    // Without an axis start, the piston gets a null start vector; its center is the record's
    // rotation position.
    RefPtr<VectorWrapper> start = axisStart_ ? VectorWrapper::wrap(*axisStart_) : nullptr;
    return PistonPath::initWithCenter(record.rotPos(), start, pistonEnd_);
}

RefPtr<MovePath> TargetFollowingData::createMovePath(const GameEntityData& record, cpVect initialPos) const {
    auto points = wayPointsOf(record);
    if (!points) return nullptr;
    // Always one-way, without rotation or respawn. It starts from the record's position and runs
    // at initialSpeed_ up to maxSpeed_.
    auto path = TargetFollowingMovePath::initWithPoints(std::move(*points), initialSpeed_, false);
    path->setAngularV(0);
    path->setRespawnFromStart(false);
    path->setIsCyclic(false);
    path->setTargetName(targetName_.value_or(""));
    path->setAcceleration(acceleration_);
    path->setInitialSpeed(initialSpeed_);
    path->setMaxSpeed(maxSpeed_);
    path->setTimeOffsetTo(initialPos);
    waitIfAsked(path.get(), waitForEvent_);
    return path;
}

RefPtr<MovePath> PartialRotationData::createMovePath(const GameEntityData& record, cpVect) const {
    // Only a warning; the swing is still built.
    if (accelerationAngle_ <= 0)
        zlog::warn("level record \"{}\": a swing without acceleration angle runs at full speed from end to end",
                   record.ID());
    // The start angle comes from the record's rotation vector: rot (0,1) gives atan2(1,0) = π/2.
    const cpVect r = record.rot();
    auto path = makeRef<PartialRotationPath>(record.pos(), maxAngle_, accelerationAngle_,
                                             static_cast<float>(std::atan2(r.y, r.x)), rotationSpeed_);
    path->setAngleOffset(angleOffset_);
    return path;
}

RefPtr<MovePath> ChainFollowerMovementData::createMovePath(const GameEntityData& record, cpVect) const {
    // "swapSide" and "rotationSpeed" are read from the record's custom data when the path is
    // built, not from this object. The rotation speed is converted from degrees to radians.
    auto path = ChainFollowerPath::initWithChainID(chainID_.value_or(""), rotateWithChain_,
                                                   LevelValues::looseFlag(record.custom("swapSide")), record.rot());
    // The chain speed is set only when the speed text is non-empty.
    if (targetSpeedS_ && !targetSpeedS_->empty()) path->setSpeed(LevelValues::floatFromText(*targetSpeedS_));
    path->setRotationSpeed(degreesToRadians(LevelValues::floatValue(record.custom("rotationSpeed"))));
    path->setOffsetLength(timeOffset_);
    return path;
}
