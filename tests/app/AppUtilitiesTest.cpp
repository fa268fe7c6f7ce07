/*
 * Tests the name helpers that read or strip a trailing number, file lookup in a fixture bundle,
 * and the Defaults screen geometry, touch conversion and value lookup. ScratchDocuments points the
 * documents folder at a fresh temporary folder for each test that holds one and puts the old
 * folder back afterwards, so stored user defaults start empty. PathsTest also swaps in the fixture
 * bundle and a 1024 x 768 display. DefaultsTest clears the zoom and world-offset sources before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "app/StringUtils.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"

namespace {

// Keeps the user-defaults store of a test in a fresh folder of its own.
class ScratchDocuments {
public:
    // The previous folder is read in the initializer, before setDocumentsDir replaces it, so the
    // destructor can restore it.
    ScratchDocuments() : previous_(Files::documentsDir()) {
        // The process id and a per-process counter keep parallel runs and successive instances out
        // of each other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("zent-defaults-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        // Clears a folder left behind by an earlier run that had the same process id and counter.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Files::setDocumentsDir(dir_);
        UserDefaults::resetStandard();
    }
    // Undoes the constructor in reverse order: the store is reset, then the folder is restored,
    // then deleted.
    ~ScratchDocuments() {
        UserDefaults::resetStandard();
        Files::setDocumentsDir(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path previous_, dir_;
};

TEST(StringUtils, NumberOfName) {
    struct Case {
        const char* name;
        int32_t expected;
    };
    // Trailing digits count with or without an underscore before them, and leading zeros are
    // dropped ("run_007" gives 7). A name with no trailing digits gives -1. A value beyond int32
    // saturates at INT32_MAX, and "x_2147483647" sits exactly on that limit.
    const Case cases[] = {
        {"saved_run_12", 12}, {"saved_run12", 12}, {"12", 12},   {"run_007", 7},  {"run", -1},
        {"", -1},             {"run_", -1},        {"a0", 0},    {"x_99999999999", INT32_MAX},
        {"x_2147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::numberOfName(c.name), c.expected) << c.name;
}

TEST(StringUtils, NameStrippingNumber) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // The trailing digits and then one underscore are removed, so "a__3" keeps one underscore and
    // an all-digit name leaves the empty string.
    const Case cases[] = {
        {"saved_run_12", "saved_run"}, {"saved_run12", "saved_run"}, {"saved_run", "saved_run"},
        {"1234", ""},                  {"run_", "run"},              {"", ""},
        {"a__3", "a_"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::nameStrippingNumber(c.name), c.expected) << c.name;
}

class PathsTest : public ::testing::Test {
protected:
    ScratchDocuments documents_;
    void SetUp() override {
        previous_ = Files::bundleDir();
        bundle_ = std::filesystem::path(ZENT_SOURCE_DIR) / "tests/app/fixtures/bundle";
        Files::setBundleDir(bundle_);
        Defaults::initWithDisplaySize({1024, 768});
    }
    void TearDown() override {
        Files::setBundleDir(previous_);
        Defaults::clearDisplaySize();
    }
    // The full path expected for a leaf file in the fixture bundle.
    std::string in(const char* leaf) { return (bundle_ / leaf).string(); }
    std::filesystem::path previous_, bundle_;
};

TEST_F(PathsTest, LooksUpByLeafNameAndExtension) {
    // Files are found by leaf name: "some/folder/sheet.png" resolves to the bundle's sheet.plist,
    // and a given extension is replaced by the requested one; the third argument makes no
    // difference in these cases.
    EXPECT_EQ(CrossPlatformPaths::levelFileForLevelName("level_3"), in("level_3.cpd"));
    EXPECT_EQ(CrossPlatformPaths::levelFileForLevelName("level_3.xml"), in("level_3.cpd"));  // own extension ignored
    EXPECT_EQ(CrossPlatformPaths::crossplatformPathFor("some/folder/sheet.png", "plist", "../x"), in("sheet.plist"));
    EXPECT_EQ(CrossPlatformPaths::crossplatformPathFor("existence_font.fnt", "", "."), in("existence_font.fnt"));
    EXPECT_EQ(CrossPlatformPaths::spritesheetPlistFileForSheet("sheet"), in("sheet.plist"));
    EXPECT_EQ(CrossPlatformPaths::levelsListFile(), in("level_names.xml"));
    // A failed lookup gives an empty result: a missing file, an empty name, or a path that climbs
    // out with "..".
    EXPECT_FALSE(CrossPlatformPaths::levelFileForLevelName("missing"));
    EXPECT_FALSE(CrossPlatformPaths::levelFileForLevelName(""));
    EXPECT_FALSE(CrossPlatformPaths::levelsSettingsFile());
    EXPECT_FALSE(CrossPlatformPaths::tutorialListFile());
    EXPECT_FALSE(CrossPlatformPaths::crossplatformPathForDirRelativePath("."));
    EXPECT_FALSE(CrossPlatformPaths::crossplatformPathFor("../../etc/passwd", "", "."));
}

TEST_F(PathsTest, SheetImageFollowsCompressedTextureSetting) {
    // The override in replacedValues switches to .pvr and a true second argument forces .png
    // again; after rereadUserDefaults only the stored setting in the standard store can switch it.
    EXPECT_EQ(CrossPlatformPaths::spritesheetPngFileForSheet("sheet"), in("sheet.png"));  // never set: png
    Defaults::instance()->replacedValues()["USE_PVRTC"] = true;
    EXPECT_EQ(CrossPlatformPaths::spritesheetPngFileForSheet("sheet"), in("sheet.pvr"));
    EXPECT_EQ(CrossPlatformPaths::spritesheetPngFileForSheet("sheet", true), in("sheet.png"));
    Defaults::rereadUserDefaults();  // overrides are forgotten
    EXPECT_EQ(CrossPlatformPaths::spritesheetPngFileForSheet("sheet"), in("sheet.png"));
    UserDefaults::standard()->setBool("USE_PVRTC", true);  // the stored setting
    EXPECT_EQ(CrossPlatformPaths::spritesheetPngFileForSheet("sheet"), in("sheet.pvr"));
}

class DefaultsTest : public ::testing::Test {
protected:
    ScratchDocuments documents_;
    // Earlier tests may have started a level, whose scene installs the game's zoom.
    void SetUp() override {
        Defaults::setDeviceZoomSource(nullptr);
        Defaults::setWorldOffsetSource(nullptr);
    }
    void TearDown() override {
        Defaults::clearDisplaySize();
        Defaults::setRunningOnIpad(true);
        Defaults::setDeviceZoomSource(nullptr);
        Defaults::setWorldOffsetSource(nullptr);
    }
};

TEST_F(DefaultsTest, ScreenSizesForSeveralWindows) {
    struct Case {
        CCSize display;
        int w, h;
    };
    // A portrait 768 x 1024 display is reported as landscape 1024 x 768, and fractional sizes are
    // truncated (1280.7 x 720.9 gives 1280 x 720).
    const Case cases[] = {{{1024, 768}, 1024, 768}, {{1920, 1080}, 1920, 1080}, {{768, 1024}, 1024, 768},
                          {{1280.7, 720.9}, 1280, 720}, {{480, 320}, 480, 320}};
    for (const auto& c : cases) {
        Defaults::initWithDisplaySize(c.display);
        EXPECT_EQ(Defaults::screenWidth(), c.w);
        EXPECT_EQ(Defaults::screenHeight(), c.h);
        EXPECT_EQ(Defaults::effectiveScreenW(), c.w);
        EXPECT_EQ(Defaults::effectiveScreenH(), c.h);
        // In the quad's coordinates, index 2 holds the width and index 7 the height, and indices
        // 0, 1, 3 and 4 are all zero.
        const float* q = Defaults::instance()->screenCoords();
        EXPECT_EQ(q[2], float(c.w));
        EXPECT_EQ(q[7], float(c.h));
        EXPECT_EQ(q[0] + q[1] + q[3] + q[4], 0.0f);
        // The reference layouts' centres land on the display's centre.
        CCPoint a = Defaults::screenPosFromIpadCoords({512, 384});
        CCPoint b = Defaults::screenPositionFromIPhoneCoords({240, 160});
        EXPECT_DOUBLE_EQ(a.x, c.w / 2.0);
        EXPECT_DOUBLE_EQ(a.y, c.h / 2.0);
        EXPECT_DOUBLE_EQ(b.x, a.x);
        EXPECT_DOUBLE_EQ(b.y, a.y);
    }
    // With the game's zoom of 768 / height the same point is scaled by it.
    Defaults::initWithDisplaySize({1920, 1080});
    // With zoom 768 / 1080 the unzoomed (1920, 1080) becomes about (1365.3, 768).
    Defaults::setDeviceZoomSource([] { return 768.0f / 1080.0f; });
    CCPoint z = Defaults::screenPosFromIpadCoords({1024, 768});
    EXPECT_NEAR(z.x, 1920 * 768.0 / 1080.0, 1e-3);
    EXPECT_NEAR(z.y, 768, 1e-3);
}

TEST_F(DefaultsTest, ScreenClassTable) {
    Defaults::initWithDisplaySize({1600, 900});
    struct Case {
        int cls, w, h;
    };
    // Class 5 takes the display's own 1600 x 900; 7 and -1, outside the table, fall back to 1024 x
    // 768.
    const Case cases[] = {{0, 1024, 768}, {1, 1136, 640}, {2, 1334, 750}, {3, 960, 540},
                          {4, 960, 640},  {5, 1600, 900}, {6, 1218, 563}, {7, 1024, 768}, {-1, 1024, 768}};
    for (const auto& c : cases) {
        EXPECT_EQ(Defaults::screenWidthFor(c.cls), c.w) << c.cls;
        EXPECT_EQ(Defaults::screenHeightFor(c.cls), c.h) << c.cls;
    }
    Defaults::setScreenSize(4);
    EXPECT_EQ(Defaults::effectiveScreenW(), 960);
    // setScreenSize changes the effective width only; the quad still spans the 1600-wide display.
    EXPECT_EQ(Defaults::instance()->screenCoords()[6], 1600.0f);  // the quad always covers the display
}

TEST_F(DefaultsTest, TouchLocationsAndWorldOffset) {
    Defaults::initWithDisplaySize({1024, 768});
    EXPECT_TRUE(Defaults::runningOnIpad());
    EXPECT_FALSE(Defaults::retinaDisplayInUse());
    // y is flipped against the 768 height: 768 - 20 = 748. Off the iPad the point is doubled
    // first: (20, 768 - 40) = (20, 728).
    EXPECT_EQ(Defaults::UILocationToGameLocation({10, 20}), CCPoint(10, 748));
    Defaults::setRunningOnIpad(false);
    EXPECT_TRUE(Defaults::retinaDisplayInUse());
    EXPECT_EQ(Defaults::UILocationToGameLocation({10, 20}), CCPoint(20, 728));
    EXPECT_EQ(Defaults::offsettedPosition({5, 5}), CCPoint(5, 5));
    // The offset is subtracted: (5 + 100, 5 - 20) = (105, -15).
    Defaults::setWorldOffsetSource([] { return CCPoint(-100, 20); });
    EXPECT_EQ(Defaults::offsettedPosition({5, 5}), CCPoint(105, -15));
}

TEST_F(DefaultsTest, UserDefaultsAndSharedFacts) {
    Defaults::initWithDisplaySize({1024, 768});
    Defaults* d = Defaults::instance();
    EXPECT_FALSE(Defaults::trailerMode());
    EXPECT_FALSE(d->usePVRTC());
    EXPECT_EQ(Defaults::intWithTag("NEVER_WRITTEN"), 0);
    EXPECT_EQ(Defaults::floatWithTag("NEVER_WRITTEN"), 0.0f);
    EXPECT_FALSE(d->stringWithName("NEVER_WRITTEN"));
    // An override string "YES" reads as true, and 2.75 reads as int 2, float 2.75 and bool true; a
    // NaN reads as int 0.
    d->replacedValues()["TRAILER_MODE_ENABLED"] = std::string("YES");
    d->replacedValues()["N"] = 2.75;
    EXPECT_TRUE(Defaults::trailerMode());
    EXPECT_EQ(Defaults::intWithTag("N"), 2);
    EXPECT_EQ(d->floatWithName("N"), 2.75f);
    EXPECT_TRUE(d->boolWithName("N"));
    d->replacedValues()["NAN"] = std::nan("");
    EXPECT_EQ(Defaults::intWithTag("NAN"), 0);

    // Stored values of every type; an override wins over the stored value until the next reread.
    UserDefaults* store = UserDefaults::standard();
    store->setString("S", "some text");
    store->setInteger("I", 7);
    store->setBool("B", true);
    store->setDouble("D", 1.5);
    store->setObject("A", PlistValue::array());
    EXPECT_EQ(d->stringWithName("S"), "some text");
    // A stored integer is not returned as a string, and an array reads as int 0.
    EXPECT_FALSE(d->stringWithName("I"));
    EXPECT_EQ(Defaults::intWithTag("I"), 7);
    EXPECT_TRUE(Defaults::boolWithTag("B"));
    EXPECT_EQ(Defaults::floatWithTag("D"), 1.5f);
    EXPECT_EQ(Defaults::intWithTag("A"), 0);
    // An override beats the stored 7 until the next reread.
    d->replacedValues()["I"] = 9LL;
    EXPECT_EQ(Defaults::intWithTag("I"), 9);
    Defaults::rereadUserDefaults();
    EXPECT_EQ(Defaults::intWithTag("I"), 7);

    for (int t : {25, 79, 80}) EXPECT_TRUE(Defaults::walkableType(t)) << t;
    for (int t : {24, 26, 78, 81, 0}) EXPECT_FALSE(Defaults::walkableType(t)) << t;
    // Strings sort by byte value, so uppercase "C" comes before "a".
    EXPECT_EQ(Defaults::sort({"b", "a", "C"}), (std::vector<std::string>{"C", "a", "b"}));
    struct Rec {
        int id;
        char tag;
    };
    // The keyed sort is stable: the two records with id 3 keep their order, a before c, giving
    // "bdac".
    auto sorted = Defaults::sort(std::vector<Rec>{{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}}, [](const Rec& r) { return r.id; });
    std::string order;
    for (auto& r : sorted) order += r.tag;
    EXPECT_EQ(order, "bdac");
    EXPECT_EQ(Defaults::FPS(), 60.0f);
    // Successive calls give consecutive numbers, here 1000 and then 1001.
    EXPECT_EQ(d->newTailGroup(), 1000);
    EXPECT_EQ(d->newTailGroup(), 1001);
    EXPECT_EQ(Defaults::otherSide(4), 2);
    EXPECT_EQ(Defaults::otherSide(2), 4);
}

}  // namespace
