#pragma once
// PNG files of what the screen showed, written with libpng.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Screenshot {

// Writes `rgba` (width * height * 4 bytes, top row first) as an 8-bit RGBA PNG. The file is
// written to a temporary name and renamed into place, so a failed write leaves no partial file.
// False (with a logged error) on bad sizes or any I/O failure.
bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba);

// Reads a PNG into RGBA rows, top row first. False (with a logged warning) when the file is
// missing or not a readable PNG.
bool readPng(const std::filesystem::path& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace Screenshot
