/*
 * Checks how level records turn text and plist values into integers, decimals, flags, vectors,
 * colours and rectangles, and which bad inputs log a warning to standard error. Most table cases
 * are read twice, once as raw text and once wrapped in a PlistValue, so the text path and the
 * plist path must give the same answer. The vector and colour readers keep state in
 * LevelDataReader (a position offset and a colour index), so the tests that change it put it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/LevelValues.h"

namespace {

// One input text and the 32-bit result that both intFromText and intValue must give for it.
struct IntCase {
    const char* text;
    int32_t expected;
};

TEST(LevelValues, IntegerTexts) {
    // Leading whitespace and one sign are accepted, and reading stops at the first non-digit:
    // "12abc" gives 12, "3.9" gives 3 and "0x1F" gives 0. A space after the sign gives 0. Values
    // past the int32 range are held at the ends instead of wrapping, so "2147483648" gives
    // INT32_MAX.
    const IntCase cases[] = {
        {"42", 42},          {"  -17", -17},         {"+8", 8},           {"12abc", 12},
        {"abc", 0},          {"", 0},                {"3.9", 3},          {"-0", 0},
        {"\t\n 5", 5},       {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
        {"99999999999999999999", INT32_MAX},         {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},        {"- 4", 0},          {"0x1F", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelValues::intFromText(c.text), c.expected) << c.text;
        // Wrapping the same text in a PlistValue checks that intValue's string path agrees with
        // intFromText.
        PlistValue v(c.text);
        EXPECT_EQ(LevelValues::intValue(&v), c.expected) << c.text;
    }
    // Plist numbers read the same way; an absent value is 0.
    PlistValue real(-7.8), big(1e30), integer(static_cast<long long>(1) << 40), yes(true);
    // Reals are cut toward zero, so -7.8 gives -7, not -8.
    EXPECT_EQ(LevelValues::intValue(&real), -7);
    // Both 1e30 and the 64-bit integer 2^40 (1099511627776) are held at INT32_MAX.
    EXPECT_EQ(LevelValues::intValue(&big), INT32_MAX);
    EXPECT_EQ(LevelValues::intValue(&integer), INT32_MAX);
    EXPECT_EQ(LevelValues::intValue(&yes), 1);
    EXPECT_EQ(LevelValues::intValue(nullptr), 0);
    // An array is neither a number nor text, so it reads as 0, the same as a missing value.
    PlistValue list = PlistValue::array();
    EXPECT_EQ(LevelValues::intValue(&list), 0);
}

struct FloatCase {
    const char* text;
    float expected;
};

// Reading stops at the first character that cannot continue a number. "1.5e" gives 1.5 because the
// exponent has no digits, and "12,5" gives 12 because a comma is not a decimal point. NaN or
// infinity text, hex, underflow and overflow all give 0.
TEST(LevelValues, DecimalTexts) {
    const FloatCase cases[] = {
        {"1.5", 1.5f},     {"  -0.25", -0.25f}, {"2e3", 2000.0f},  {"2E-2", 0.02f},   {"1.5e", 1.5f},
        {"7e+1x", 70.0f},  {".5", 0.5f},        {"5.", 5.0f},      {"-.", 0.0f},      {"abc", 0.0f},
        {"", 0.0f},        {"nan", 0.0f},       {"inf", 0.0f},     {"-infinity", 0.0f},
        {"0x10", 0.0f},    {"1e-999", 0.0f},    {"12,5", 12.0f},
        // Too large for a float: unreadable, read as the default 0.
        {"1e999", 0.0f},   {"-1e999", 0.0f},    {"3.4e39", 0.0f},  {"3.4e38", 3.4e38f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelValues::floatFromText(c.text), c.expected) << c.text;
        PlistValue v(c.text);
        float f = LevelValues::floatValue(&v);
        EXPECT_EQ(f, c.expected) << c.text;
        // No result may be NaN or infinite, so such values never reach a level.
        EXPECT_TRUE(std::isfinite(f)) << c.text;
    }
    // Plist reals that are NaN or infinite also read as 0.
    PlistValue nanReal(std::nan("")), infReal(HUGE_VAL), real(0.125);
    EXPECT_EQ(LevelValues::floatValue(&nanReal), 0.0f);
    EXPECT_EQ(LevelValues::floatValue(&infReal), 0.0f);
    EXPECT_EQ(LevelValues::floatValue(&real), 0.125f);
    EXPECT_EQ(LevelValues::floatValue(nullptr), 0.0f);
}

// The answers expected from looseFlag and from exactFlag for one text.
struct FlagCase {
    const char* text;
    bool loose;
    bool exact;
};

TEST(LevelValues, LooseAndExactFlags) {
    // exactFlag holds only for the exact text "true", so "TRUE", " true" and "true " all fail it.
    // looseFlag skips leading whitespace, a sign and zeros, then is true on t, T, y, Y or a digit
    // 1-9: "-3" and "+0y" are true, while "000" and "no" are false.
    const FlagCase cases[] = {
        {"true", true, true},   {"TRUE", true, false}, {"True", true, false}, {"yes", true, false},
        {"YES", true, false},   {"1", true, false},    {"007", true, false},  {"-3", true, false},
        {"  t", true, false},   {"0", false, false},   {"000", false, false}, {"no", false, false},
        {"false", false, false}, {"", false, false},   {" true", true, false}, {"true ", true, false},
        {"x", false, false},    {"+0y", true, false},
    };
    for (const auto& c : cases) {
        PlistValue v(c.text);
        EXPECT_EQ(LevelValues::looseFlag(&v), c.loose) << c.text;
        EXPECT_EQ(LevelValues::exactFlag(&v), c.exact) << c.text;
    }
    // For plist numbers, any nonzero value such as 2 is loosely true, but only the boolean true
    // passes exactFlag.
    PlistValue yes(true), zero(0), two(2);
    EXPECT_TRUE(LevelValues::looseFlag(&yes));
    EXPECT_TRUE(LevelValues::exactFlag(&yes));
    EXPECT_FALSE(LevelValues::looseFlag(&zero));
    EXPECT_TRUE(LevelValues::looseFlag(&two));
    EXPECT_FALSE(LevelValues::exactFlag(&two));
    EXPECT_FALSE(LevelValues::looseFlag(nullptr));
    EXPECT_FALSE(LevelValues::exactFlag(nullptr));
}

// The expected coordinates, and whether the text must log a warning.
struct VectCase {
    const char* text;
    double x, y;
    bool warns;
};

TEST(LevelValues, VectorTexts) {
    // Any bracket pair is accepted, spaces around the comma are ignored and extra parts are
    // dropped without a warning. A missing component reads as 0 with a warning ("{5}" gives (5,
    // 0)). Unreadable parts, NaN, infinity and overflow give (0, 0) and a warning.
    const VectCase cases[] = {
        {"{12.5, -3}", 12.5, -3.0, false},
        {"(1.000000 ,2.000000)", 1.0, 2.0, false},
        {"{1,2}", 1.0, 2.0, false},
        {"{  4 ,   5  }", 4.0, 5.0, false},
        {"[7, 8]", 7.0, 8.0, false},
        {"{1e2, 2.5e-1}", 100.0, 0.25, false},
        {"{1, 2, 3}", 1.0, 2.0, false},  // split at the first comma: " 2, 3" reads as 2
        {"{5}", 5.0, 0.0, true},
        {"{}", 0.0, 0.0, true},
        {"{", 0.0, 0.0, true},
        {"", 0.0, 0.0, true},
        {"{a, b}", 0.0, 0.0, true},
        {"{nan, inf}", 0.0, 0.0, true},
        {"{1e999, -1e999}", 0.0, 0.0, true},  // too large for a float: unreadable
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a warning is only counted against the text that caused
        // it.
        StderrCapture capture;
        cpVect v = LevelDataReader::vectForString(std::string_view(c.text));
        std::string log = capture.text();
        EXPECT_EQ(v.x, c.x) << c.text;
        EXPECT_EQ(v.y, c.y) << c.text;
        EXPECT_EQ(!log.empty(), c.warns) << c.text << ": " << log;
    }
    // Parsed into 32-bit floats, then widened.
    EXPECT_EQ(LevelDataReader::vectForString(std::string_view("{0.1, 0}")).x, static_cast<double>(0.1f));
    EXPECT_EQ(LevelDataReader::vectForString(static_cast<const PlistValue*>(nullptr)).x, 0.0);
    // Six decimals with a space before the comma, which is the second table form, so the written
    // text reads back.
    EXPECT_EQ(LevelDataReader::stringForVect(cpv(1, 2)), "(1.000000 ,2.000000)");
}

TEST(LevelValues, VectorOffsetAppliesToEveryParsedVector) {
    // The offset is added to every vector read after it, even one from a null value: {1, 2}
    // becomes (101, 52) and null becomes (100, 50). removeOffset must run before the test ends, or
    // every later reading would be shifted.
    LevelDataReader::setOffset(cpv(100, 50));
    cpVect a = LevelDataReader::vectForString(std::string_view("{1, 2}"));
    cpVect missing = LevelDataReader::vectForString(static_cast<const PlistValue*>(nullptr));
    LevelDataReader::removeOffset();
    cpVect b = LevelDataReader::vectForString(std::string_view("{1, 2}"));
    EXPECT_EQ(a.x, 101.0);
    EXPECT_EQ(a.y, 52.0);
    EXPECT_EQ(missing.x, 100.0);
    EXPECT_EQ(missing.y, 50.0);
    EXPECT_EQ(b.x, 1.0);
    EXPECT_EQ(b.y, 2.0);
}

// The expected bytes, and whether the text must log a warning.
struct ColorCase {
    const char* text;
    ccColor4B bytes;
    bool warns;
};

TEST(LevelValues, ColourTexts) {
    // Each component is multiplied by 255 and cut: 0.5 gives 127 and 0.25 gives 63. Out-of-range
    // values are held, so -0.5 gives 0 and 300 gives 255. A fifth part is ignored without a
    // warning. Parts are split at ", ", so "{1,1,1,1}" yields a single part that reads as 1 and
    // then warns about the three missing ones. Missing, NaN and infinite parts read as 0 and warn.
    const ColorCase cases[] = {
        {"{1, 1, 1, 1}", {255, 255, 255, 255}, false},
        {"{0.5, 0.25, 0, 1}", {127, 63, 0, 255}, false},
        {"{1, 0.5, 0, 1}", {255, 127, 0, 255}, false},
        {"{1, 0, 0, 0.5}", {255, 0, 0, 127}, false},
        // Out of range components are held at the ends, not wrapped.
        {"{1.01, -0.5, 2, 300}", {255, 0, 255, 255}, false},
        {"{1, 1, 1, 1, 0.5}", {255, 255, 255, 255}, false},
        {"{1,1,1,1}", {255, 0, 0, 0}, true},  // parts are split at ", "
        {"{1, 1, 1}", {255, 255, 255, 0}, true},
        {"{}", {0, 0, 0, 0}, true},
        {"x", {0, 0, 0, 0}, true},
        {"{nan, inf, 0.5, 1}", {0, 0, 127, 255}, true},
    };
    for (const auto& c : cases) {
        StderrCapture capture;
        ccColor4B b = LevelDataReader::colorFromString(std::string_view(c.text));
        std::string log = capture.text();
        EXPECT_EQ(b, c.bytes) << c.text << " -> " << int(b.r) << "," << int(b.g) << "," << int(b.b) << "," << int(b.a);
        EXPECT_EQ(!log.empty(), c.warns) << c.text << ": " << log;
    }
    // The float form keeps each component as written, without scaling to bytes.
    EXPECT_EQ(LevelDataReader::glColorFromString(std::string_view("{0.1, 0.2, 0.3, 0.4}")), (ccColor4F{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(LevelDataReader::colorFromString(static_cast<const PlistValue*>(nullptr)), (ccColor4B{0, 0, 0, 0}));
}

// A gradient key may hold a list. One entry is picked by the shared colour index. An empty list
// gives zero and a warning that names the key, and a dictionary without the key gives zero.
TEST(LevelValues, GradientColoursPickFromListsAndSurviveEmptyOnes) {
    PlistValue custom = parsePlist(plistDoc(R"(<dict>
        <key>gradTopColor</key><array><string>{1, 0, 0, 1}</string><string>{0, 1, 0, 1}</string></array>
        <key>gradBottomColor</key><array/>
    </dict>)"));
    // With the colour index at 0, the first entry {1, 0, 0, 1} is picked.
    EXPECT_EQ(LevelDataReader::gradTopColor(custom), (ccColor4F{1, 0, 0, 1}));
    StderrCapture capture;
    EXPECT_EQ(LevelDataReader::gradBottomColor(custom), (ccColor4F{0, 0, 0, 0}));
    EXPECT_NE(capture.text().find("gradBottomColor"), std::string::npos);
    EXPECT_EQ(LevelDataReader::gradTopColor(PlistValue::dict()), (ccColor4F{0, 0, 0, 0}));

    // The colour index wraps at both ends of the list.
    PlistValue list = custom.get("gradTopColor");
    // Stepping back from the first entry picks the last one. Stepping forward again returns to the
    // first and leaves colorNdx at 0, the state the rest of the suite reads.
    LevelDataReader::prevColor();
    EXPECT_EQ(LevelDataReader::selectWithCurrentColorNdx(&list)->stringValue(), "{0, 1, 0, 1}");
    LevelDataReader::nextColor();
    EXPECT_EQ(LevelDataReader::selectWithCurrentColorNdx(&list)->stringValue(), "{1, 0, 0, 1}");
    EXPECT_EQ(LevelDataReader::colorNdx(), 0);
    EXPECT_EQ(LevelDataReader::selectWithCurrentColorNdx(nullptr), nullptr);
}

// A rectangle needs exactly two pairs of two numbers. Commas work with or without spaces, and
// exponents are read.
TEST(LevelValues, RectangleTexts) {
    EXPECT_EQ(LevelDataReader::rectFromString("{{0, 0}, {2560, 1024}}"), CCRect(0, 0, 2560, 1024));
    EXPECT_EQ(LevelDataReader::rectFromString("{{-1.5,2},{3e2, 4}}"), CCRect(-1.5, 2, 300, 4));
    // The capture only keeps the expected warnings out of the output; their text is not checked.
    StderrCapture capture;
    for (const char* bad : {"", "{{1, 2}, {3}}", "{{1, 2}, {3, 4}, {5, 6}}", "{{a, b}, {c, d}}"})
        EXPECT_EQ(LevelDataReader::rectFromString(bad), CCRect()) << bad;
}

}  // namespace
