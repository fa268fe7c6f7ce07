// Reading the sound-settings text: lines, shortcut letters, settings words and effects items, and
// lines that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "audio/SoundGroup.h"
#include "audio/Hummer.h"
#include "audio/MenuSoundSource.h"
#include "audio/SoundSettings.h"
#include "creature/Zent2.h"
#include "platform/Files.h"

namespace {

// Every test reads its text through this helper, with the same second argument.
RefPtr<SoundSettings> parse(const std::string& text) { return makeRef<SoundSettings>(text, false); }

// Only a line that starts with "//" is a comment; an indented one defines a group named by the
// text before its first colon. A single-letter first field is a shortcut letter, and case is
// ignored: "x" maps to key 1 and "Z" to key 0. A later line with the same name replaces the
// earlier group. "NAME_ONLY" has no files, while "EMPTY_FILE:" has one empty file name.
TEST(SoundSettings, LinesNamesAndShortcutLetters) {
    auto s = parse(
        "// a comment\n"
        "  // not a comment: a group named with the mark\n"
        "\n"
        "x:Jump:N_SOUNDS=2:a.wav\r\n"
        "Z:FIRST:a.wav\n"
        "Z:SECOND:b.wav\n"
        "SAME:a.wav\n"
        "SAME:b.wav\n"
        "NAME_ONLY\n"
        "EMPTY_FILE:\n");
    EXPECT_TRUE(s->warnings().empty());
    EXPECT_TRUE(s->groupsByDataName().count("// not a comment"));
    ASSERT_TRUE(s->groupsByDataName().count("Jump")) << "the letter test ignores case, the name keeps it";
    EXPECT_EQ(s->soundGroupForKey(1), "Jump");
    EXPECT_EQ(s->soundGroupForKey(0), "SECOND") << "the later line with the same letter wins";
    EXPECT_EQ(s->soundGroupForKey(2), "");
    EXPECT_EQ(s->soundGroupForKey(7), "");
    EXPECT_EQ(s->groupForDataName("SAME")->soundEffects, std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(s->groupForDataName("NAME_ONLY")->soundEffects.empty());
    EXPECT_EQ(s->groupForDataName("EMPTY_FILE")->soundEffects, std::vector<std::string>{""});
    // An unknown name finds nothing unless a DEFAULT group exists, in which case DEFAULT is
    // returned.
    EXPECT_EQ(s->groupForDataName("UNKNOWN"), nullptr) << "no DEFAULT group to fall back on";
    auto withDefault = parse("DEFAULT:d.wav\n");
    EXPECT_EQ(withDefault->groupForDataName("UNKNOWN")->name(), "DEFAULT");
}

// Settings are blank-separated KEY=VALUE words. A key without a value is dropped. In the
// "CONTINUOUS YES" case the words pair up out of step, so nothing is set and nSounds keeps its
// default of 1. "2.9" truncates to 2, "abc" reads 0, and an oversized count is held at 1000000000.
TEST(SoundSettings, SettingsWords) {
    struct Case {
        const char* settings;
        int nSounds;
        bool log;
        bool continuous;
        float meanDelay;
    };
    const Case cases[] = {
        {"N_SOUNDS=3 LOG", 3, false, false, 0},            // a key without a value is dropped
        {"N_SOUNDS = 3 LOG= YES", 3, true, false, 0},      // blanks around the sign
        {"MEAN_DELAY=1=2", 1, false, false, 1},            // the second value is dropped
        {"MEAN_DELAY=", 1, false, false, 0},               // nothing set
        {"CONTINUOUS YES N_SOUNDS=4", 1, false, false, 0},  // YES is taken as the separator: out of step
        {"N_SOUNDS=2.9 MEAN_DELAY=abc", 2, false, false, 0},
        {"N_SOUNDS=99999999999999 MEAN_DELAY=1e400", 1000000000, false, false, 1},
    };
    for (const auto& c : cases) {
        SoundGroup g(std::string(c.settings), std::string("a.wav"), "G", false);
        EXPECT_EQ(g.nSounds, c.nSounds) << c.settings;
        EXPECT_EQ(g.logEvents, c.log) << c.settings;
        EXPECT_EQ(g.continuous, c.continuous) << c.settings;
        EXPECT_FLOAT_EQ(g.meanDelay, c.meanDelay) << c.settings;
    }
    // With no settings and no files, the group keeps its defaults, and its cooldown group is its
    // own name.
    SoundGroup d(std::nullopt, std::nullopt, "D", false);
    EXPECT_EQ(d.nMaxSounds, 10);
    EXPECT_EQ(d.nFadeOutTicks, 5);
    EXPECT_EQ(d.cutOffType, SoundGroup::kCut);
    EXPECT_EQ(d.selectType, SoundGroup::kLoop);
    EXPECT_EQ(d.cooldownGroup, "D");
    EXPECT_FALSE(d.fadeIn);

    // GROUPS adds A and B, and the group's own name E is always among its tags. The lower-case
    // "random" is not recognised, so SELECT keeps its loop default. A nonzero FADE_IN_TICKS turns
    // fadeIn on.
    SoundGroup e(std::string("GROUPS=(A,B) GROUPS_TO_CUT=(A) CUTOFF=FADE_OUT SELECT=random FADE_IN_TICKS=2 "
                             "COOLDOWN_GROUP=SHARED"),
                 std::nullopt, "E", false);
    EXPECT_EQ(e.tags, (std::set<std::string>{"A", "B", "E"}));
    EXPECT_EQ(e.tagsToCut, std::set<std::string>{"A"});
    EXPECT_EQ(e.cutOffType, SoundGroup::kFadeOut);
    EXPECT_EQ(e.selectType, SoundGroup::kLoop) << "names compare exactly";
    EXPECT_TRUE(e.fadeIn);
    EXPECT_EQ(e.cooldownGroup, "SHARED");
    // parseSet reads only text inside parentheses and splits it on commas without trimming;
    // without parentheses it returns an empty set.
    EXPECT_EQ(SoundGroup::parseSet("( A,B)"), (std::set<std::string>{" A", "B"})) << "pieces are not trimmed";
    EXPECT_TRUE(SoundGroup::parseSet("()").empty());
    EXPECT_TRUE(SoundGroup::parseSet("A,B").empty());
}

TEST(SoundSettings, EffectsItems) {
    SoundGroup g(std::string("MASTER_GAIN=0.5"), std::string(" a.caf*0.5 , b.caf,c.caf*2/1.5, d.caf*/2, a.caf*0.1"),
                 "G", false);
    EXPECT_EQ(g.soundEffects, (std::vector<std::string>{"a.caf", "b.caf", "c.caf", "d.caf", "a.caf"}));
    EXPECT_FLOAT_EQ(g.gainsByEffect.at("a.caf"), 0.05f) << "the last listing of a file wins";
    EXPECT_FLOAT_EQ(g.gainsByEffect.at("b.caf"), 0.5f);
    EXPECT_FLOAT_EQ(g.gainsByEffect.at("c.caf"), 1.0f);
    EXPECT_FLOAT_EQ(g.gainsByEffect.at("d.caf"), 0.0f) << "a '*' with no gain reads 0";
    EXPECT_FLOAT_EQ(g.pitchByEffect.at("b.caf"), 1.0f);
    EXPECT_FLOAT_EQ(g.pitchByEffect.at("c.caf"), 1.5f);
    EXPECT_FLOAT_EQ(g.pitchByEffect.at("d.caf"), 2.0f);
}

// Each malformed line sits between two good ones: it is skipped with a warning naming its line,
// and both good lines load.
TEST(SoundSettings, MalformedLinesAreSkippedWithTheirLineNamed) {
    struct Case {
        const char* line;
        const char* skippedGroup;  // a group the line must not define, or null
    };
    // Each line is malformed: too many fields, an empty or blank name, or a lone shortcut letter
    // with no name.
    const Case cases[] = {
        {"BAD:N_SOUNDS=1:a.wav:extra", "BAD"},
        {"Z:BAD:N_SOUNDS=1:a.wav:extra", "BAD"},
        {":N_SOUNDS=1:a.wav", nullptr},
        {"   :a.wav", nullptr},
        {"X", nullptr},
        {"c:", nullptr},
        {"A:B:C:D:E:F", "A"},
    };
    for (const auto& c : cases) {
        auto s = parse(std::string("GOOD_ONE:a.wav\n") + c.line + "\nGOOD_TWO:b.wav\n");
        ASSERT_EQ(s->warnings().size(), 1u) << c.line;
        EXPECT_NE(s->warnings()[0].find("line 2"), std::string::npos) << s->warnings()[0];
        EXPECT_TRUE(s->groupsByDataName().count("GOOD_ONE")) << c.line;
        EXPECT_TRUE(s->groupsByDataName().count("GOOD_TWO")) << c.line;
        EXPECT_EQ(s->groupsByDataName().size(), 2u) << c.line;
        if (c.skippedGroup) { EXPECT_FALSE(s->groupsByDataName().count(c.skippedGroup)); }
        // No skipped line may leave a shortcut letter behind, including the lines that start with
        // "Z" or with a lone letter.
        EXPECT_TRUE(s->groupsByShortcut().empty()) << c.line;
    }

    // An item naming no single file is left out of its group; the group keeps its other files.
    auto s = parse("A:a.wav\r\nB:x*1*2, b.wav\r\n");
    // "x*1*2" has two stars, so that item alone is rejected, with one warning.
    ASSERT_EQ(s->warnings().size(), 1u);
    EXPECT_NE(s->warnings()[0].find("line 2"), std::string::npos) << "a CR LF pair is one line break";
    EXPECT_EQ(s->groupForDataName("B")->soundEffects, std::vector<std::string>{"b.wav"});
}

// The bundled file must load with no warnings and a DEFAULT group, and shortcut keys 0 to 3 must
// each name a group that exists.
TEST(SoundSettings, TheBundledFileReadsCleanly) {
    auto text = Files::readText(std::string(ZENT_SOURCE_DIR) + "/content/sound_settings.txt");
    ASSERT_TRUE(text);
    auto s = parse(*text);
    EXPECT_TRUE(s->warnings().empty()) << s->warnings()[0];
    ASSERT_TRUE(s->groupsByDataName().count("DEFAULT"));
    for (int key = 0; key < 4; ++key) EXPECT_TRUE(s->groupsByDataName().count(s->soundGroupForKey(key))) << key;
}

// The group names the game's code plays: literal names handed to the calls that set up or play a
// group anywhere under src/, and the tables of names the code sets up from.
std::set<std::string> groupNamesOfTheCode() {
    // Each pattern captures an upper-case name: the first string argument of the listed play and
    // setup calls, the second argument of initGroup, the last string argument of setRelativeGain,
    // and k...Group... constants.
    std::set<std::string> names;
    const std::regex call(
        R"re((?:playGroup|playOnceFromGroup|startPlayingFromGroup|initGroupOfDataName|stopAllGroups|fadeOutGroup)\(\s*"([A-Z0-9_]+)")re");
    const std::regex initGroup(R"re(initGroup\(\s*"[^"]*"\s*,\s*"([A-Z0-9_]+)")re");
    const std::regex relativeGain(R"re(setRelativeGain\([^;]*,\s*"([A-Z0-9_]+)")re");
    // Constants and tables of group names: "k...Group... = "NAME"" and the bodies of "...soundGroups()" and
    // "...menuGroups()".
    const std::regex constant(R"re(k\w*Group\w*\s*=\s*"([A-Z0-9_]+)")re");
    // Captures the body of a soundGroups() or menuGroups() function up to its first closing brace;
    // each upper-case literal inside is then collected.
    const std::regex table(R"re((?:soundGroups|menuGroups)\(\)\s*\{([^}]*)\})re");
    const std::regex literal(R"re("([A-Z][A-Z0-9_]+)")re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(ZENT_SOURCE_DIR) / "src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::optional<std::string> text = Files::readText(entry.path().string());
        if (!text) continue;
        for (const std::regex* r : {&call, &initGroup, &relativeGain, &constant})
            for (std::sregex_iterator it(text->begin(), text->end(), *r), end; it != end; ++it) names.insert((*it)[1]);
        for (std::sregex_iterator it(text->begin(), text->end(), table), end; it != end; ++it) {
            const std::string body = (*it)[1];
            for (std::sregex_iterator n(body.begin(), body.end(), literal); n != end; ++n) names.insert((*n)[1]);
        }
    }
    // Checks the scan itself: every name in these two tables must already have been found,
    // otherwise the patterns missed the table.
    for (const auto* groups : {&Zent2::soundGroups(), &MenuSoundSource::menuGroups()})
        for (const std::string& g : *groups) EXPECT_TRUE(names.count(g)) << "the table of " << g << " is found";
    // Hummer groups come from a lookup by type, so each known type's pair of names is added
    // directly.
    for (const char* kind : {"ZL_HUMMER_STANDARD", "ZL_HUMMER_ELECTRICITY", "ZL_HUMMER_PISTONS", "ZL_HUMMER_FINALBOSS"}) {
        auto groups = Hummer::groupsForType(kind);
        EXPECT_TRUE(groups) << kind;
        if (groups) names.insert({groups->first, groups->second});
    }
    // The shredder and movement group names are added by hand.
    for (const char* g : {"BTT_SHREDDER_SOUND", "BTT_SHREDDER_SOUND_HIGH", "BTT_SHREDDER_SOUND_HIGH2", "BTT_MOVE_SOUND"})
        names.insert(g);
    return names;
}

// Every group the code plays is named in the bundled file (not left to the default group), and every
// sound file a bundled group names is in the bundle.
TEST(SoundSettings, TheBundledFileHasEveryGroupOfTheCodeAndItsFilesExist) {
    const std::filesystem::path content = std::filesystem::path(ZENT_SOURCE_DIR) / "content";
    auto text = Files::readText((content / "sound_settings.txt").string());
    ASSERT_TRUE(text);
    auto s = parse(*text);
    const std::set<std::string> names = groupNamesOfTheCode();
    // Sanity checks that the scan found many names, including one from a call and one from a
    // table.
    EXPECT_GT(names.size(), 40u) << "the collection finds the game's groups";
    EXPECT_TRUE(names.count("ZENT_LANDS")) << "a literal name in a call";
    EXPECT_TRUE(names.count("BUTTON_CLICK")) << "a name of a table";
    for (const std::string& group : names) EXPECT_TRUE(s->groupsByDataName().count(group)) << group;
    // The sound files are made by scripts/content.
    if (!std::filesystem::exists(content / "generated_files.txt")) GTEST_SKIP() << "the generated bundle is not made";
    // Every file named by any bundled group must exist under content, an empty file name included.
    for (const auto& [name, group] : s->groupsByDataName())
        for (const std::string& file : group->soundEffects)
            EXPECT_TRUE(std::filesystem::exists(content / file)) << name << ": " << file;
}

}  // namespace
