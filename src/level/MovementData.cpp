/*
 * Builds a movement description from a record's custom-data dictionary. dataForCustomData picks
 * the kind by which key is present, tested in a fixed order: piston end point, target name, parent
 * chain, rotation angle, and otherwise plain path movement. Numbers are read through LevelValues,
 * so absent or unreadable values give 0, and angles given in degrees are stored in radians. Plain
 * path movement reads its path fields and then its sound settings.
 */
#include "level/MovementData.h"

#include <cmath>

#include "level/GameEntityData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"

namespace {

float number(const PlistValue& d, const char* key) { return LevelValues::floatValue(d.find(key)); }
bool flag(const PlistValue& d, const char* key) { return LevelValues::looseFlag(d.find(key)); }

// An absent key gives an empty list. Items that are not numbers read as 0 and keep their place, so
// positions stay aligned with other per-section lists.
std::vector<float> numbers(const PlistValue& d, const char* key) {
    std::vector<float> out;
    const PlistValue* list = d.find(key);
    if (!list) return out;
    for (const PlistValue& v : list->items()) out.push_back(LevelValues::floatValue(&v));
    return out;
}

}  // namespace

// The multiplication is done in double before narrowing, so 180 gives π rounded once to float.
float MovementData::degreesToRadians(float degrees) {
    return static_cast<float>(static_cast<double>(degrees) * M_PI / 180.0);
}

RefPtr<MovementData> MovementData::dataForCustomData(const PlistValue& customData,
                                                     const std::optional<std::string>& pathName,
                                                     LevelDataReader* reader) {
    if (!customData.isDict()) return nullptr;
    // The key's presence alone decides the kind, so a record with both pistonEndPoint and
    // targetName becomes a piston.
    if (const PlistValue* end = customData.find("pistonEndPoint")) {
        std::optional<cpVect> axisStart;
        const PlistValue* start = customData.find("pistonAxisStartPoint");
        // The axis start is set only for a non-empty string; otherwise it stays empty.
        if (LevelValues::nonEmptyText(start)) axisStart = LevelDataReader::vectForString(start);
        return PistonMovementData::dataWithAxisStart(axisStart, LevelDataReader::vectForString(end));
    }
    if (const PlistValue* target = customData.find("targetName")) {
        return TargetFollowingData::dataWithInitialSpeed(number(customData, "initialSpeed"), number(customData, "maxSpeed"),
                                                         number(customData, "acceleration"), LevelValues::text(target));
    }
    if (const PlistValue* chain = customData.find("parentChain")) {
        return ChainFollowerMovementData::dataWith(LevelValues::text(chain), customData);
    }
    // Present with any value, even 0, this selects partial rotation.
    if (customData.find("rotationAngle")) {
        return PartialRotationData::dataWithMaxAngle(number(customData, "rotationAngle"), number(customData, "accelerationAngle"),
                                                     number(customData, "rotationSpeed"), number(customData, "offsetAngle"));
    }
    // Speed "0", rotationSpeed absent and no pathParent gives no movement. A rotationSpeed of "1"
    // alone is enough for path movement.
    if (number(customData, "speed") == 0 && number(customData, "rotationSpeed") == 0 && !customData.find("pathParent"))
        return nullptr;
    return initWithData(customData, pathName, reader);
}

RefPtr<MovementData> MovementData::initWithData(const PlistValue& customData, const std::optional<std::string>& pathName,
                                                LevelDataReader*) {
    auto m = makeRef<MovementData>();
    m->pathName_ = pathName;
    m->readData(customData);
    return m;
}

void MovementData::readData(const PlistValue& d) {
    pathSpeed_ = number(d, "speed");
    rotationSpeed_ = degreesToRadians(number(d, "rotationSpeed"));
    respawnFromStart_ = flag(d, "spawnAtBeginning");
    comeBackFromEnd_ = flag(d, "comeBackFromEnd");
    startFromInitialPosition_ = flag(d, "findTimeOffsetAutomatically");
    initialTimeOffset_ = number(d, "timeOffset");
    pathSpeedRelDeltas_ = numbers(d, "sectionSpeedDeltas");
    // Cleared first so that reading again replaces the list instead of adding to it.
    pathSpeedSectionLengths_.clear();
    if (const PlistValue* lengths = d.find("sectionLengths")) {
        for (const PlistValue& v : lengths->items()) {
            // An "x" or "X" entry is stored as no number while keeping its place. Other entries
            // read through floatValue, so other text reads 0.
            const bool rest = v.isString() && (v.stringValue() == "x" || v.stringValue() == "X");
            pathSpeedSectionLengths_.push_back(rest ? std::nullopt : std::optional<float>(LevelValues::floatValue(&v)));
        }
    }
    waitForEvent_ = LevelValues::text(d.find("startOnEvent"));
    readSound(d);
}

void MovementData::readSound(const PlistValue& d) {
    // Both tests are needed: exactFlag also accepts a plist boolean true, but here only the string
    // "true" turns sound on.
    if (!LevelValues::exactFlag(d.find("sound_enabled")) || !d.get("sound_enabled").isString()) return;
    soundType_ = LevelValues::intValue(d.find("soundType"));
    // Sound types other than these two read nothing more.
    if (soundType_ == kRadialDynamicSound) {
        soundDelimeter_ = number(d, "sound_delimeter");
        soundGroupName_ = LevelValues::text(d.find("sound_group"));
        maxGainDist_ = number(d, "sound_max_gain_distance");
        // The fade distance is added to the max-gain distance. With max gain 100 and no custom
        // fade, zero gain is 300; with a custom zero-gain value of 50, it is 150. A path sound
        // instead reads sound_zero_gain_distance as the distance itself.
        float fade = 200.0f;
        if (LevelValues::text(d.find("use_custom_fade_dist")) == std::optional<std::string>("true"))
            fade = number(d, "sound_zero_gain_distance");
        zeroGainDist_ = maxGainDist_ + fade;
        soundInclusionAreasName_ = LevelValues::text(d.find("sound_inclusion_area_name"));
        // Items of extraSoundPoints that are not strings are skipped.
        for (const PlistValue& p : d.get("extraSoundPoints").items())
            if (p.isString()) extraSoundPoints_.push_back(p.stringValue());
        maxPitchSpeed_ = number(d, "sound_max_pitch_speed");
        minPitchSpeed_ = number(d, "sound_min_pitch_speed");
        maxPitch_ = number(d, "sound_max_pitch");
        minPitch_ = number(d, "sound_min_pitch");
    } else if (soundType_ == kPathSound) {
        maxGainDist_ = number(d, "sound_max_gain_distance");
        zeroGainDist_ = number(d, "sound_zero_gain_distance");
        soundGroupName_ = LevelValues::text(d.find("sound_group"));
    }
}

// Record at (10, 5) with the path currently at (4, 5) gives an offset of (6, 0).
cpVect MovementData::calcInitialOffset(const GameEntityData& record, cpVect pathCurrentPos) const {
    return cpvsub(record.pos(), pathCurrentPos);
}

RefPtr<PistonMovementData> PistonMovementData::dataWithAxisStart(std::optional<cpVect> axisStart, cpVect pistonEnd) {
    auto m = makeRef<PistonMovementData>();
    m->axisStart_ = axisStart;
    m->pistonEnd_ = pistonEnd;
    return m;
}

RefPtr<TargetFollowingData> TargetFollowingData::dataWithInitialSpeed(float initialSpeed, float maxSpeed, float acceleration,
                                                                      std::optional<std::string> targetName) {
    auto m = makeRef<TargetFollowingData>();
    m->initialSpeed_ = initialSpeed;
    m->maxSpeed_ = maxSpeed;
    m->acceleration_ = acceleration;
    m->targetName_ = std::move(targetName);
    return m;
}

RefPtr<PartialRotationData> PartialRotationData::dataWithMaxAngle(float maxAngle, float accelerationAngle,
                                                                  float rotationSpeed, float angleOffset) {
    auto m = makeRef<PartialRotationData>();
    m->maxAngle_ = degreesToRadians(maxAngle);
    m->accelerationAngle_ = degreesToRadians(accelerationAngle);
    m->rotationSpeed_ = degreesToRadians(rotationSpeed);
    m->angleOffset_ = degreesToRadians(angleOffset);
    return m;
}

RefPtr<ChainFollowerMovementData> ChainFollowerMovementData::dataWith(std::optional<std::string> chainID,
                                                                      const PlistValue& customData) {
    auto m = makeRef<ChainFollowerMovementData>();
    m->chainID_ = std::move(chainID);
    // text gives none for non-strings, so a plist boolean true does not count here; only the exact
    // string "true" does.
    m->rotateWithChain_ = LevelValues::text(customData.find("rotateWithChain")) == std::optional<std::string>("true");
    m->timeOffset_ = number(customData, "offsetTime");
    // The speed is kept as text and not parsed into a number here.
    m->targetSpeedS_ = LevelValues::text(customData.find("speed"));
    return m;
}

// Chain followers use the record's anchor offset and ignore the path's current position.
cpVect ChainFollowerMovementData::calcInitialOffset(const GameEntityData& record, cpVect) const {
    return record.anchorOffset();
}
