#pragma once
// What sprite records and construct records of a level file have in common: their ID, entity
// type tag, position, custom data, movement and the record they move with.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LevelDataReader;
class MovementData;
class PathData;

class GameEntityData : public Ref {
public:
    // The gear the record belongs to (construct records only).
    virtual std::optional<std::string> gearID() const { return std::nullopt; }
    virtual bool isStationary() const = 0;
    virtual bool isStatic() const = 0;
    // The editor marked the record as not dynamic: "zl_dynamic" is present and not "true".
    bool notZentlatorDynamic() const { return zentlatorDynamic_.has_value() && *zentlatorDynamic_ != "true"; }
    // Rotation as a unit vector (cosine, sine).
    virtual cpVect rot() const = 0;
    virtual cpVect rotPos() const = 0;
    // Second pass, run by the reader once every record of the file exists.
    virtual void postInitWithdataReader(LevelDataReader* reader) = 0;

    const std::string& ID() const { return ID_; }
    void setID(std::string id) { ID_ = std::move(id); }
    // The record's "custom_data" dictionary; a Null value when the record has none.
    const PlistValue& customData() const { return customData_; }
    bool hasCustomData() const { return customData_.isDict(); }
    void setCustomData(PlistValue d) { customData_ = std::move(d); }
    // One key of the custom data, or nullptr.
    const PlistValue* custom(std::string_view key) const { return customData_.find(key); }
    MovementData* movementData() const { return movementData_.get(); }
    void setMovementData(RefPtr<MovementData> m);
    const std::optional<std::string>& parentName() const { return parentName_; }
    void setParentName(std::optional<std::string> n) { parentName_ = std::move(n); }
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    // The path record the entity follows (not kept: the reader owns it), or nullptr.
    PathData* path() const;
    void setPath(PathData* p);
    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    LevelDataReader* dataReader() const;
    void setDataReader(LevelDataReader* r);
    cpVect anchorOffset() const { return anchorOffset_; }
    void setAnchorOffset(cpVect p) { anchorOffset_ = p; }
    int zOrder() const { return zOrder_; }
    void setZOrder(int z) { zOrder_ = z; }
    const std::optional<std::string>& includedIfString() const { return includedIfString_; }
    void setIncludedIfString(std::optional<std::string> s) { includedIfString_ = std::move(s); }
    const std::optional<std::string>& zentlatorDynamic() const { return zentlatorDynamic_; }
    void setZentlatorDynamic(std::optional<std::string> s) { zentlatorDynamic_ = std::move(s); }
    int addSat() const { return addSat_; }
    void setAddSat(int v) { addSat_ = v; }
    int addBright() const { return addBright_; }
    void setAddBright(int v) { addBright_ = v; }
    cpVect scaleVect() const { return scaleVect_; }
    void setScaleVect(cpVect v) { scaleVect_ = v; }

    // The text of a custom key that is present and not empty ("pathParent" ...).
    std::optional<std::string> customText(std::string_view key) const;

    GameEntityData();
    ~GameEntityData() override;

protected:
    // Parent name from custom "pathParent", else "customPathParent"; empty texts count as none.
    void readParentName();
    // Copies the path and movement of the record named by custom "pathLeaderId" when this record
    // has custom data and no path of its own.
    void followPathLeader(LevelDataReader* reader);

    std::string ID_;
    PlistValue customData_;
    RefPtr<MovementData> movementData_;
    std::optional<std::string> parentName_;
    int type_ = 0;
    WeakRef<PathData> path_;
    cpVect pos_ = cpvzero;
    WeakRef<LevelDataReader> dataReader_;
    cpVect anchorOffset_ = cpvzero;
    int zOrder_ = 0;
    std::optional<std::string> includedIfString_;
    std::optional<std::string> zentlatorDynamic_;
    int addSat_ = 0;
    int addBright_ = 0;
    cpVect scaleVect_ = cpvzero;
};
