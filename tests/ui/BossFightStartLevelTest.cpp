// The boss-fight start overlay in a level scene: level02 run as a boss fight (its world-map node marked
// so in a bundle of links to the bundled content), pictured while the overlay holds and after it has
// cleared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CCTexture2D.h"
#include "support/ContentBundle.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

// A bundle folder of links to the bundled content whose world map marks level02 as a boss fight.
class BossBundle {
public:
    BossBundle() {
        dir_ = fs::temp_directory_path() / ("zent-boss-start-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path content = testsupport::contentDir();
        for (const fs::directory_entry& e : fs::directory_iterator(content))
            if (e.path().filename() != "mock_world_map.cpd")
                fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
        std::ifstream in(content / "mock_world_map.cpd");
        std::stringstream text;
        text << in.rdbuf();
        std::string doc = text.str();
        const std::string node = "<key>levelFile</key>\n\t\t\t\t<string>level02</string>\n";
        const size_t at = doc.find(node);
        if (at != std::string::npos) {
            doc.insert(at, "<key>isBossFight</key>\n\t\t\t\t<string>true</string>\n\t\t\t\t");
            ok_ = true;
        }
        std::ofstream(dir_ / "mock_world_map.cpd") << doc;
    }
    ~BossBundle() { fs::remove_all(dir_); }
    bool ok() const { return ok_; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    bool ok_ = false;
};

// Runs level02 from that bundle for `frames` drawn frames and answers the last one.
void runBossLevel(const BossBundle& bundle, int64_t frames, std::vector<uint8_t>& px) {
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    RunOptions o;
    o.width = 1024;
    o.height = 768;
    o.frames = frames;
    o.bundleDir = bundle.dir().string();
    o.level = "level02";
    int w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(testsupport::runHeadlessAndGrab(o, "boss-start", w, h, px));
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
}

}  // namespace

// From the level's start: half-dark with the words while it holds, clear once the hourglass has flown.
TEST(BossFightStartInLevel, ShowsAtTheStartOfABossFightAndClears) {
    if (!fs::exists(testsupport::contentDir() / "hiekkakello_iso.png"))
        GTEST_SKIP() << "content bundle not generated (run scripts/content)";
    const auto pixelFormat = CCTexture2D::defaultAlphaPixelFormat();
    BossBundle bundle;
    ASSERT_TRUE(bundle.ok()) << "the world map has no level02 node";
    std::vector<uint8_t> held, after;
    ASSERT_NO_FATAL_FAILURE(runBossLevel(bundle, 40, held));
    testsupport::endHeadlessRun();
    ASSERT_NO_FATAL_FAILURE(runBossLevel(bundle, 150, after));
    testsupport::endHeadlessRun();
    CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat);
    // The sky away from the words at half its later strength while held.
    auto px = [](const std::vector<uint8_t>& img, int x, int yFromTop) {
        return img.data() + (size_t(yFromTop) * 1024 + size_t(x)) * 4;
    };
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(held, 700, 150)[c], px(after, 700, 150)[c] / 2.0, 6) << "channel " << c;
    // The words, white, where the overlay puts them; gone once it has cleared.
    auto whiteIn = [&](const std::vector<uint8_t>& img) {
        int n = 0;
        for (int y = 400; y < 460; ++y)
            for (int x = 330; x < 700; ++x)
                if (const uint8_t* p = px(img, x, y); p[0] > 230 && p[1] > 230 && p[2] > 230) ++n;
        return n;
    };
    EXPECT_GT(whiteIn(held), 2000);
    EXPECT_EQ(whiteIn(after), 0);
}
