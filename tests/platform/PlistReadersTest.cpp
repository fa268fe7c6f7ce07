// The property-list readers against files the game did not write: shapes that would take more
// depth or memory than they may, numbers that do not fit, and files judged by their size.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PlistInternal.h"
#include "platform/PropertyList.h"
#include "support/QuietLog.h"

namespace fs = std::filesystem;

namespace {

using testsupport::QuietLog;

std::string repeated(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The reason the text is refused, or "read" when it is not.
std::string refusal(std::string_view text) {
    std::string why;
    return Plist::parse(text, &why) ? "read" : why;
}

std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A binary plist: the magic, `area` as its objects, an offset table of `count` entries of one
// byte, all naming offset 8, and a trailer with `refSize`-byte references.
std::vector<uint8_t> binaryWithTable(const std::vector<uint8_t>& area, uint64_t count, uint8_t refSize) {
    std::vector<uint8_t> b = bytesOf("bplist00");
    b.insert(b.end(), area.begin(), area.end());
    const uint64_t table = b.size();
    b.resize(b.size() + count, 8);
    std::vector<uint8_t> t(32, 0);
    t[6] = 1;
    t[7] = refSize;
    for (int i = 0; i < 8; ++i) t[8 + 7 - i] = uint8_t(count >> (8 * i));
    for (int i = 0; i < 8; ++i) t[24 + 7 - i] = uint8_t(table >> (8 * i));
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

}  // namespace

// Nesting and value counts are bounded by the parse that builds the values. An attribute value may
// not hold '<' (XML's rule): tags hidden in one are refused before any value is made; a '>' there
// is the attribute's, and tags after it count. Every refusal comes before the reader made more
// values than the limit allows.
TEST(PlistXmlReader, HostileShapesAreRefusedBeforeTheyTakeMemory) {
    QuietLog quiet;
    const uint64_t valueLimit = Plist::detail::kMaxExpandedBytes / Plist::detail::kNodeCost;
    const std::string deep = repeated("<array>", 250000);

    // The nesting hidden in an attribute value is refused, and makes no value.
    EXPECT_NE(refusal("<plist version='>" + deep + "'><true/></plist>").find("'<' inside an attribute value"),
              std::string::npos);
    EXPECT_EQ(Plist::detail::xmlValuesOfLastRead(), 0u);
    auto quoted = Plist::parse("<plist version='>&lt;array>'><true/></plist>");
    ASSERT_TRUE(quoted);
    EXPECT_TRUE(quoted->asBool());

    const struct {
        const char* name;
        std::string text;
        const char* reason;
        uint64_t mostValues;
    } cases[] = {
        {"deep arrays after a quoted '>'", "<plist version='>'>" + deep, "nesting is too deep",
         uint64_t(Plist::kMaxDepth) + 1},
        {"deep dictionaries", "<plist>" + repeated("<dict><key>k</key>", 100000), "nesting is too deep",
         2 * uint64_t(Plist::kMaxDepth) + 2},
        {"an attribute quote that never closes", "<plist version='>" + deep, "unterminated attribute", 0},
        {"millions of empty dictionaries", "<plist version='>'><array>" + repeated("<dict/>", 4600000),
         "too many values", valueLimit + 1},
        {"millions of empty keys", "<plist><dict>" + repeated("<key/><true/>", 2200000), "too many values",
         valueLimit + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(refusal(c.text).find(c.reason), std::string::npos) << refusal(c.text);
        EXPECT_LE(Plist::detail::xmlValuesOfLastRead(), c.mostValues);
    }
}

// Nesting up to kMaxDepth containers reads, in arrays and dictionaries alike (with a text in the
// deepest one), and the tree it makes is copied, written in both formats, read back and destroyed
// without trouble; one level more is refused.
TEST(PlistXmlReader, NestingReadsUpToTheLimit) {
    QuietLog quiet;
    for (const bool dicts : {false, true}) {
        SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
        auto nested = [&](int depth) {
            const std::string open = dicts ? "<dict><key>k</key>" : "<array>";
            const std::string close = dicts ? "</dict>" : "</array>";
            const std::string deepest = dicts ? "<dict><key>s</key><string>s</string></dict>" : "<array><string>s</string></array>";
            return "<plist>" + repeated(open, size_t(depth - 1)) + deepest + repeated(close, size_t(depth - 1)) + "</plist>";
        };
        auto read = Plist::parse(nested(Plist::kMaxDepth));
        ASSERT_TRUE(read);
        const PlistValue copy = *read;
        EXPECT_EQ(copy, *read);
        for (const auto& file : {Plist::toXml(copy), Plist::toBinary(copy)})
            EXPECT_EQ(Plist::parse(file.data(), file.size()), copy);
        EXPECT_NE(refusal(nested(Plist::kMaxDepth + 1)).find("nesting is too deep"), std::string::npos);
    }
}

// Text reads as XML defines it: entities, character references, CDATA and comments, attributes
// whatever their quoted values hold but '<', a document type with an internal subset of comments
// and processing instructions (a plist's declares nothing).
TEST(PlistXmlReader, TextReadsAsXmlDefinesIt) {
    QuietLog quiet;
    const struct {
        const char* inside;  // what <string> holds
        const char* text;    // the string read; nullptr when refused
    } cases[] = {
        {"a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;", "a <b> & \"c\" 'd'"},
        {"&#65;&#x42;&#x10348;&#233;", "AB\xF0\x90\x8D\x88\xC3\xA9"},
        {"x<![CDATA[<dict> & &amp; ]]>y", "x<dict> & &amp; y"},
        {"<![CDATA[]]>", ""},
        {"one<!-- <b>not</b> -->two", "onetwo"},
        {"  blanks\tand\nlines  ", "  blanks\tand\nlines  "},
        {"line&#13;end", "line\rend"},
        {"", ""},
        {"&unknown;", nullptr},
        {"&#0;", nullptr},
        {"&#xD800;", nullptr},
        {"&#x110000;", nullptr},
        {"&#;", nullptr},
        {"a & b", nullptr},
        {"a<b>c</b>", nullptr},
        {"<![CDATA[never closed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inside);
        std::string why;
        auto v = Plist::parse(std::string("<plist><string>") + c.inside + "</string></plist>", &why);
        if (!c.text) {
            EXPECT_FALSE(v);
            continue;
        }
        ASSERT_TRUE(v) << why;
        EXPECT_EQ(v->stringValue(), c.text);
    }

    auto v = Plist::parse(
        "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
        "<!DOCTYPE plist [ <?pi ] > ?> <!-- ] > --> ]>\n"
        "<plist version=\"1.0\" note='a > b' other = \"&lt;/plist>\">"
        "<dict><key  >k</key ><string/><key>n</key><integer>\n 5 \n</integer></dict></plist>\n<!-- end -->\n");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keys(), (std::vector<std::string>{"k", "n"}));
    EXPECT_EQ(v->get("k"), PlistValue(""));
    EXPECT_EQ(v->get("n"), PlistValue(5));
    // The one value may stand alone, without <plist> around it.
    EXPECT_EQ(Plist::parse("<dict><key>a</key><true/></dict>")->get("a"), PlistValue(true));

    const char* const malformed[] = {
        "<plist></plist>",
        "<plist/>",
        "<plist><true/><false/></plist>",
        "<plist><true/></plist><true/>",
        "<plist><true/></plist>trailing",
        "<plist>text<true/></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><true/></dict></plist>",
        "<plist><array><key>k</key></array></plist>",
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
        "<plist><array></dict></plist>",
        "<plist><unknown/></plist>",
        "<plist><true>yes</true></plist>",
        "<plist><data>A</data></plist>",
        "<plist><data>AA!A</data></plist>",
        "<plist version=\"1.0><true/></plist>",
        "<plist version=1.0><true/></plist>",
        "<!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><string>&e;</string></plist>",
        "<!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><true/></plist>",
        "<plist other=\"</plist>\"><true/></plist>",
    };
    for (const char* text : malformed) EXPECT_EQ(refusal(text).find("read"), std::string::npos) << text;
}

// Numbers and dates read exactly or not at all.
TEST(PlistXmlReader, NumbersAndDatesReadExactlyOrAreRefused) {
    QuietLog quiet;
    const struct {
        const char* element;
        const char* text;
        std::optional<PlistValue> value;  // nothing: refused
    } cases[] = {
        {"integer", "0", PlistValue(0)},
        {"integer", " -12\n", PlistValue(-12)},
        {"integer", "+7", PlistValue(7)},
        {"integer", "0x1F", PlistValue(31)},
        {"integer", "-0", PlistValue(0)},
        {"integer", "9223372036854775807", PlistValue(9223372036854775807LL)},
        {"integer", "-9223372036854775808", PlistValue(std::numeric_limits<long long>::min())},
        {"integer", "18446744073709551615", PlistValue(18446744073709551615ULL)},
        {"integer", "-9223372036854775809", std::nullopt},
        {"integer", "18446744073709551616", std::nullopt},
        {"integer", "-18446744073709551615", std::nullopt},
        {"integer", "99999999999999999999999", std::nullopt},
        {"integer", "12abc", std::nullopt},
        {"integer", "1.5", std::nullopt},
        {"integer", "--1", std::nullopt},
        {"integer", "+-1", std::nullopt},
        {"integer", "", std::nullopt},
        {"real", "2.5", PlistValue(2.5)},
        {"real", " -1e-3 ", PlistValue(-1e-3)},
        {"real", "3", PlistValue(3.0)},
        {"real", "1.0000000000000001e+300", PlistValue(1e300)},
        {"real", "+infinity", PlistValue(HUGE_VAL)},
        {"real", "-infinity", PlistValue(-HUGE_VAL)},
        {"real", "abc", std::nullopt},
        {"real", "1e999", std::nullopt},
        {"real", "1.5x", std::nullopt},
        {"real", "", std::nullopt},
        {"date", "2001-01-01T00:00:00Z", PlistValue::date(0)},
        {"date", "2000-02-29T23:59:59Z", PlistValue::date(-26438401.0)},
        {"date", "1000-01-01T00:00:00Z", PlistValue::date(-31588531200.0)},
        {"date", "9999-12-31T23:59:59Z", PlistValue::date(252423993599.0)},
        {"date", "1969-12-31T23:59:59Z", PlistValue::date(-978307201.0)},
        {"date", "garbage", std::nullopt},
        {"date", "", std::nullopt},
        {"date", "2001-01-01", std::nullopt},
        {"date", "2001-02-29T00:00:00Z", std::nullopt},
        {"date", "2001-13-01T00:00:00Z", std::nullopt},
        {"date", "2001-01-01T24:00:00Z", std::nullopt},
        {"date", "2001-01-01T00:60:00Z", std::nullopt},
        {"date", "2001-01-01T00:00:00.5Z", std::nullopt},
        {"date", "2001-01-01 00:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " \"" + c.text + "\"");
        const std::string xml = std::string("<plist><") + c.element + ">" + c.text + "</" + c.element + "></plist>";
        std::string why;
        auto v = Plist::parse(xml, &why);
        EXPECT_EQ(v, c.value) << why;
    }
}

// A 16-byte integer is a 128-bit one: it is read when it fits 64 bits (unsigned, or the sign
// extension of a negative one) and refused otherwise, never cut down to its low half.
TEST(PlistBinaryReader, SixteenByteIntegersReadExactlyOrAreRefused) {
    QuietLog quiet;
    const uint64_t ones = ~uint64_t(0);
    const struct {
        uint64_t high, low;
        std::optional<PlistValue> value;
    } cases[] = {
        {0, 5, PlistValue(5)},
        {0, ones, PlistValue(18446744073709551615ULL)},
        {0, uint64_t(1) << 63, PlistValue(9223372036854775808ULL)},
        {ones, ones - 4, PlistValue(-5)},
        {ones, uint64_t(1) << 63, PlistValue(std::numeric_limits<long long>::min())},
        {1, 5, std::nullopt},             // 2^64 + 5
        {ones, 5, std::nullopt},          // -2^64 + 5
        {uint64_t(1) << 63, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.high << " " << c.low);
        std::vector<uint8_t> object = {0x14};
        for (uint64_t half : {c.high, c.low})
            for (int i = 7; i >= 0; --i) object.push_back(uint8_t(half >> (8 * i)));
        const auto file = binaryWithTable(object, 1, 1);
        std::string why;
        auto v = Plist::parse(file.data(), file.size(), &why);
        EXPECT_EQ(v, c.value) << why;
        if (!c.value) {
            EXPECT_NE(why.find("does not fit 64 bits"), std::string::npos) << why;
        }
    }
}

// The object count a trailer claims is judged before the reader keeps anything for each object:
// more objects than the object area has bytes, or more than the budget pays for, are refused.
TEST(PlistBinaryReader, ObjectCountsAreBoundedBeforeAnythingIsKept) {
    QuietLog quiet;
    std::string why;
    // One `true` named once reads; named twice, it is more objects than its one byte holds.
    const auto one = binaryWithTable({0x09}, 1, 1);
    ASSERT_TRUE(Plist::parse(one.data(), one.size(), &why)) << why;
    const auto twice = binaryWithTable({0x09}, 2, 1);
    EXPECT_FALSE(Plist::parse(twice.data(), twice.size(), &why));
    EXPECT_NE(why.find("more objects than its object area holds"), std::string::npos) << why;
    // The small form of a file of one `true` and an offset table of millions of copies of its offset.
    const auto copies = binaryWithTable({0x09}, 3000000, 4);
    EXPECT_FALSE(Plist::parse(copies.data(), copies.size(), &why));
    EXPECT_NE(why.find("more objects than its object area holds"), std::string::npos) << why;
    // An object area large enough for the count, but a count whose bookkeeping alone is over the budget.
    std::vector<uint8_t> area(12000000, 0);
    area[0] = 0x09;
    const auto many = binaryWithTable(area, area.size(), 4);
    EXPECT_FALSE(Plist::parse(many.data(), many.size(), &why));
    EXPECT_NE(why.find("too many objects"), std::string::npos) << why;
}

// readFile judges a file by its size before it opens it: opening the files here fails, so a
// check that let the file through would report that instead.
TEST(Plist, ReadFileRefusesByTheSizeBeforeReading) {
    QuietLog quiet;
    const fs::path dir = fs::temp_directory_path() / ("zent-plist-size-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "big.plist";
    std::ofstream(file) << "<plist><array>";
    const uintmax_t limit = 4096;
    Files::setOpenFailureForTesting(file, EACCES);
    std::string error;
    fs::resize_file(file, limit + 1);
    EXPECT_FALSE(Plist::readFile(file, &error, limit));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // At the limit the size lets it through (to the open that fails).
    fs::resize_file(file, limit);
    EXPECT_FALSE(Plist::readFile(file, &error, limit));
    EXPECT_NE(error.find("may not be opened"), std::string::npos) << error;
    // Under the file limit but over what an XML property list may have.
    fs::resize_file(file, Plist::kMaxXmlBytes + 1);
    EXPECT_FALSE(Plist::readFile(file, &error, Plist::kMaxXmlBytes + 2));
    EXPECT_NE(error.find("MB an XML plist may have"), std::string::npos) << error;
    // Without a limit of its own, a file over the default one is refused.
    fs::resize_file(file, Plist::kMaxFileBytes + 1);
    EXPECT_FALSE(Plist::readFile(file, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    Files::setOpenFailureForTesting(file, 0);
    fs::remove_all(dir);
}
