/*
 * Builds batch-node records from level-file dictionaries, plus the two built-in sheet records, and
 * reads gradient settings from custom-data dictionaries. initWithData maps each key onto a field
 * with a fixed fallback. The pixel format name goes through the level's pixel-format enum, and its
 * compressed case depends on usePVRTC.
 */
#include "level/BatchNodeData.h"

#include "app/Defaults.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/ZLEnumTypeDefinition.h"

bool BatchNodeData::usePVRTC() {
    // The Defaults instance answers when it exists; otherwise the user-default tag is read
    // directly.
    return Defaults::instance() ? Defaults::instance()->usePVRTC() : Defaults::boolWithTag("USE_PVRTC");
}

RefPtr<BatchNodeData> BatchNodeData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto b = makeRef<BatchNodeData>();
    b->ID_ = LevelValues::text(data.find("id")).value_or("");
    b->zOrder_ = LevelValues::intValue(data.find("z_order"));
    const PlistValue* custom = data.find("custom_data");
    // A missing or non-dictionary custom_data becomes an empty PlistValue, and the custom-data
    // flags below are read from that.
    b->customData_ = custom && custom->isDict() ? *custom : PlistValue();
    b->sheetName_ = LevelValues::text(data.find("sheet_name"));
    b->isStenciled_ = LevelValues::exactFlag(b->customData_.find("is_stenciled"));
    b->isVisible_ = true;
    // A missing key keeps the layer visible; only a present key decides.
    if (const PlistValue* v = data.find("hasChildSprites")) b->isVisible_ = LevelValues::exactFlag(v);
    const PlistValue* type = data.find("type");
    // An absent or empty type text gives type 0 without calling the tag reader.
    b->type_ = LevelValues::nonEmptyText(type) ? LevelDataReader::readTypeTag(type) : 0;
    b->neverBlack_ = LevelValues::exactFlag(b->customData_.find("neverBlack"));

    const PlistValue* format = data.find("pixelFormat");
    if (!format) {
        // No pixelFormat key means RGBA4444.
        b->pixelFormat_ = kPixelFormatRGBA4444;
    } else {
        switch (ZLPixelFormatTypeDef::instance()->enumForString(LevelValues::text(format).value_or(""))) {
        case 0: b->pixelFormat_ = kPixelFormatRGBA4444; break;
        case 1: b->pixelFormat_ = kPixelFormatRGBA8888; break;
        case 2: b->pixelFormat_ = kPixelFormatA8; break;
        // The compressed format is chosen only while PVRTC is in use; otherwise this case falls
        // back to RGBA4444.
        case 3: b->pixelFormat_ = usePVRTC() ? kPixelFormatPVRTC4 : kPixelFormatRGBA4444; break;
        // An unknown name gives 0, the same value as kPixelFormatRGBA8888.
        default: b->pixelFormat_ = 0; break;
        }
    }
    b->useMultiTC_ = LevelValues::exactFlag(b->customData_.find("multiTC"));
    return b;
}

RefPtr<BatchNodeData> BatchNodeData::slimeBNData() {
    auto b = makeRef<BatchNodeData>();
    b->ID_ = "slime";
    b->sheetName_ = "slime";
    b->zOrder_ = -1;
    b->type_ = 106;
    b->isVisible_ = true;
    return b;
}

RefPtr<BatchNodeData> BatchNodeData::particlesBNData() {
    auto b = makeRef<BatchNodeData>();
    b->ID_ = "explotest";
    b->sheetName_ = "explotest";
    b->zOrder_ = 0;
    b->type_ = 0;
    b->isVisible_ = true;
    b->neverBlack_ = true;
    return b;
}

bool BatchNodeData::drawGradient(const PlistValue& customData) {
    // Either flag alone turns the gradient on.
    return LevelValues::exactFlag(customData.find("customColorMode")) ||
           LevelValues::exactFlag(customData.find("gradDrawGradient"));
}

ccColor4F BatchNodeData::gradientTopColor(const PlistValue& customData) { return LevelDataReader::gradTopColor(customData); }
ccColor4F BatchNodeData::gradientbottomColor(const PlistValue& customData) {
    return LevelDataReader::gradBottomColor(customData);
}
float BatchNodeData::gradientOffset(const PlistValue& customData) {
    // The offset is stored under "gradientBottom", and the length below under "gradientHeight".
    return LevelValues::floatValue(customData.find("gradientBottom"));
}
float BatchNodeData::gradientLength(const PlistValue& customData) {
    return LevelValues::floatValue(customData.find("gradientHeight"));
}
