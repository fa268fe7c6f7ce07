#pragma once
// Finds the game's data files. Every file lies flat in the bundle folder and is found by its
// name and extension; the relative folder callers name is kept for their readability only.
#include <optional>
#include <string>
#include <string_view>

class CrossPlatformPaths {
public:
    // Full path of the bundle file named `name` (any folder and extension it carries are
    // dropped) with `extension`, or none when there is no such file. With an empty extension the
    // name is looked up with the extension it carries.
    static std::optional<std::string> crossplatformPathFor(std::string_view name, std::string_view extension,
                                                           std::string_view relativePath = ".");
    // "<level>.cpd".
    static std::optional<std::string> levelFileForLevelName(std::string_view levelName);
    // The sheet's image: "png" when `sharp` or when compressed textures are off, else "pvr".
    static std::optional<std::string> spritesheetPngFileForSheet(std::string_view sheetName, bool sharp);
    static std::optional<std::string> spritesheetPngFileForSheet(std::string_view sheetName);
    static std::optional<std::string> spritesheetPlistFileForSheet(std::string_view sheetName);
    static std::optional<std::string> levelsSettingsFile();
    static std::optional<std::string> levelsListFile();
    static std::optional<std::string> tutorialListFile();
    // Folders are not looked up: always none.
    static std::optional<std::string> crossplatformPathForDirRelativePath(std::string_view relativePath);
};
