// Every file the game names exists in the bundle, and the bundle's own cross references hold:
// the sounds of the sound groups, the always-active sheets, the pages of the fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BundleFixture.h"

namespace fs = std::filesystem;
using namespace bundletest;

namespace {
std::string trim(std::string s) {
    // Whitespace here is space, tab, CR and LF; an all-whitespace string gives empty, and "  ab
    // \r" gives "ab".
    auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        // Keeps empty fields and always returns at least one: "a::b" on ":" gives {"a", "", "b"},
        // and a string without the separator gives itself.
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + sep.size();
    }
}

// Sound-settings lines that are not comments or blank, split into fields without the shortcut letter.
std::vector<std::vector<std::string>> soundGroupLines() {
    std::vector<std::vector<std::string>> out;
    for (const auto& line : readLines(sourceContentDir() / "sound_settings.txt")) {
        // Only "//" at the very start of a line marks a comment; an indented one is read as a
        // group line.
        if (line.rfind("//", 0) == 0 || trim(line).empty()) continue;
        auto fields = split(line, ":");
        std::string first = trim(fields[0]);
        std::transform(first.begin(), first.end(), first.begin(), ::toupper);
        // A first field that is a lone Z, X, C or V, in either case, is dropped, so "z: JUMP: ..."
        // yields the same fields as "JUMP: ...".
        if (first == "Z" || first == "X" || first == "C" || first == "V") fields.erase(fields.begin());
        out.push_back(fields);
    }
    return out;
}
}  // namespace

TEST(BundleManifest, EveryNamedFileExists) {
    int checked = 0;
    for (const auto& raw : readLines(fs::path(ZENT_SOURCE_DIR) / "tests/tools/bundle_manifest.txt")) {
        std::string name = trim(raw);
        if (name.empty() || name[0] == '#') continue;
        ++checked;
        EXPECT_TRUE(bundleFile(name)) << name << " is not in the bundle";
    }
    // readLines gives nothing for a missing manifest, so this floor keeps an unread or emptied
    // list from passing with no checks made.
    EXPECT_GT(checked, 50);
}

TEST(BundleManifest, AlwaysActiveSheetsExist) {
    Plist p = readPlist(generatedDir() / "included_spritesheets.xml");
    ASSERT_TRUE(p.root);
    for (const char* key : {"allways_active_sheets", "trailer_mode_allways_active_sheets"}) {
        plist_t arr = plist_dict_get_item(p.root, key);
        ASSERT_TRUE(arr && plist_get_node_type(arr) == PLIST_ARRAY) << key;
        ASSERT_GT(plist_array_get_size(arr), 0u);
        for (uint32_t i = 0; i < plist_array_get_size(arr); ++i) {
            auto name = str(plist_array_get_item(arr, i));
            ASSERT_TRUE(name);
            EXPECT_TRUE(bundleFile(*name)) << *name;
            // Each sheet's picture shares its name up to the last dot: "a.plist" needs "a.png",
            // and a name with no dot gets ".png" appended whole.
            std::string png = name->substr(0, name->rfind('.')) + ".png";
            EXPECT_TRUE(bundleFile(png)) << png;
        }
    }
}

TEST(SoundSettingsFile, EveryGroupHasReadableFields) {
    auto groups = soundGroupLines();
    ASSERT_FALSE(groups.empty());
    std::set<std::string> names;
    for (const auto& fields : groups) {
        // A stray colon in the settings or the file list makes more than three fields and stops
        // the test here.
        ASSERT_EQ(fields.size(), 3u) << fields[0] << ": expected name, settings and sound files";
        std::string name = trim(fields[0]);
        EXPECT_TRUE(names.insert(name).second) << name << " defined twice";
        // every settings word is KEY=VALUE with a known key, so nothing pairs up out of step
        static const std::set<std::string> known = {
            "MEAN_DELAY", "DELAY_VARIANCE", "INITIAL_DELAY", "N_SOUNDS", "CUTOFF", "SELECT", "GAIN_VARIANCE",
            "PITCH_VARIANCE", "PAN_VARIANCE", "MAX_SOUNDS", "CONTINUOUS", "FADE_IN_TICKS", "FADE_OUT_TICKS",
            "GROUPS", "GROUPS_TO_CUT", "COOLDOWN", "COOLDOWN_GROUP", "MASTER_GAIN", "LOG", "AMBIENT", "MUSIC"};
        // Split on single spaces, so runs of spaces give empty words, which are skipped.
        for (const auto& word : split(fields[1], " ")) {
            if (word.empty()) continue;
            auto eq = word.find('=');
            ASSERT_NE(eq, std::string::npos) << name << ": " << word;
            EXPECT_TRUE(known.count(word.substr(0, eq))) << name << ": " << word;
            // A word such as "CUTOFF=" has nothing after the equals sign and fails here.
            EXPECT_LT(eq + 1, word.size()) << name << ": " << word << " has no value";
        }
        for (const auto& item : split(fields[2], ",")) {
            // Text from the first '*' on is not part of the file name, so "jump.wav*2" checks
            // "jump.wav"; an item without '*' is kept whole.
            std::string file = trim(item.substr(0, item.find('*')));
            EXPECT_FALSE(file.empty()) << name;
            EXPECT_TRUE(bundleFile(file)) << name << ": sound file " << file << " is not in the bundle";
        }
    }
}

TEST(SoundSettingsFile, DefinesTheGroupsTheGameNames) {
    std::set<std::string> names;
    // Names are trimmed as in the field check, so spacing around the colons does not matter.
    for (const auto& fields : soundGroupLines()) names.insert(trim(fields[0]));
    for (const char* g :
         {"DEFAULT", "ZENT_JUMP", "ZENT_EAT_STARTED", "ZENT_PART_EATED", "ZENT_TENTACLE_SHOOT", "ZENT_TENTACLE_RELEASE",
          "CONTINUOUS_ZENT_BRAKE", "CONTINUOUS_ZENT_WALK", "CONTINUOUS_ZENT_RUN", "CONTINUOUS_ZENT_PULL",
          "ZENT_GRABS_BUNNY", "ZENT_LANDS", "ZENT_DIES", "ZENT_SUICIDED", "ZENT_STEP", "ZENT_TENTACLE_GRAB_BUNNY_PART",
          "ZENT_EXPLOSION_DEATH", "ZENT_SHREDDER_DEATH", "BUTTON_CLICK", "BUNNY_ROPE_TIGHTEN", "MAP_DYNAMIC_DASH",
          "TRANSITION_TO_DARK_WORLD", "TRANSITION_FROM_DARK_WORLD", "DWOA_MOVE_IN", "DWOA_LOCK_OPEN", "DWOA_MOVE_OUT",
          "GROUND_COLLISION_ZENT_PART", "GROUND_COLLISION_BUNNY_PART", "SLIME_GROUND_COLLISION"})
        EXPECT_TRUE(names.count(g)) << g;
}

TEST(LocalisationsFile, RecordsHaveTenLanguagesAndUniqueKeys) {
    auto text = readLines(sourceContentDir() / "localisations_escaped.csv");
    std::string all;
    // Lines are joined back with LF only, since readLines dropped any CR, so a record may span
    // several lines.
    for (const auto& l : text) all += l + "\n";
    auto records = split(all, "***");
    ASSERT_GT(records.size(), 2u);
    std::set<std::string> keysSeen;
    // Starts at 1 because records[0] is whatever comes before the first "***".
    for (size_t i = 1; i < records.size(); ++i) {
        if (trim(records[i]).empty()) continue;  // after the last separator
        auto fields = split(records[i], "===");
        // Eleven fields: the empty text before the first "===", the key, then nine translations,
        // which the message below numbers 1 to 9.
        ASSERT_EQ(fields.size(), 11u) << records[i];
        EXPECT_TRUE(trim(fields[0]).empty()) << records[i];
        std::string key = fields[1];
        ASSERT_FALSE(key.empty());
        // Keys are compared lowercased, so "Continue" and "continue" count as one key and the list
        // below is written in lower case; the key is not trimmed, so surrounding spaces make it a
        // different key.
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        EXPECT_TRUE(keysSeen.insert(key).second) << key << " appears twice";
        for (size_t k = 2; k < fields.size(); ++k) EXPECT_FALSE(trim(fields[k]).empty()) << key << " language " << k - 1;
    }
    for (const char* key : {"continue", "retry", "menu", "skip", "tap", "press", "level finished", "new record",
                            "tap to continue", "sound settings", "music", "effects"})
        EXPECT_TRUE(keysSeen.count(key)) << key;
}
