/*
 * Checks Screenshot's PNG writer and reader. A 5x3 RGBA buffer is written into a per-process
 * temporary folder and must read back with the same size and bytes, with no ".tmp" file left
 * beside it. Bad sizes, short or long buffers, a missing folder, a missing file and a truncated
 * PNG must each be refused. Each test removes that folder at its end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Screenshot.h"

namespace fs = std::filesystem;

namespace {
fs::path tempFile(const char* name) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("zent-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}
}  // namespace

TEST(Screenshot, PngRoundTripKeepsRowsAndChannels) {
    const int w = 5, h = 3;
    std::vector<uint8_t> rgba(w * h * 4);
    // i*7+1 gives neighbouring bytes different values, wrapping past 255 (index 59 gives 414,
    // stored as 158), so a swapped channel or row would show.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + 1);
    fs::path p = tempFile("round.png");
    ASSERT_TRUE(Screenshot::writePng(p, w, h, rgba));
    EXPECT_FALSE(fs::exists(fs::path(p.string() + ".tmp")));
    int rw = 0, rh = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(Screenshot::readPng(p, rw, rh, back));
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, rgba);
    fs::remove_all(p.parent_path());
}

TEST(Screenshot, BadInputIsRefusedWithoutLeavingFiles) {
    fs::path p = tempFile("bad.png");
    std::vector<uint8_t> four(4, 0);
    EXPECT_FALSE(Screenshot::writePng(p, 0, 1, {}));
    EXPECT_FALSE(Screenshot::writePng(p, 1, -1, four));
    EXPECT_FALSE(Screenshot::writePng(p, 2, 1, four));  // too few bytes for 2x1
    // One pixel needs exactly 4 bytes, so a buffer that is too long is refused as well.
    EXPECT_FALSE(Screenshot::writePng(p, 1, 1, std::vector<uint8_t>(5)));
    EXPECT_FALSE(fs::exists(p));
    EXPECT_FALSE(Screenshot::writePng(p.parent_path() / "missing-folder" / "x.png", 1, 1, four));

    int w = 0, h = 0;
    std::vector<uint8_t> out;
    EXPECT_FALSE(Screenshot::readPng(p.parent_path() / "nothing.png", w, h, out));
    // The eight-byte PNG signature followed by plain text, so the refusal has to come from what
    // follows the signature.
    std::ofstream(p, std::ios::binary) << "\x89PNG\r\n\x1a\n-truncated";
    EXPECT_FALSE(Screenshot::readPng(p, w, h, out));
    fs::remove_all(p.parent_path());
}
