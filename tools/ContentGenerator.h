#pragma once
// Makes the whole generated part of the bundle.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace content {

// A step run after the others on the finished bundle folder; it adds the names it wrote.
using LastStep = std::function<bool(const std::filesystem::path& dir, std::vector<std::string>& written)>;

// Writes every generated file into `dir` (created when missing), runs `lastStep` when given and,
// last, the list of their names "generated_files.txt". Files whose bytes are unchanged are left
// untouched. False when anything failed.
bool generateAll(const std::filesystem::path& dir, const LastStep& lastStep = {});

// Name of the list of generated files the generator writes last.
inline constexpr const char* kGeneratedList = "generated_files.txt";

}  // namespace content
