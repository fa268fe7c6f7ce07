// Sprite-sheet property lists: every record format, and sheets or records that must be refused.
#include <gtest/gtest.h>

#include "framework/CCSpriteFrameCache.h"

namespace {

// Parse failures are recorded with the parser's reason, but a default PlistValue is returned
// instead of stopping the test, so the case still reaches parseSheet.
PlistValue parse(const std::string& xml) {
    std::string why;
    auto v = Plist::parse(xml, &why);
    EXPECT_TRUE(v) << why;
    return v ? *v : PlistValue();
}

// Builds a minimal sheet whose "frames" dict holds the given records verbatim. With withMeta it
// adds a metadata dict carrying the format and textureFileName "sheet.png"; without it the format
// argument never reaches the XML. For example, sheet(7, "") is an empty frames dict declared as
// format 7.
std::string sheet(int format, const std::string& frames, bool withMeta = true) {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames + "</dict>";
    if (withMeta)
        s += "<key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
             "</integer><key>textureFileName</key><string>sheet.png</string></dict>";
    return s + "</dict></plist>";
}

}  // namespace

// The same trimmed, rotated picture written in each format gives the same frame.
TEST(SpriteSheet, EveryFormatGivesTheSameFrame) {
    // One record per format, with whether the parsed frame must come out rotated.
    struct Case {
        int format;
        std::string record;
        bool rotated;
    };
    // Every record describes the rect (2,4,10,6), offset (1.5,-1) and source size 14x9. Format 0
    // writes the original height as -9 and is still expected to give 9. Format 1 has no rotation
    // key. Format 2 puts spaces inside the braces. Format 3 uses its own key names and an alias
    // list.
    const Case cases[] = {
        {0,
         "<key>a.png</key><dict><key>x</key><integer>2</integer><key>y</key><integer>4</integer>"
         "<key>width</key><integer>10</integer><key>height</key><integer>6</integer>"
         "<key>offsetX</key><real>1.5</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>14</integer><key>originalHeight</key><integer>-9</integer></dict>",
         false},
        {1,
         "<key>a.png</key><dict><key>frame</key><string>{{2,4},{10,6}}</string>"
         "<key>offset</key><string>{1.5,-1}</string><key>sourceSize</key><string>{14,9}</string></dict>",
         false},
        {2,
         "<key>a.png</key><dict><key>frame</key><string>{{2, 4}, {10, 6}}</string>"
         "<key>offset</key><string>{1.5,-1}</string><key>rotated</key><true/>"
         "<key>sourceColorRect</key><string>{{2,2},{10,6}}</string>"
         "<key>sourceSize</key><string>{14,9}</string></dict>",
         true},
        {3,
         "<key>a.png</key><dict><key>aliases</key><array><string>alias.png</string></array>"
         "<key>spriteOffset</key><string>{1.5,-1}</string><key>spriteSize</key><string>{10,6}</string>"
         "<key>spriteSourceSize</key><string>{14,9}</string><key>textureRect</key><string>{{2,4},{10,6}}</string>"
         "<key>textureRotated</key><true/></dict>",
         true},
    };
    // SCOPED_TRACE names the format in any failure. An ASSERT failure ends the whole test, so
    // later formats are then left unchecked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::string why;
        auto def = CCSpriteFrameCache::parseSheet(parse(sheet(c.format, c.record)), &why);
        ASSERT_TRUE(def) << why;
        EXPECT_EQ(def->format, c.format);
        EXPECT_EQ(def->textureFileName, "sheet.png");
        ASSERT_EQ(def->frames.size(), 1u);
        EXPECT_TRUE(def->skipped.empty());
        const auto& f = def->frames[0];
        EXPECT_EQ(f.name, "a.png");
        EXPECT_EQ(f.rect, CCRect(2, 4, 10, 6));
        EXPECT_EQ(f.offset, CCPoint(1.5, -1));
        EXPECT_EQ(f.sourceSize, CCSize(14, 9));
        EXPECT_EQ(f.rotated, c.rotated);
        // Only the format-3 record carries aliases, so only its alias list is compared.
        if (c.format == 3) { EXPECT_EQ(f.aliases, std::vector<std::string>{"alias.png"}); }
    }
}

TEST(SpriteSheet, NoMetadataMeansFormatZeroAndUntrimmedDefaults) {
    // The record has only x, y, width and height. The expected defaults are a source size equal to
    // the rect size (3x5), a zero offset and an empty texture file name.
    auto def = CCSpriteFrameCache::parseSheet(parse(sheet(
        0,
        "<key>b</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
        "<key>width</key><integer>3</integer><key>height</key><integer>5</integer></dict>",
        false)));
    ASSERT_TRUE(def);
    ASSERT_EQ(def->frames.size(), 1u);
    EXPECT_EQ(def->frames[0].sourceSize, CCSize(3, 5));
    EXPECT_EQ(def->frames[0].offset, CCPointZero);
    EXPECT_TRUE(def->textureFileName.empty());
}

TEST(SpriteSheet, StructurallyBrokenSheetsAreRefused) {
    struct Case {
        std::string xml;
        const char* reason;
    };
    // Each sheet is paired with a substring its refusal reason must contain. A "frames" array is
    // refused with the same reason as no "frames" at all. Metadata given as a string and a format
    // given as a string are refused too.
    const Case cases[] = {
        {"<plist><array/></plist>", "not a dictionary"},
        {"<plist><dict/></plist>", "no \"frames\""},
        {"<plist><dict><key>frames</key><array/></dict></plist>", "no \"frames\""},
        {sheet(7, ""), "unsupported sheet format 7"},
        {"<plist><dict><key>frames</key><dict/><key>metadata</key><string>x</string></dict></plist>", "metadata"},
        {"<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><string>2</string></dict></dict></plist>",
         "\"format\""},
    };
    // Reasons are matched with find, so the wording around the quoted part may change without
    // breaking the test.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(CCSpriteFrameCache::parseSheet(parse(c.xml), &why)) << c.xml;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(SpriteSheet, BadFrameRecordsAreLeftOutWithAReason) {
    // A valid format-2 record with only a "frame" key. Each bad record is appended after it in
    // turn.
    const std::string good = "<key>good</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>";
    // Broken records: not a dict, a size with one number, nan, inf, three pairs, a non-number, a
    // negative x, a frame given as an integer, a malformed offset, and no frame key at all.
    const char* bad[] = {
        "<key>bad</key><string>x</string>",
        "<key>bad</key><dict><key>frame</key><string>{{0,0},{4}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{0,0},{nan,4}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{0,0},{inf,4}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{0,0},{4,4},{1,1}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{a,0},{4,4}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{-3,0},{4,4}}</string></dict>",
        "<key>bad</key><dict><key>frame</key><integer>3</integer></dict>",
        "<key>bad</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{1}</string></dict>",
        "<key>bad</key><dict/>",
    };
    for (const char* b : bad) {
        // The whole sheet must still load: the good frame is kept and the bad one yields exactly
        // one skipped entry.
        auto def = CCSpriteFrameCache::parseSheet(parse(sheet(2, good + b)));
        ASSERT_TRUE(def) << b;
        ASSERT_EQ(def->frames.size(), 1u) << b;
        EXPECT_EQ(def->frames[0].name, "good");
        ASSERT_EQ(def->skipped.size(), 1u) << b;
        // Skipped reasons quote the frame name, as frame "bad".
        EXPECT_NE(def->skipped[0].find("frame \"bad\""), std::string::npos);
    }
}
