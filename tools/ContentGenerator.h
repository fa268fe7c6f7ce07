#pragma once
// Makes the whole generated part of the bundle.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// Writes every generated file into `dir` (created when missing) and, last, the list of their names
// "generated_files.txt". Files whose bytes are unchanged are left untouched. False when anything failed.
bool generateAll(const std::filesystem::path& dir);

// Name of the list of generated files the generator writes last.
inline constexpr const char* kGeneratedList = "generated_files.txt";

}  // namespace content
