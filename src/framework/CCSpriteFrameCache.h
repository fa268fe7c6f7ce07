#pragma once
// Sprite frames by name, loaded from sprite-sheet property lists. A sheet is a dictionary with
// "frames" (frame name -> frame record) and "metadata" ("format", "textureFileName"). Four
// record formats are read:
//   0: "x", "y", "width", "height", "offsetX", "offsetY", "originalWidth", "originalHeight"
//   1: "frame" "{{x,y},{w,h}}", "offset" "{x,y}", "sourceSize" "{w,h}"
//   2: as 1, plus "rotated" (stored turned 90 degrees clockwise) and "sourceColorRect"
//   3: "textureRect", "spriteOffset", "spriteSourceSize", "spriteSize", "textureRotated", "aliases"
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/CCSpriteFrame.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

// One frame as a sheet describes it, before it is tied to a texture.
struct CCSpriteSheetFrameDef {
    std::string name;
    CCRect rect;           // texture pixels, y down; the upright picture's size
    bool rotated = false;
    CCPoint offset;        // of the trimmed picture's centre from the untrimmed centre, y up
    CCSize sourceSize;     // untrimmed size
    std::vector<std::string> aliases;
};

struct CCSpriteSheetDef {
    int format = 0;
    std::string textureFileName;  // from the metadata; empty when the sheet names none
    std::vector<CCSpriteSheetFrameDef> frames;
    std::vector<std::string> skipped;  // one reason per frame record that was left out
};

class CCSpriteFrameCache : public Ref {
public:
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();
    // Chooses the second shared instance instead of the first (a class-wide switch, off at start).
    static void useMainCache(bool useSecond);

    // Reads a sheet's dictionary. A sheet whose structure is wrong (not a dictionary, no
    // "frames" dictionary, an unknown format) gives nothing and the reason in `error`; a frame
    // record with missing keys, bad vector texts or non-finite numbers is left out and noted
    // in `skipped`.
    static std::optional<CCSpriteSheetDef> parseSheet(const PlistValue& sheet, std::string* error = nullptr);

    // Loads a sheet file (an existing path, or a bundle file name). The image is the sheet's
    // "textureFileName", else the sheet's name with ".png"; it is looked for next to the sheet
    // first, then in the bundle. A file already loaded is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture);
    // The same with the image read in `pixelFormat`; the default pixel format is restored after.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName, int pixelFormat);
    // Adds the frames of an already read sheet. Frames reaching outside the texture are left out
    // with a logged error. Returns the names added.
    std::vector<std::string> addSpriteFramesWithDictionary(const PlistValue& sheet, CCTexture2D* texture);
    void addSpriteFrame(CCSpriteFrame* frame, const std::string& name);

    // The frame of that name (or of an alias), or null.
    CCSpriteFrame* spriteFrameByName(const std::string& name) const;
    // Every loaded frame by name.
    const std::unordered_map<std::string, RefPtr<CCSpriteFrame>>& spriteFrames() const { return frames_; }

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames a sheet file added and forgets that the file was loaded.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // The sheet files loaded so far, by the name they were loaded under.
    bool isFileLoaded(const std::string& plist) const { return loadedFileNames_.count(plist) != 0; }
    void markFileLoaded(const std::string& plist) { loadedFileNames_.insert(plist); }
    const std::set<std::string>& loadedFileNames() const { return loadedFileNames_; }

private:
    bool loadFile(const std::string& plist, const std::string* textureFile, CCTexture2D* texture);

    std::unordered_map<std::string, RefPtr<CCSpriteFrame>> frames_;
    std::unordered_map<std::string, std::string> aliases_;
    std::set<std::string> loadedFileNames_;
    std::unordered_map<std::string, std::vector<std::string>> framesByFile_;
};
