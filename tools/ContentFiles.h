#pragma once
// File output of the content tool: every generated file is written whole and only when its bytes
// changed, so regenerating an up-to-date bundle touches nothing.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// Writes `bytes` to `path` unless the file already holds exactly these bytes. False (logged) on failure.
bool writeFile(const std::filesystem::path& path, std::string_view bytes);

// The names of every file written (or found up to date) through writeFile since the last reset.
const std::vector<std::string>& writtenFiles();
void resetWrittenFiles();

}  // namespace content
