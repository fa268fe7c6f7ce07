#pragma once
// The two folders the game knows: the bundle (read-only data files, looked up by file name in
// one flat folder) and the documents folder (saves, settings, user defaults).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Files {

// Bundle folder; defaults to "content" beside the working directory, or $ZENT_BUNDLE_DIR.
void setBundleDir(const std::filesystem::path& dir);
const std::filesystem::path& bundleDir();

// Documents folder; defaults to $XDG_DATA_HOME/zent (or ~/.local/share/zent). Created on first use.
void setDocumentsDir(const std::filesystem::path& dir);
const std::filesystem::path& documentsDir();

// Full path of a bundle file. Any folder part of `name` is ignored: only the last path component
// is looked up. When `extension` is not empty it replaces the extension of the name ("a/b.png",
// "plist" -> "<bundle>/b.plist"). Empty when the file does not exist.
std::optional<std::filesystem::path> bundlePath(std::string_view name, std::string_view extension = "");

// Path of a file in the documents folder (whether or not it exists). The name is reduced to its
// last path component, so it can never leave the folder.
std::filesystem::path documentsPath(std::string_view name);

// Whole-file reads; empty optional when the file cannot be read.
std::optional<std::vector<uint8_t>> readBytes(const std::filesystem::path& path);
std::optional<std::string> readText(const std::filesystem::path& path);

// Atomic replace: writes a temporary file of a name of its own in the same folder ("<name>.tmp-"
// with the process id and a serial number), flushes and fsyncs it, keeps the previous file as
// "<name>.bak", renames over and fsyncs the folder. False on any failure, with the previous file
// left in place and the temporary file removed.
bool writeAtomically(const std::filesystem::path& path, const void* data, size_t size);

// Removes the temporary files that writeAtomically leaves behind when the program is killed in
// the middle of a save: files directly in `dir` named "<name>.tmp-<pid>-<n>" (or the same with
// ".bak" after it, the backup link made beside it) whose writing process is gone or that have
// not been touched for a minute (a save takes milliseconds; a process id may have been reused).
// Nothing else in the folder is touched. Returns how many files were removed.
int removeStaleTemporaryFiles(const std::filesystem::path& dir);

}  // namespace Files
