/*
 * Reads one sprite record of a level file into a SpriteData. initWithData makes a new record and
 * fills it through readData, which reads each key with the LevelValues and LevelDataReader
 * helpers. From those values it also works out a rotation vector, the rotation centre, the custom
 * data, the colour, the movement data and an optional path. postInitWithdataReader runs after
 * loading to follow a path leader. isStationary and isStatic then decide which kind of body
 * createBody makes.
 */
#include "level/SpriteData.h"

#include <cmath>

#include "level/LevelDataReader.h"
#include "physics/PhysicsBody.h"
#include "level/LevelValues.h"
#include "level/MovementData.h"
#include "level/PathData.h"

RefPtr<SpriteData> SpriteData::initWithData(const PlistValue& data, LevelDataReader* reader) {
    auto s = makeRef<SpriteData>();
    s->readData(data, reader);
    return s;
}

void SpriteData::readData(const PlistValue& data, LevelDataReader* reader) {
    // Keys that are missing or unreadable fall back to the helpers' defaults; only the id is
    // turned into a plain string, empty when absent.
    includedIfString_ = LevelValues::text(data.find("includedIf"));
    setDataReader(reader);
    zentlatorDynamic_ = LevelValues::text(data.find("zl_dynamic"));
    ID_ = LevelValues::text(data.find("id")).value_or("");
    type_ = LevelDataReader::readTypeTag(data.find("type"));
    flipX_ = LevelValues::looseFlag(data.find("flip_x"));
    flipY_ = LevelValues::looseFlag(data.find("flip_y"));
    zOrder_ = LevelValues::intValue(data.find("z_order"));
    scaleVect_ = cpv(LevelValues::floatValue(data.find("scale_x")), LevelValues::floatValue(data.find("scale_y")));
    width_ = LevelValues::floatValue(data.find("width"));
    height_ = LevelValues::floatValue(data.find("height"));
    radius_ = LevelValues::floatValue(data.find("radius"));
    pos_ = LevelDataReader::vectForString(data.find("pos"));

    const PlistValue* center = data.find("rotationCenter");
    // The rotation centre falls back to the record's position when the key is missing or holds no
    // text.
    rotPos_ = LevelValues::nonEmptyText(center) ? LevelDataReader::vectForString(center) : pos_;
    anchorOffset_ = LevelDataReader::vectForString(data.find("anchor_offset"));

    float degrees = LevelValues::floatValue(data.find("rot"));
    // Degrees become a unit direction vector: for example, rot 90 gives radians of about 1.5708,
    // so rot_ is about (0, 1).
    float radians = static_cast<float>(static_cast<double>(degrees) * M_PI / 180.0);
    rot_ = cpv(std::cos(radians), std::sin(radians));

    spriteName_ = LevelValues::text(data.find("lh_sprite_name"));
    const PlistValue* custom = data.find("custom_data");
    // A custom_data entry that is not a dictionary is stored as an empty PlistValue.
    customData_ = custom && custom->isDict() ? *custom : PlistValue();
    batchNodeName_ = LevelValues::text(data.find("parent_sheet"));
    readParentName();

    const PlistValue* color = data.find("color");
    // A missing colour leaves the sprite opaque white.
    color_ = color ? LevelDataReader::colorFromString(color) : ccColor4B{255, 255, 255, 255};
    // When these keys are absent, addSat_ and addBright_ keep the values they already had.
    if (const PlistValue* v = data.find("additionalSaturation")) addSat_ = LevelValues::intValue(v);
    if (const PlistValue* v = data.find("additionalBrightness")) addBright_ = LevelValues::intValue(v);

    std::optional<std::string> pathID = LevelValues::text(data.find("path_id"));
    // Movement data is built only from custom data.
    movementData_ = hasCustomData() ? MovementData::dataForCustomData(customData_, pathID, reader) : nullptr;
    // A path is looked up only when a reader and a path id both exist, and either movement data
    // was built or the id has text.
    if ((movementData_ || (pathID && !pathID->empty())) && reader && pathID)
        setPath(reader->pathForID(*pathID));
}

void SpriteData::postInitWithdataReader(LevelDataReader* reader) { followPathLeader(reader); }

bool SpriteData::isStationary() const {
    return movementData_ && movementData_->isStationary() && !LevelDataReader::notStationaryTag(type_);
}

bool SpriteData::isStatic() const {
    // A record that notZentlatorDynamic reports true for is static whatever its movement.
    // Otherwise it must have stationary movement data and no parent name.
    if (notZentlatorDynamic()) return true;
    return isStationary() && !parentName_;
}

bool SpriteData::isMoving() const { return LevelValues::looseFlag(custom("isMoving")); }

cpBody* SpriteData::createBody() const {
    // A body of infinite mass is a rogue body that only the game moves.
    cpBody* body = isStatic() ? PhysicsBody::newStaticBody() : PhysicsBody::newBody(INFINITY, INFINITY);
    // The body is only made and placed at pos_; it is not added to any space here.
    PhysicsBody::setPosition(body, pos_);
    return body;
}
