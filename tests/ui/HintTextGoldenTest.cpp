// Hint texts in a bundled level, as a player sees them: level01 with two tips added to its file, one
// beside the creature's start and one centred across the screen, run headless for a second against a
// committed picture (tests/ui/golden/). Run with ZENT_UPDATE_GOLDEN=1 to (re)write the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CCTexture2D.h"
#include "support/GoldenImage.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = fs::path(ZENT_SOURCE_DIR) / "content";
const fs::path kGolden = fs::path(ZENT_SOURCE_DIR) / "tests" / "ui" / "golden";

std::string tipRecord(const std::string& id, const std::string& pos, const std::string& customEntries) {
    return "\t\t<key>" + id + "</key>\n\t\t<dict>\n\t\t\t<key>custom_data</key>\n\t\t\t<dict>\n" + customEntries +
           "\t\t\t</dict>\n\t\t\t<key>id</key>\n\t\t\t<string>" + id + "</string>\n\t\t\t<key>pos</key>\n\t\t\t<string>" +
           pos + "</string>\n\t\t\t<key>rot</key>\n\t\t\t<string>0</string>\n\t\t\t<key>type</key>\n\t\t\t"
           "<string>TIP_TAG</string>\n\t\t\t<key>z_order</key>\n\t\t\t<string>0</string>\n\t\t</dict>\n";
}

std::string entry(const std::string& key, const std::string& value) {
    return "\t\t\t\t<key>" + key + "</key>\n\t\t\t\t<string>" + value + "</string>\n";
}

// A bundle folder of links to the bundled content with one more level: level01 with the tips.
class TipBundle {
public:
    explicit TipBundle(const std::string& level) {
        dir_ = fs::temp_directory_path() / ("zent-hints-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const fs::directory_entry& e : fs::directory_iterator(kContent))
            fs::create_directory_symlink(e.path(), dir_ / e.path().filename());  // works for files too
        std::ifstream in(kContent / "level01.cpd");
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        const std::string sprites = "<key>sprites</key>\n\t<dict>\n";
        const size_t at = doc.find(sprites);
        if (at == std::string::npos) return;
        doc.insert(at + sprites.size(),
                   tipRecord("tip_near", "{120, 290}", entry("text", "Grab and pull")) +
                       tipRecord("tip_centred", "{0, 600}",
                                 entry("text", "Reach the bunny") + entry("centeredX", "YES")) +
                       tipRecord("tip_later", "{500, 300}",
                                 entry("text", "Not yet") + entry("fadeIn", "YES") + entry("startFadingInAt", "60")));
        std::ofstream(dir_ / (level + ".cpd")) << doc;
        ok_ = true;
    }
    ~TipBundle() { fs::remove_all(dir_); }
    bool ok() const { return ok_; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    bool ok_ = false;
};

}  // namespace

TEST(HintTextGolden, TipsShowInTheLevelAndAWaitingOneDoesNot) {
    if (!fs::exists(kContent / "existence_font.png")) GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    constexpr int kTolerance = 8;  // per channel
    const std::string level = "hint_tips";
    TipBundle bundle(level);
    // The level's sheets change the default texture format; later tests of this program expect it back.
    const auto pixelFormat = CCTexture2D::defaultAlphaPixelFormat();
    ASSERT_TRUE(bundle.ok()) << "level01 has no sprites to add the tips to";
    {
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        RunOptions o;
        o.width = 1024;
        o.height = 768;
        o.frames = 60;
        o.bundleDir = bundle.dir().string();
        o.level = level;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_NO_FATAL_FAILURE(testsupport::runHeadlessAndGrab(o, "hints", w, h, px));
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
        // The level timer's corner is another part's picture: it is blanked so that it cannot move this one.
        for (int y = 0; y < 120; ++y)
            for (int x = w - 160; x < w; ++x)
                for (int c = 0; c < 4; ++c) px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = c == 3 ? 255 : 0;
        testsupport::expectGolden(kGolden / "hint_texts_in_level.png", w, h, px, kTolerance);
    }
    testsupport::endHeadlessRun();
    CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat);
}
