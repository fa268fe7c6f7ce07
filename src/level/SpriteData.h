#pragma once
// A sprite record of a level file: a point-like entity (a placed sprite, a spawn point, an event,
// a sound source, a goal setting, a script reference...).
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "framework/CCGeometry.h"
#include "level/GameEntityData.h"

class SpriteData : public GameEntityData {
public:
    static RefPtr<SpriteData> initWithData(const PlistValue& data, LevelDataReader* reader);
    // Fills a record already made (subclasses such as LevelSettings2 use it).
    void readData(const PlistValue& data, LevelDataReader* reader);

    void postInitWithdataReader(LevelDataReader* reader) override;
    bool isStationary() const override;
    bool isStatic() const override;
    cpVect rot() const override { return rot_; }
    cpVect rotPos() const override { return rotPos_; }
    // Custom "isMoving" as a loose flag.
    bool isMoving() const;
    // A new body at `pos`: static when isStatic, else of infinite mass and moment. Owned by the
    // caller.
    cpBody* createBody() const;

    const std::optional<std::string>& spriteName() const { return spriteName_; }
    void setSpriteName(std::optional<std::string> s) { spriteName_ = std::move(s); }
    const std::optional<std::string>& batchNodeName() const { return batchNodeName_; }
    void setBatchNodeName(std::optional<std::string> s) { batchNodeName_ = std::move(s); }
    void setRotPos(cpVect p) { rotPos_ = p; }
    void setRot(cpVect r) { rot_ = r; }
    bool flipX() const { return flipX_; }
    void setFlipX(bool f) { flipX_ = f; }
    bool flipY() const { return flipY_; }
    void setFlipY(bool f) { flipY_ = f; }
    float width() const { return width_; }
    void setWidth(float v) { width_ = v; }
    float height() const { return height_; }
    void setHeight(float v) { height_ = v; }
    float radius() const { return radius_; }
    void setRadius(float v) { radius_ = v; }
    ccColor4B color() const { return color_; }
    void setColor(ccColor4B c) { color_ = c; }

private:
    std::optional<std::string> spriteName_;
    std::optional<std::string> batchNodeName_;
    cpVect rotPos_ = cpvzero;
    cpVect rot_ = cpv(1, 0);
    bool flipX_ = false;
    bool flipY_ = false;
    float width_ = 0, height_ = 0, radius_ = 0;
    ccColor4B color_{255, 255, 255, 255};
};
