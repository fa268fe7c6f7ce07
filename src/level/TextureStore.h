#pragma once
// Decides which sprite sheets and textures are in memory. A few sheets named in
// "included_spritesheets.xml" are always active, loaded once at start; each level names the
// sheets it needs and the store keeps those still wanted (in the same pixel format), unloads the
// other per-level sheets and loads the new ones. It also caches textures of single image files,
// property-list files read as dictionaries, and the two repeating slime textures.
//
// Sheet names are property-list file names ("smoke60.plist"); a name without ".plist" anywhere is
// sanitised to "<name without extension>.plist".
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class CCSpriteFrameCache;

class TextureStore : public Ref {
public:
    // Framework pixel formats the store deals in.
    static constexpr int kPixelFormatRGBA8888 = 0;
    static constexpr int kPixelFormatRGBA4444 = 6;
    static constexpr int kPixelFormatPVRTC4 = 8;
    static constexpr int kPixelFormatPVRTC2 = 9;

    // Program start: default pixel format 6, a new store in the current slot, the always-active
    // sheets loaded (format 8 when "USE_PVRTC" is on, else 6).
    static void initializeTextureStore();
    // The store in the selected slot, or null before initializeTextureStore.
    static TextureStore* instance();
    static void setInstance(TextureStore* store);
    // Selects the main slot (true, the start state) or the second one.
    static void useMainTextureStore(bool useMain);
    // Per-level clean-up: drops the single-image and directly loaded textures.
    static void teardownLevel();
    // A cached property-list dictionary of a bundle file; a Null value when it cannot be read
    // (not cached, so a later call tries again).
    static const PlistValue& fileAsDict(const std::string& path);
    static std::string sanitizeName(const std::string& name);
    // Loads one sheet's frames from the bundle in a pixel format (once per sheet name). Returns the
    // names of the frames added; `loaded` (when given) tells whether the sheet is loaded now (a sheet
    // whose definitions or image cannot be read is not, and is tried again by a later call).
    static std::vector<std::string> addSpriteFramesWithCrossPlatformPath(CCSpriteFrameCache* cache, const std::string& sheetName,
                                                                         int pixelFormat, bool* loaded = nullptr);

    TextureStore();
    ~TextureStore() override;

    // Makes `sheets` the current per-level sheets, each in its format from `pixelFormats`
    // (0 when absent).
    void setCurrentSpriteSheets(const std::vector<std::string>& sheets, const std::map<std::string, int>& pixelFormats);
    void loadDynamicSheet(const std::string& name, int pixelFormat);
    void forgetDynamicSheet(const std::string& name);
    void forgetAllDynamicSheets();
    bool spritesheetLoaded(const std::string& name) const;
    bool spritesheetLoaded(const std::string& name, int pixelFormat) const;

    // GL texture name of an image file, loaded once until the next level teardown; 0 when the
    // image cannot be loaded.
    uint32_t loadFileToTexture(const std::string& file, bool repeat, bool useRGBA8888 = false);
    uint32_t loadFileToTextureAlphaFile(const std::string& file, const std::string& alphaFile, int pixelFormat = 0);

    const std::vector<std::string>& allwaysActiveSheets() const { return allwaysActiveSheets_; }
    const std::vector<RefPtr<CCTexture2D>>& allwaysActiveTextures() const { return allwaysActiveTextures_; }
    const std::set<std::string>& loadedSheetNames() const { return loadedSheetNames_; }
    const std::set<std::string>& dynamicSheetNames() const { return dynamicSheetNames_; }
    const std::map<std::string, int>& pixelFormats() const { return pixelFormats_; }
    uint32_t slimeTexture() const { return slimeTexture_ ? slimeTexture_->name() : 0; }
    uint32_t slimeTexture2() const { return slimeTexture2_ ? slimeTexture2_->name() : 0; }
    // The two slime pattern textures themselves (null when missing from the bundle).
    CCTexture2D* slimePatternTexture() const { return slimeTexture_.get(); }
    CCTexture2D* slimePatternTexture2() const { return slimeTexture2_.get(); }
    size_t loadedTextureCount() const { return loadedTextures_.size(); }
    size_t alphaTextureCount() const { return alphaTextures_.size(); }

private:
    void loadAllwaysActiveSheets();
    bool isAllwaysActive(const std::string& sanitized) const;

    std::vector<std::string> allwaysActiveSheets_;
    std::vector<RefPtr<CCTexture2D>> allwaysActiveTextures_;
    std::set<std::string> loadedSheetNames_;
    std::set<std::string> dynamicSheetNames_;
    std::map<std::string, int> pixelFormats_;
    // Frames each per-level sheet added, removed again when the sheet is forgotten.
    std::map<std::string, std::vector<std::string>> framesOfSheet_;
    std::unordered_map<std::string, RefPtr<CCSprite>> loadedTextures_;
    std::unordered_map<std::string, RefPtr<CCTexture2D>> alphaTextures_;
    std::unordered_map<std::string, PlistValue> loadedFiles_;
    RefPtr<CCTexture2D> slimeTexture_;
    RefPtr<CCTexture2D> slimeTexture2_;
};
