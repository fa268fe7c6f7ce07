/*
 * Maps the game's named data files to full paths in the bundle. Every lookup goes through
 * crossplatformPathFor, which hands the name and extension to Files::bundlePath and turns the
 * found path into text. The other methods only fix the extension, and for sprite sheets they pick
 * between the png and pvr image by the USE_PVRTC user default.
 */
#include "app/CrossPlatformPaths.h"

#include <filesystem>

#include "app/Defaults.h"
#include "platform/Files.h"

std::optional<std::string> CrossPlatformPaths::crossplatformPathFor(std::string_view name, std::string_view extension,
                                                                    std::string_view /*relativePath*/) {
    // An empty name is answered with none before the bundle is searched.
    if (name.empty()) return std::nullopt;
    // An empty extension keeps the name's own: "font.fnt" with "" finds "font.fnt".
    auto path = Files::bundlePath(name, extension);
    if (!path) return std::nullopt;
    return path->string();
}

std::optional<std::string> CrossPlatformPaths::levelFileForLevelName(std::string_view levelName) {
    return crossplatformPathFor(levelName, "cpd", ".");
}

std::optional<std::string> CrossPlatformPaths::spritesheetPngFileForSheet(std::string_view sheetName, bool sharp) {
    // Reads USE_PVRTC the same way whether or not the Defaults instance has been made yet.
    bool compressed = Defaults::instance() ? Defaults::instance()->usePVRTC() : Defaults::boolWithTag("USE_PVRTC");
    // A sharp sheet is always the png, even when compressed textures are on.
    if (sharp || !compressed) return crossplatformPathFor(sheetName, "png", "../spritesheets");
    return crossplatformPathFor(sheetName, "pvr", "../pvrtc");
}

std::optional<std::string> CrossPlatformPaths::spritesheetPngFileForSheet(std::string_view sheetName) {
    return spritesheetPngFileForSheet(sheetName, false);
}

std::optional<std::string> CrossPlatformPaths::spritesheetPlistFileForSheet(std::string_view sheetName) {
    return crossplatformPathFor(sheetName, "plist", "../spritesheets");
}

std::optional<std::string> CrossPlatformPaths::levelsSettingsFile() { return crossplatformPathFor("level_settings", "zov"); }

std::optional<std::string> CrossPlatformPaths::levelsListFile() { return crossplatformPathFor("level_names", "xml"); }

std::optional<std::string> CrossPlatformPaths::tutorialListFile() { return crossplatformPathFor("help_levels", "xml"); }

std::optional<std::string> CrossPlatformPaths::crossplatformPathForDirRelativePath(std::string_view) {
    return std::nullopt;
}
