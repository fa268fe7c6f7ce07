#pragma once
// A batch-node record of a level file: one sprite-sheet layer of the level, and the gradient
// settings that layers and filled shapes read from their custom data.
#include <optional>
#include <string>

#include "framework/CCGeometry.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LevelDataReader;

class BatchNodeData : public Ref {
public:
    // Framework texture pixel formats used by level layers.
    static constexpr int kPixelFormatRGBA8888 = 0;
    static constexpr int kPixelFormatA8 = 3;
    static constexpr int kPixelFormatRGBA4444 = 6;
    static constexpr int kPixelFormatPVRTC4 = 8;

    static RefPtr<BatchNodeData> initWithData(const PlistValue& data, LevelDataReader* reader);
    // The two sheets every level has: "slime" (z -1, tag 106) and "explotest" (z 0, never black).
    static RefPtr<BatchNodeData> slimeBNData();
    static RefPtr<BatchNodeData> particlesBNData();

    // Whether compressed textures are in use decides what "PVRTC" means; by default the user
    // default "USE_PVRTC" is read. Tests replace the source.
    static bool usePVRTC();

    // Gradient settings of a custom-data dictionary.
    static bool drawGradient(const PlistValue& customData);
    static ccColor4F gradientTopColor(const PlistValue& customData);
    static ccColor4F gradientbottomColor(const PlistValue& customData);
    static float gradientOffset(const PlistValue& customData);
    static float gradientLength(const PlistValue& customData);

    // "<sheet>.plist".
    std::string plistFileName() const { return sheetName_.value_or("") + ".plist"; }
    // Layers at z 0 or more are drawn black unless the record says never.
    bool isBlack() const { return zOrder_ >= 0 && !neverBlack_; }

    const std::string& ID() const { return ID_; }
    void setID(std::string s) { ID_ = std::move(s); }
    const PlistValue& customData() const { return customData_; }
    void setCustomData(PlistValue d) { customData_ = std::move(d); }
    const std::optional<std::string>& sheetName() const { return sheetName_; }
    void setSheetName(std::optional<std::string> s) { sheetName_ = std::move(s); }
    int zOrder() const { return zOrder_; }
    void setZOrder(int z) { zOrder_ = z; }
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    bool isVisible() const { return isVisible_; }
    void setIsVisible(bool v) { isVisible_ = v; }
    int pixelFormat() const { return pixelFormat_; }
    void setPixelFormat(int f) { pixelFormat_ = f; }
    bool neverBlack() const { return neverBlack_; }
    void setNeverBlack(bool v) { neverBlack_ = v; }
    bool useMultiTC() const { return useMultiTC_; }
    void setUseMultiTC(bool v) { useMultiTC_ = v; }
    bool isStenciled() const { return isStenciled_; }
    void setIsStenciled(bool v) { isStenciled_ = v; }

private:
    std::string ID_;
    PlistValue customData_;
    std::optional<std::string> sheetName_;
    int zOrder_ = 0;
    int type_ = 0;
    bool isVisible_ = true;
    int pixelFormat_ = 0;
    bool neverBlack_ = false;
    bool useMultiTC_ = false;
    bool isStenciled_ = false;
};
