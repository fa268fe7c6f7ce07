/*
 * Tests the predefined-control loader, the indented ZML reader, the world and level lists, the tip
 * text of level settings and fresh template records. The reader's expectations are checked on
 * single lines and on whole nested texts. The level-structure and control tests run through
 * FixtureBundle, which points the bundle directory at the fixture directory for one test and puts
 * back the earlier one afterwards, so the loaders read fixture files by level name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "level/LevelStructure.h"
#include "level/LevelTestSupport.h"
#include "level/PredefinedControls.h"
#include "level/TemplateData.h"
#include "level/ZMLReader.h"
#include "platform/Files.h"

namespace {

class FixtureBundle : public testing::Test {
protected:
    // The old bundle directory is saved before it is replaced. Then TearDown also undoes any later
    // setBundleDir call made inside a test, such as the temporary directory used for the move
    // test.
    void SetUp() override {
        previous_ = Files::bundleDir();
        Files::setBundleDir(levelFixture(""));
    }
    void TearDown() override { Files::setBundleDir(previous_); }
    // The bundle directory in effect before SetUp, written back by TearDown.
    std::filesystem::path previous_;
};

using PredefinedControlsTest = FixtureBundle;

TEST_F(PredefinedControlsTest, TapsAndSwipesInFileOrder) {
    // The capture starts before loading so that every warning printed while reading
    // tutorial_run.trd is collected in log.
    StderrCapture capture;
    auto commands = PredefinedControls::loadPredefinedControlsForLevel("tutorial_run");
    std::string log = capture.text();
    ASSERT_EQ(commands.size(), 4u);
    auto* tap = dynamic_cast<TapGestureCommand*>(commands[0].get());
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->timeStamp(), 30);
    EXPECT_EQ(tap->pos().x, 120.0) << "a tap keeps whole-number positions";
    EXPECT_EQ(tap->pos().y, 300.0);

    auto* swipe = dynamic_cast<HoldGestureCommand*>(commands[1].get());
    ASSERT_NE(swipe, nullptr);
    // The swipe's tick of 12 comes after the tap's 30, so the commands keep their order in the
    // file.
    EXPECT_EQ(swipe->timeStamp(), 12) << "ticks are kept as written, not sorted";
    EXPECT_EQ(swipe->startTime(), 0.5);
    EXPECT_EQ(swipe->endTime(), 1.25);
    ASSERT_EQ(swipe->locations().size(), 3u);
    EXPECT_EQ(swipe->locations()[2].y, 6.0);

    // The lower-case "tap" is skipped; the empty, backwards swipe is kept with its end moved.
    auto* empty = dynamic_cast<HoldGestureCommand*>(commands[2].get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->locations().empty());
    EXPECT_EQ(empty->endTime(), 3.0);
    // A tap without position or tick taps at the origin at tick 0.
    auto* bare = dynamic_cast<TapGestureCommand*>(commands[3].get());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->timeStamp(), 0);
    EXPECT_EQ(bare->pos().x, 0.0);
    // Each problem in the fixture must leave its own message, and the file name must appear as
    // well.
    for (const char* expected : {"tutorial_run.trd", "without locations", "before it starts", "not a dictionary"})
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in " << log;
}

// A missing file and a file holding only unknown entries both give no commands, and no output is
// checked for them.
TEST_F(PredefinedControlsTest, NoCommandsWithoutAUsableFile) {
    EXPECT_TRUE(PredefinedControls::loadPredefinedControlsForLevel("no_such_level").empty());
    EXPECT_TRUE(PredefinedControls::loadPredefinedControlsForLevel("only_unknown").empty());
    StderrCapture capture;
    // The capture opens only after the first two calls, so just the message for a dictionary at
    // the top level is checked, and it must name the file.
    EXPECT_TRUE(PredefinedControls::controlsFromPlist(PlistValue::dict(), "dict.trd").empty());
    EXPECT_NE(capture.text().find("dict.trd"), std::string::npos);
}

// The expected levels match half the count of leading whitespace characters, rounded down. Three
// spaces give 1, four give 2, and two tabs or two no-break spaces give 1.
TEST(ZMLReader, LinesLevelsKeysAndValues) {
    EXPECT_EQ(ZMLReader::levelOfString("   a: b"), 1);
    EXPECT_EQ(ZMLReader::levelOfString("    a: b"), 2);
    EXPECT_EQ(ZMLReader::levelOfString("\t\ta: b"), 1);
    EXPECT_EQ(ZMLReader::levelOfString("\xC2\xA0\xC2\xA0" "a: b"), 1) << "a no-break space is one character";
    // Key and value split at the first colon, so a value may hold further colons.
    EXPECT_EQ(ZMLReader::keyOfString("  key: a: b"), "key");
    EXPECT_EQ(ZMLReader::valueOfString("  key: a: b"), "a: b");
    EXPECT_TRUE(ZMLReader::isDict("x: DICT"));
    // A dictionary is marked only by a value exactly equal to DICT, so a trailing blank makes an
    // ordinary value.
    EXPECT_FALSE(ZMLReader::isDict("x: DICT "));
    EXPECT_FALSE(ZMLReader::isDict("DICT"));
    EXPECT_EQ(ZMLReader::stringByTrimmingLeadingWhiteSpace(" \t x "), "x ");
    EXPECT_EQ(ZMLReader::stringByTrimmingLeadingWhiteSpace("x"), "x");
}

TEST(ZMLReader, NestedDictionaries) {
    StderrCapture capture;
    // The lines b and c at level 1 go into a. The line d at level 0 closes a, so the top holds two
    // entries.
    PlistValue d = ZMLReader::toDict("a: DICT\n  b: 1\n  c: 2\nd: 3\n");
    EXPECT_EQ(d.get("a").get("b").stringValue(), "1");
    EXPECT_EQ(d.get("a").get("c").stringValue(), "2");
    EXPECT_EQ(d.get("d").stringValue(), "3");
    EXPECT_EQ(d.size(), 2u);

    // A line deeper than the open depth belongs to the top dictionary.
    PlistValue deep = ZMLReader::toDict("a: DICT\n      b: x\nc: y");
    EXPECT_EQ(deep.get("a").get("b").stringValue(), "x");
    EXPECT_EQ(deep.get("c").stringValue(), "y");

    // Very deep nesting stops at the property-list depth limit instead of growing without end.
    std::string tower;
    // Line i is indented 2*i spaces, so each line opens a dictionary one level inside the previous
    // one.
    for (int i = 0; i < 2000; ++i) tower += std::string(static_cast<size_t>(2 * i), ' ') + "k: DICT\n";
    PlistValue t = ZMLReader::toDict(tower);
    // The only check is that the deep result still serialises to some XML text.
    EXPECT_FALSE(Plist::toXml(t).empty());
    EXPECT_TRUE(ZMLReader::toDict("").empty());
}

using LevelStructureTest = FixtureBundle;

TEST_F(LevelStructureTest, ReadsWorldsLevelsAndSettings) {
    // reread is called before instance so that the structure is built from the fixture bundle set
    // in SetUp.
    LevelStructure::reread();
    LevelStructure* s = LevelStructure::instance();
    EXPECT_EQ(s->worldOrder(), (std::vector<std::string>{"forest", "caves"}));
    EXPECT_EQ(s->currentWorld(), "forest");
    ASSERT_NE(s->levelNamesForWorld("forest"), nullptr);
    // The NOT_FOUND placeholder keeps its slot in the named list, with a requirement of 999, but
    // is dropped from the actual names.
    EXPECT_EQ(*s->levelNamesForWorld("forest"), (std::vector<std::string>{"f1", "NOT_FOUND", "f2"}));
    EXPECT_EQ(s->actualLevelNamesForWorld("forest"), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(s->levelRequirementsPerWorlds().at("forest"), (std::vector<int>{0, 999, 0}));
    EXPECT_EQ(s->levelOrder(), (std::vector<std::string>{"f1", "NOT_FOUND", "f2", "c1", "c2"}));
    EXPECT_EQ(s->ndxOfWorld("caves"), 1);
    EXPECT_EQ(s->ndxOfWorld("moon"), -1);
    EXPECT_EQ(s->worldOfLevel("c2"), "caves");
    EXPECT_FALSE(s->worldOfLevel("zz").has_value());
    EXPECT_EQ(s->levelNdxForLevelNamed("f2", "forest"), 2);
    EXPECT_EQ(s->levelForNdx(1, "caves"), "c2");
    EXPECT_FALSE(s->levelForNdx(5, "caves").has_value());
    EXPECT_EQ(s->nStarsNeededForLevel("f2"), 0);
    // An unknown level, or a negative index, needs 9999999 stars.
    EXPECT_EQ(s->nStarsNeededForLevel("zz"), 9999999);
    EXPECT_EQ(s->nStarsNeededForLevel(1, "forest"), 999);
    EXPECT_EQ(s->nStarsNeededForLevel(-1, "forest"), 9999999);
    EXPECT_EQ(s->firstLevel(), "f1");
    EXPECT_EQ(s->nextLevelOf("f2"), "c1");
    EXPECT_FALSE(s->nextLevelOf("c2").has_value());
    // An unknown level is followed by the first level. The last level, c2, has no next one.
    EXPECT_EQ(s->nextLevelOf("zz"), "f1");
    EXPECT_EQ(s->nextLevelNdx(3), 4);
    // Index 4 is the last of the five in levelOrder, so it wraps to 0, and a negative index also
    // gives 0.
    EXPECT_EQ(s->nextLevelNdx(4), 0);
    EXPECT_EQ(s->nextLevelNdx(-5), 0);
    // The string counts from 1 within the level's world: c2 is index 1 in caves, so "2". An
    // unknown level gives "1".
    EXPECT_EQ(s->levelNdxString("c2"), "2");
    EXPECT_EQ(s->levelNdxString("zz"), "1");
    EXPECT_TRUE(s->allLevels().count("NOT_FOUND"));

    const PlistValue& settings = s->levelSettings();
    EXPECT_EQ(settings.get("title").stringValue(), "Levels: all of them");
    EXPECT_EQ(settings.get("world").get("name").stringValue(), "forest");
    EXPECT_EQ(settings.get("world").get("extra").get("deep").stringValue(), "yes");
    EXPECT_EQ(settings.get("world").get("back").stringValue(), "one");
    EXPECT_EQ(settings.get("world").get("odd").stringValue(), "three blanks");
    EXPECT_EQ(settings.get("end").stringValue(), "last");

    // The world is changed just before rereading to show that a reread does not reset it.
    s->setCurrentWorld(std::string("caves"));
    LevelStructure::reread();
    EXPECT_EQ(LevelStructure::instance()->currentWorld(), "caves") << "rereading keeps the current world";
}

TEST_F(LevelStructureTest, MovingALevelRewritesTheListFile) {
    // The list is copied to a fresh temporary directory because setLevel writes the list file
    // back.
    auto dir = std::filesystem::temp_directory_path() / "zent_level_structure_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(levelFixture("level_names.xml"), dir / "level_names.xml");
    Files::setBundleDir(dir);
    LevelStructure::reread();
    // f1 leaves forest and goes in at index 1 of caves, in front of c2.
    LevelStructure::instance()->setLevel("f1", "caves", 1);
    LevelStructure* s = LevelStructure::instance();
    EXPECT_EQ(*s->levelNamesForWorld("forest"), (std::vector<std::string>{"NOT_FOUND", "f2"}));
    EXPECT_EQ(*s->levelNamesForWorld("caves"), (std::vector<std::string>{"c1", "f1", "c2"}));
    // The unknown world moon is appended to the world order and gets c1 as its only level.
    LevelStructure::instance()->setLevel("c1", "moon", -1);
    s = LevelStructure::instance();
    EXPECT_EQ(s->worldOrder(), (std::vector<std::string>{"forest", "caves", "moon"}));
    EXPECT_EQ(*s->levelNamesForWorld("moon"), std::vector<std::string>{"c1"});
    EXPECT_TRUE(s->levelSettings().empty()) << "no settings file";
    std::filesystem::remove_all(dir);
}

TEST(LevelSettings2, TipText) {
    struct Case {
        const char* custom;
        const char* tip;
    };
    // Expected tip texts: each row adds ";" and the row, and a tip followed by rows gets one more
    // ";" between them. So A with rows B and C gives "A;;B;C".
    const Case cases[] = {
        {"<key>tip</key><string>A</string><key>tipRows</key><array><string>B</string><string>C</string></array>", "A;;B;C"},
        {"<key>tipRows</key><array><string>B</string><string>C</string></array>", ";B;C"},
        {"<key>tip</key><string>A</string>", "A"},
        {"<key>tip</key><string></string><key>tipRows</key><array/>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Each case's fields are wrapped in a custom_data dictionary inside one record.
        PlistValue record = parsePlist(plistDoc(std::string("<dict><key>custom_data</key><dict>") + c.custom + "</dict></dict>"));
        EXPECT_EQ(LevelSettings2::initWithData(record, nullptr)->tipText(), c.tip) << c.custom;
    }
}

TEST(TemplateRecords, FreshRecordsHaveEmptyModifiableCollections) {
    RefPtr<TemplateData> part = TemplateData::init();
    EXPECT_TRUE(part->constraints().empty());
    EXPECT_TRUE(part->connections().empty());
    EXPECT_EQ(part->body(), nullptr);
    // A missing key in connections starts at zero, so adding 2 leaves 2.
    part->connections()["other"] += 2;
    EXPECT_EQ(part->connections().at("other"), 2);
    // The whole template is built from one alias, one part and one empty dictionary, and it starts
    // with no sprites.
    auto whole = ExplosionTemplateData::initWithAliases({{"head", "head_SYS_0"}}, {part}, {PlistValue::dict()});
    EXPECT_EQ(whole->aliases().at("head"), "head_SYS_0");
    EXPECT_EQ(whole->templateParts().size(), 1u);
    EXPECT_TRUE(whole->spritesByNames().empty());
}

}  // namespace
