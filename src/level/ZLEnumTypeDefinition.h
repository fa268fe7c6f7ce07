#pragma once
// The level format's small enumerations: each converts between the names written in level files
// and integers, and tells the level editor which values an entity may take. Every enumeration is
// a singleton (instance()).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The level editor's view of an entity: what kind of record it is (0 sprite, 1 construct,
// 2 batch node) and its entity type tag.
struct ZLEntity {
    int kind = 0;
    int typeTag = 0;
};

class ZLEnumTypeDefinition {
public:
    virtual ~ZLEnumTypeDefinition() = default;
    // The value at an index: the index itself in every enumeration.
    virtual int tagForNdx(int ndx) const { return ndx; }
    virtual int enumForString(std::string_view name) const = 0;
    virtual std::optional<std::string> nameForNdx(int value) const = 0;
    virtual std::vector<int> supportedTypesForEntity(const ZLEntity& entity) const = 0;
};

// An enumeration given by a table of names with values 0..n-1.
class ZLTableEnumTypeDef : public ZLEnumTypeDefinition {
public:
    int enumForString(std::string_view name) const override;
    std::optional<std::string> nameForNdx(int value) const override;
    std::vector<int> supportedTypesForEntity(const ZLEntity&) const override { return supported_; }

protected:
    ZLTableEnumTypeDef(std::vector<std::string> names, int noMatch, std::vector<int> supported)
        : names_(std::move(names)), noMatch_(noMatch), supported_(std::move(supported)) {}
    std::vector<std::string> names_;
    int noMatch_;
    std::vector<int> supported_;
};

// Entity type tags; the conversions are LevelDataReader::findTypeTagForString / stringForType.
class ZLEntityTypeDef : public ZLEnumTypeDefinition {
public:
    static ZLEntityTypeDef* instance();
    int enumForString(std::string_view name) const override;
    std::optional<std::string> nameForNdx(int value) const override;
    std::optional<std::string> nameForTypeTag(int value) const { return nameForNdx(value); }
    std::vector<int> supportedTypesForEntity(const ZLEntity& entity) const override;
};

class ZLRunLayerTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLRunLayerTypeDef* instance();
    ZLRunLayerTypeDef();
};

class ZLBrushTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLBrushTypeDef* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    ZLBrushTypeDef();
};

// Batch-node pixel formats as written in level files (not the framework's format numbers).
class ZLPixelFormatTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLPixelFormatTypeDef* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    ZLPixelFormatTypeDef();
};

class ZLLockDrawingDrawModeTypeDefinition : public ZLTableEnumTypeDef {
public:
    static ZLLockDrawingDrawModeTypeDefinition* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    ZLLockDrawingDrawModeTypeDefinition();
};

class ZLTextDirectionTypeDefinition : public ZLTableEnumTypeDef {
public:
    static ZLTextDirectionTypeDefinition* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    ZLTextDirectionTypeDefinition();
};

class ZLStarColorTypeDefinition : public ZLTableEnumTypeDef {
public:
    static ZLStarColorTypeDefinition* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    ZLStarColorTypeDefinition();
};

class ZLMapAreaTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLMapAreaTypeDef* instance();
    static std::optional<std::string> nameForEnum(int value) { return instance()->nameForNdx(value); }
    // Areas that start locked: "F", "S", "V", "P" and "B".
    static bool initiallyLocked(int area);
    ZLMapAreaTypeDef();
};

class ZLBehaviourTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLBehaviourTypeDef* instance();
    ZLBehaviourTypeDef();
    std::vector<int> supportedTypesForEntity(const ZLEntity& entity) const override;
};

class ZLConstraintTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLConstraintTypeDef* instance();
    ZLConstraintTypeDef();
};

class ZLHummerTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLHummerTypeDef* instance();
    ZLHummerTypeDef();
};

class ZLParticleTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLParticleTypeDef* instance();
    ZLParticleTypeDef();
};

class ZLChainSoundGroupTypeDef : public ZLTableEnumTypeDef {
public:
    static ZLChainSoundGroupTypeDef* instance();
    ZLChainSoundGroupTypeDef();
};
