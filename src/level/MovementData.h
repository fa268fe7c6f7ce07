#pragma once
// How a level record moves, read from its custom data: along a waypoint path, as a piston,
// following a target, turning back and forth, or riding a chain. Records that do not move have
// none. The path and sound-source objects are made from these values by the loader.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class GameEntityData;
class LevelDataReader;
class MovePath;

class MovementData : public Ref {
public:
    enum class Kind { Waypoint, Piston, TargetFollowing, PartialRotation, ChainFollower };
    // Sound types of a waypoint record.
    static constexpr int kNoSound = 0;
    static constexpr int kRadialDynamicSound = 1;
    static constexpr int kPathSound = 2;

    // The movement of a record from its custom data and "path_id", or none when it does not move.
    static RefPtr<MovementData> dataForCustomData(const PlistValue& customData,
                                                  const std::optional<std::string>& pathName,
                                                  LevelDataReader* reader);
    // A waypoint record (the reader is not used).
    static RefPtr<MovementData> initWithData(const PlistValue& customData, const std::optional<std::string>& pathName,
                                             LevelDataReader* reader);

    virtual Kind kind() const { return Kind::Waypoint; }
    // Whether the movement needs the record's waypoint path.
    virtual bool needsPath() const { return true; }
    // A waypoint movement without speed and rotation does not move on its own.
    virtual bool isStationary() const { return pathSpeed_ == 0 && rotationSpeed_ == 0; }
    // The record's initial offset from its path, given the path's current position.
    virtual cpVect calcInitialOffset(const GameEntityData& record, cpVect pathCurrentPos) const;
    // Whether a positional sound source goes with the movement, and which kind.
    virtual int soundType() const { return soundType_; }
    // A new movement path for the record (whose position is given), or null when the record lacks
    // what the path needs.
    virtual RefPtr<MovePath> createMovePath(const GameEntityData& record, cpVect initialPos) const;
    // The positional sound source of the movement, or none.
    virtual TickableHandle createSoundSource() const;

    const std::optional<std::string>& pathName() const { return pathName_; }
    float pathSpeed() const { return pathSpeed_; }
    // Radians per second.
    float rotationSpeed() const { return rotationSpeed_; }
    bool respawnFromStart() const { return respawnFromStart_; }
    bool comeBackFromEnd() const { return comeBackFromEnd_; }
    bool startFromInitialPosition() const { return startFromInitialPosition_; }
    float initialTimeOffset() const { return initialTimeOffset_; }
    const std::vector<float>& pathSpeedRelDeltas() const { return pathSpeedRelDeltas_; }
    // A length without value stands for the rest of the path (written "x" or "X").
    const std::vector<std::optional<float>>& pathSpeedSectionLengths() const { return pathSpeedSectionLengths_; }
    const std::optional<std::string>& waitForEvent() const { return waitForEvent_; }
    float soundDelimeter() const { return soundDelimeter_; }
    const std::optional<std::string>& soundGroupName() const { return soundGroupName_; }
    float maxGainDist() const { return maxGainDist_; }
    float zeroGainDist() const { return zeroGainDist_; }
    float maxPitchSpeed() const { return maxPitchSpeed_; }
    float minPitchSpeed() const { return minPitchSpeed_; }
    float maxPitch() const { return maxPitch_; }
    float minPitch() const { return minPitch_; }
    const std::optional<std::string>& soundInclusionAreasName() const { return soundInclusionAreasName_; }
    const std::vector<std::string>& extraSoundPoints() const { return extraSoundPoints_; }
    void setPathName(std::optional<std::string> n) { pathName_ = std::move(n); }
    void setPathSpeed(float v) { pathSpeed_ = v; }
    void setRotationSpeed(float v) { rotationSpeed_ = v; }
    void setWaitForEvent(std::optional<std::string> e) { waitForEvent_ = std::move(e); }

    static float degreesToRadians(float degrees);

protected:
    void readData(const PlistValue& customData);
    void readSound(const PlistValue& customData);

    std::optional<std::string> pathName_;
    float pathSpeed_ = 0;
    float rotationSpeed_ = 0;
    bool respawnFromStart_ = false;
    bool comeBackFromEnd_ = false;
    bool startFromInitialPosition_ = false;
    float initialTimeOffset_ = 0;
    std::vector<float> pathSpeedRelDeltas_;
    std::vector<std::optional<float>> pathSpeedSectionLengths_;
    std::optional<std::string> waitForEvent_;
    int soundType_ = kNoSound;
    float soundDelimeter_ = 0;
    std::optional<std::string> soundGroupName_;
    float maxGainDist_ = 0, zeroGainDist_ = 0;
    float maxPitchSpeed_ = 0, minPitchSpeed_ = 0;
    float maxPitch_ = 0, minPitch_ = 0;
    std::optional<std::string> soundInclusionAreasName_;
    std::vector<std::string> extraSoundPoints_;
};

class PistonMovementData : public MovementData {
public:
    static RefPtr<PistonMovementData> dataWithAxisStart(std::optional<cpVect> axisStart, cpVect pistonEnd);
    Kind kind() const override { return Kind::Piston; }
    bool needsPath() const override { return false; }
    cpVect calcInitialOffset(const GameEntityData&, cpVect) const override { return cpvzero; }
    int soundType() const override { return kNoSound; }
    RefPtr<MovePath> createMovePath(const GameEntityData& record, cpVect initialPos) const override;
    const std::optional<cpVect>& axisStart() const { return axisStart_; }
    cpVect pistonEnd() const { return pistonEnd_; }

private:
    std::optional<cpVect> axisStart_;
    cpVect pistonEnd_ = cpvzero;
};

class TargetFollowingData : public MovementData {
public:
    static RefPtr<TargetFollowingData> dataWithInitialSpeed(float initialSpeed, float maxSpeed, float acceleration,
                                                            std::optional<std::string> targetName);
    Kind kind() const override { return Kind::TargetFollowing; }
    bool isStationary() const override { return false; }
    int soundType() const override { return kNoSound; }
    RefPtr<MovePath> createMovePath(const GameEntityData& record, cpVect initialPos) const override;
    float initialSpeed() const { return initialSpeed_; }
    float maxSpeed() const { return maxSpeed_; }
    float acceleration() const { return acceleration_; }
    const std::optional<std::string>& targetName() const { return targetName_; }

private:
    float initialSpeed_ = 0, maxSpeed_ = 0, acceleration_ = 0;
    std::optional<std::string> targetName_;
};

class PartialRotationData : public MovementData {
public:
    // All four in degrees; kept in radians.
    static RefPtr<PartialRotationData> dataWithMaxAngle(float maxAngle, float accelerationAngle, float rotationSpeed,
                                                        float angleOffset);
    Kind kind() const override { return Kind::PartialRotation; }
    bool needsPath() const override { return false; }
    cpVect calcInitialOffset(const GameEntityData&, cpVect) const override { return cpvzero; }
    int soundType() const override { return kNoSound; }
    RefPtr<MovePath> createMovePath(const GameEntityData& record, cpVect initialPos) const override;
    float maxAngle() const { return maxAngle_; }
    float accelerationAngle() const { return accelerationAngle_; }
    float angleOffset() const { return angleOffset_; }

private:
    float maxAngle_ = 0, accelerationAngle_ = 0, angleOffset_ = 0;
};

class ChainFollowerMovementData : public MovementData {
public:
    static RefPtr<ChainFollowerMovementData> dataWith(std::optional<std::string> chainID, const PlistValue& customData);
    Kind kind() const override { return Kind::ChainFollower; }
    bool needsPath() const override { return false; }
    bool isStationary() const override { return false; }
    // A chain follower starts at the record's anchor offset.
    cpVect calcInitialOffset(const GameEntityData& record, cpVect) const override;
    int soundType() const override { return kNoSound; }
    RefPtr<MovePath> createMovePath(const GameEntityData& record, cpVect initialPos) const override;
    TickableHandle createSoundSource() const override { return {}; }
    const std::optional<std::string>& chainID() const { return chainID_; }
    bool rotateWithChain() const { return rotateWithChain_; }
    float timeOffset() const { return timeOffset_; }
    const std::optional<std::string>& targetSpeedS() const { return targetSpeedS_; }

private:
    std::optional<std::string> chainID_;
    bool rotateWithChain_ = false;
    float timeOffset_ = 0;
    std::optional<std::string> targetSpeedS_;
};
