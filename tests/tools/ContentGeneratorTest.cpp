// The generated bundle: reproducible bytes, sheets whose frames fit their images, readable fonts
// and sounds, and a .gitignore that keeps every generated file out of the repository.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "BundleFixture.h"
#include "ContentGenerator.h"
#include "SpriteSheet.h"
#include "platform/Files.h"

namespace fs = std::filesystem;
using namespace bundletest;

namespace {

// Decodes the PNG with cairo and returns its width and height, or {-1, -1} when the file does not
// load as a PNG. Cairo hands back an error surface rather than no surface, so destroying it is
// still valid on failure. Callers assert a width above 0 to catch a missing or broken image.
std::pair<int, int> pngSize(const fs::path& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    std::pair<int, int> size{-1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
}

// Reads the list the generator writes next to its output and drops empty lines, such as the one a
// trailing newline leaves. Duplicates stay in the vector; every caller folds the names into a set.
std::vector<std::string> generatedNames() {
    std::vector<std::string> names;
    for (const auto& line : readLines(generatedDir() / content::kGeneratedList))
        if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace

// Builds a second full bundle in a temp directory named after the process id, so parallel test
// processes do not share it. It then compares file names and bytes with the bundle in
// generatedDir(). Removing the directory first clears what an earlier run with the same id left
// behind.
TEST(ContentGenerator, SameBytesEveryRun) {
    fs::path second = fs::temp_directory_path() / ("zent_bundle_again_" + std::to_string(::getpid()));
    fs::remove_all(second);
    ASSERT_TRUE(content::generateAll(second));
    std::set<std::string> a, b;
    for (const auto& e : fs::directory_iterator(generatedDir())) a.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(second)) b.insert(e.path().filename().string());
    EXPECT_EQ(a, b);
    // Without a floor, two empty or half-written directories would compare equal and pass.
    EXPECT_GT(a.size(), 50u);
    for (const auto& name : a) {
        auto x = Files::readBytes(generatedDir() / name), y = Files::readBytes(second / name);
        // Both reads must succeed before either result is dereferenced; a failed read stops this
        // test.
        ASSERT_TRUE(x && y) << name;
        // Compared with EXPECT_TRUE rather than EXPECT_EQ, so a failure names the file instead of
        // printing both byte buffers.
        EXPECT_TRUE(*x == *y) << name << " differs between two runs";
    }
    fs::remove_all(second);
}

// The second generateAll runs on a directory that is already complete, so an up-to-date file must
// keep its modification time.
TEST(ContentGenerator, RegeneratingLeavesUpToDateFilesUntouched) {
    fs::path dir = fs::temp_directory_path() / ("zent_bundle_touch_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_TRUE(content::generateAll(dir));
    auto before = fs::last_write_time(dir / "zent_parts.png");
    ASSERT_TRUE(content::generateAll(dir));
    EXPECT_EQ(before, fs::last_write_time(dir / "zent_parts.png"));
    fs::remove_all(dir);
}

// The list plus the list file itself must equal the directory's contents. A stale file left in
// generatedDir() fails the test, and so does a written file the list leaves out.
TEST(ContentGenerator, ListsExactlyTheFilesItWrote) {
    std::set<std::string> listed;
    for (const auto& n : generatedNames()) listed.insert(n);
    listed.insert(content::kGeneratedList);
    std::set<std::string> present;
    for (const auto& e : fs::directory_iterator(generatedDir())) present.insert(e.path().filename().string());
    EXPECT_EQ(listed, present);
}

// Lines are matched exactly, after blank lines and '#' comments are dropped. A wildcard pattern
// that would cover a file therefore does not count as listing it.
TEST(ContentGenerator, GitignoreCoversEveryGeneratedFileAndNoHandWrittenOne) {
    std::set<std::string> ignored;
    for (const auto& line : readLines(sourceContentDir() / ".gitignore"))
        if (!line.empty() && line[0] != '#') ignored.insert(line);
    for (const auto& n : generatedNames()) EXPECT_TRUE(ignored.count(n)) << n << " is missing from content/.gitignore";
    for (const char* handWritten : {"sound_settings.txt", "localisations_escaped.csv", "level01.cpd", "level02.cpd"})
        EXPECT_FALSE(ignored.count(handWritten)) << handWritten;
}

TEST(SpriteSheets, FramesLieInsideTheirImageAndDoNotOverlap) {
    int sheets = 0;
    for (const auto& e : fs::directory_iterator(generatedDir())) {
        if (e.path().extension() != ".plist") continue;
        Plist p = readPlist(e.path());
        ASSERT_TRUE(p.root) << e.path();
        plist_t frames = plist_dict_get_item(p.root, "frames");
        plist_t meta = plist_dict_get_item(p.root, "metadata");
        // A property list without a "frames" dictionary is some other data file and is neither
        // counted nor checked.
        if (!frames) continue;  // not a sheet
        ++sheets;
        SCOPED_TRACE(e.path().filename().string());
        ASSERT_TRUE(meta);
        // Starts at 0, so a sheet whose format is not read fails the check for 2 or 3 below.
        uint64_t format = 0;
        plist_get_uint_val(plist_dict_get_item(meta, "format"), &format);
        // Format 3 (the world map's square sheets) names its keys differently.
        EXPECT_TRUE(format == 2u || format == 3u) << format;
        const bool f3 = format == 3u;
        const char* frameKey = f3 ? "textureRect" : "frame";
        const char* sourceKey = f3 ? "spriteSourceSize" : "sourceSize";
        const char* rotatedKey = f3 ? "textureRotated" : "rotated";
        auto texture = str(plist_dict_get_item(meta, "textureFileName"));
        ASSERT_TRUE(texture);
        auto [w, h] = pngSize(generatedDir() / *texture);
        ASSERT_GT(w, 0) << *texture;
        if (f3) { EXPECT_EQ(w, h) << "a format-3 sheet is square"; }
        // The size the metadata declares must match the decoded texture. A sheet whose picture was
        // repacked without updating the metadata fails here.
        auto size = vec(str(plist_dict_get_item(meta, "size")).value_or(""));
        ASSERT_TRUE(size);
        EXPECT_EQ(size->first, w);
        EXPECT_EQ(size->second, h);

        // Keyed by the frame's rectangle text, so aliases that name the same rectangle collapse
        // into one entry. Otherwise an alias would be reported as overlapping its own original.
        std::map<std::string, std::vector<double>> rects;  // distinct rectangles (aliases share one)
        for (const auto& name : keys(frames)) {
            plist_t f = plist_dict_get_item(frames, name.c_str());
            auto r = rect(str(plist_dict_get_item(f, frameKey)).value_or(""));
            ASSERT_TRUE(r) << name;
            // r is x, y, width, height. The origin must be non-negative, the size positive, and
            // the far edges within the image. For example, x = 1000 and width = 30 on a 1024-wide
            // image gives 1030 > 1024, which fails.
            EXPECT_GE((*r)[0], 0) << name;
            EXPECT_GE((*r)[1], 0) << name;
            EXPECT_GT((*r)[2], 0) << name;
            EXPECT_GT((*r)[3], 0) << name;
            EXPECT_LE((*r)[0] + (*r)[2], w) << name;
            EXPECT_LE((*r)[1] + (*r)[3], h) << name;
            auto src = vec(str(plist_dict_get_item(f, sourceKey)).value_or(""));
            ASSERT_TRUE(src) << name;
            // The source size must equal the frame's own size, so no frame is trimmed or offset
            // inside a larger source.
            EXPECT_EQ(src->first, (*r)[2]);
            EXPECT_EQ(src->second, (*r)[3]);
            // Starts at 1, so the check only passes once a false flag has been read into it.
            uint8_t rotated = 1;
            plist_get_bool_val(plist_dict_get_item(f, rotatedKey), &rotated);
            EXPECT_FALSE(rotated);
            rects[str(plist_dict_get_item(f, frameKey)).value()] = *r;
        }
        std::vector<std::vector<double>> list;
        for (auto& [k, r] : rects) list.push_back(r);
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const auto &a = list[i], &b = list[j];
                // Two axis-aligned rectangles are apart when one ends at or before the other
                // begins on either axis. Rectangles that share an edge count as apart: a =
                // {0,0,10,10} and b = {10,0,5,5} give 0+10 <= 10.
                bool apart = a[0] + a[2] <= b[0] || b[0] + b[2] <= a[0] || a[1] + a[3] <= b[1] || b[1] + b[3] <= a[1];
                EXPECT_TRUE(apart) << "frames overlap";
            }
        }
    }
    // Guards against a loop that skipped every file and so checked nothing.
    EXPECT_GE(sheets, 8);
}

// Forty pictures of varied size: i = 1 gives 67 x 73, i = 2 gives 104 x 126. One 700-wide picture
// carries an alias. The alias gets a frame entry of its own, hence one more frame than pictures.
TEST(SpriteSheets, PackerKeepsEveryPictureAndGrowsThePage) {
    std::vector<content::SheetPicture> pics;
    for (int i = 0; i < 40; ++i)
        pics.push_back({"p" + std::to_string(i), 30 + (i * 37) % 200, 20 + (i * 53) % 150, nullptr, {}});
    pics.push_back({"wide", 700, 10, nullptr, {"wide_alias"}});
    auto packed = content::packSheet(pics, 1024);
    EXPECT_EQ(packed.frames.size(), pics.size() + 1);
    // A power of two has a single bit set, so v & (v - 1) clears it to 0. For example, 1024 & 1023
    // = 0, while 768 & 767 = 512.
    for (int v : {packed.width, packed.height}) EXPECT_EQ(v & (v - 1), 0) << v << " is not a power of two";
    for (const auto& f : packed.frames) {
        EXPECT_LE(f.x + f.w, packed.width) << f.name;
        EXPECT_LE(f.y + f.h, packed.height) << f.name;
    }
}

// Each line's first word is its tag. The remaining key=value words fill a field map, and words
// without '=' are ignored.
TEST(BitmapFonts, EveryGlyphLiesOnItsPage) {
    int fonts = 0;
    for (const auto& e : fs::directory_iterator(generatedDir())) {
        if (e.path().extension() != ".fnt") continue;
        ++fonts;
        SCOPED_TRACE(e.path().filename().string());
        std::map<std::string, std::map<std::string, std::string>> lines;  // first word -> fields (last line wins)
        std::set<int> ids;
        int declared = -1, w = 0, h = 0;
        for (const auto& line : readLines(e.path())) {
            std::istringstream in(line);
            std::string tag, word;
            in >> tag;
            std::map<std::string, std::string> f;
            while (in >> word) {
                auto eq = word.find('=');
                if (eq != std::string::npos) f[word.substr(0, eq)] = word.substr(eq + 1);
            }
            if (tag == "page") {
                std::string file = f["file"];
                // The page file name is stored in quotes; the first and last characters are cut,
                // so "\"font.png\"" becomes font.png.
                file = file.substr(1, file.size() - 2);
                // The page size must be known before the char lines are checked against it. A char
                // line that came before its page line would be measured against 0 x 0 and fail.
                std::tie(w, h) = pngSize(generatedDir() / file);
                ASSERT_GT(w, 0) << file;
            } else if (tag == "chars") {
                declared = std::stoi(f["count"]);
            } else if (tag == "char") {
                int x = std::stoi(f["x"]), y = std::stoi(f["y"]), cw = std::stoi(f["width"]), ch = std::stoi(f["height"]);
                EXPECT_TRUE(x >= 0 && y >= 0 && x + cw <= w && y + ch <= h) << line;
                EXPECT_GT(std::stoi(f["xadvance"]), 0) << line;
                ids.insert(std::stoi(f["id"]));
            }
            lines[tag] = f;
        }
        // The declared count must equal the number of distinct glyph ids. It stays at -1 when no
        // chars line exists, which also fails.
        EXPECT_EQ(declared, int(ids.size()));
        for (int c : std::initializer_list<int>{'0', '9', 'A', 'Z', 'a', 'z', ' ', ':', '.', 0xE9, 0xFC}) EXPECT_TRUE(ids.count(c)) << c;
        EXPECT_EQ(std::stoi(lines["common"]["scaleW"]), w);
        EXPECT_EQ(std::stoi(lines["common"]["scaleH"]), h);
    }
    // Exactly nine fonts, so a font added or lost without changing the generator's expectations is
    // caught.
    EXPECT_EQ(fonts, 9);
}

TEST(Sounds, EveryFileDecodesToAudibleSound) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(generatedDir())) {
        auto ext = e.path().extension();
        if (ext != ".wav" && ext != ".mp3") continue;
        ++files;
        SF_INFO info{};
        SNDFILE* f = sf_open(e.path().c_str(), SFM_READ, &info);
        ASSERT_TRUE(f) << e.path();
        // At least one frame's worth of buffer, so a file reporting zero frames still gets a valid
        // buffer.
        std::vector<float> buf(size_t(std::max<sf_count_t>(info.frames, 1)) * size_t(info.channels));
        // libsndfile's float reads are normalised to the range -1..1, which is what the peak
        // limits below rely on.
        sf_count_t got = sf_readf_float(f, buf.data(), info.frames);
        sf_close(f);
        EXPECT_EQ(info.samplerate, 44100) << e.path();
        // More than 1000 frames, about 23 ms at 44100 Hz, rules out empty or truncated files.
        EXPECT_GT(got, 1000) << e.path();
        float peak = 0;
        for (float s : buf) peak = std::max(peak, std::fabs(s));
        // A peak below 0.05 of full scale counts as silent; a peak above 1.0 would be beyond full
        // scale.
        EXPECT_GT(peak, 0.05f) << e.path() << " is silent";
        EXPECT_LE(peak, 1.0f) << e.path();
    }
    EXPECT_GT(files, 20);
}
