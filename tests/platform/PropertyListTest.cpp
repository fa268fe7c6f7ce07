#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "support/PlistDump.h"
#include "support/QuietLog.h"

namespace fs = std::filesystem;

// Readable failures: values print as XML.
inline void PrintTo(const PlistValue& v, std::ostream* os) {
    auto xml = Plist::toXml(v);
    *os << (xml.empty() ? std::string("<") + v.typeName() + ">" : std::string(xml.begin(), xml.end()));
}

namespace {

// Every value type, nested, with awkward text and numbers.
PlistValue sampleTree() {
    PlistValue root = PlistValue::dict();
    root.set("name", "level <one> & \"two\" é");
    root.set("count", 42);
    root.set("negative", -7);
    root.set("big", 9000000000LL);
    root.set("min", std::numeric_limits<long long>::min());
    root.set("ratio", 0.1);
    root.set("flag", true);
    root.set("off", false);
    root.set("blob", PlistValue::data(PlistValue::Bytes{0, 1, 2, 255, 10, 13}));
    root.set("when", PlistValue::date(123456789.0));
    PlistValue list = PlistValue::array();
    list.push(1);
    list.push("two");
    PlistValue inner = PlistValue::dict();
    inner.set("z", 1.5);
    inner.set("a", PlistValue::array());
    list.push(inner);
    root.set("list", list);
    root.set("empty", PlistValue::dict());
    return root;
}

std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

using testsupport::QuietLog;

std::string nested(const char* open, const char* close, int depth) {
    std::string s = "<plist>";
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s + "</plist>";
}

}  // namespace

TEST(PlistValue, ReadersConvertLikeTheGameData) {
    struct Case {
        PlistValue v;
        int i;
        double d;
        bool b;
    } cases[] = {
        {PlistValue(12), 12, 12.0, true},
        {PlistValue(0), 0, 0.0, false},
        {PlistValue(-3.9), -3, -3.9, true},
        {PlistValue(true), 1, 1.0, true},
        {PlistValue("  42abc"), 42, 42.0, true},
        {PlistValue("-17"), -17, -17.0, true},
        {PlistValue("1.9"), 1, 1.9, true},
        {PlistValue("abc"), 0, 0.0, false},
        {PlistValue("YES"), 0, 0.0, true},
        {PlistValue("true"), 0, 0.0, true},
        {PlistValue("no"), 0, 0.0, false},
        {PlistValue("007"), 7, 7.0, true},
        {PlistValue("0"), 0, 0.0, false},
        {PlistValue("99999999999"), std::numeric_limits<int>::max(), 99999999999.0, true},
        {PlistValue(9000000000LL), std::numeric_limits<int>::max(), 9e9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.isString() ? c.v.stringValue() : std::string(c.v.typeName()));
        EXPECT_EQ(c.v.asInt(-99), c.i);
        EXPECT_DOUBLE_EQ(c.v.asDouble(-99), c.d);
        EXPECT_EQ(c.v.asBool(false), c.b);
    }
    // Types that are not numbers give the defaults; so do non-finite reals.
    for (const PlistValue& v : {PlistValue(), PlistValue::dict(), PlistValue::array(), PlistValue::data(nullptr, 0),
                                PlistValue(std::nan("")), PlistValue(INFINITY), PlistValue(1e300)}) {
        EXPECT_EQ(v.asInt(-5), -5) << v.typeName();
        EXPECT_EQ(v.asInt64(-5), v.isReal() && std::isfinite(v.realValue()) && v.realValue() < 1e19 ? 0 : -5);
    }
    EXPECT_EQ(PlistValue(std::nan("")).asDouble(2.5), 2.5);
    EXPECT_EQ(PlistValue("inf").asDouble(2.5), 2.5);
    EXPECT_EQ(PlistValue(1e300).asFloat(3.0f), 3.0f);
    EXPECT_EQ(PlistValue(7).asString("d"), "d");
    EXPECT_EQ(PlistValue("x").asString("d"), "x");
    EXPECT_TRUE(PlistValue().asBool(true));
}

TEST(PlistValue, DictKeepsOrderAndFindsInLargeDicts) {
    PlistValue d = PlistValue::dict();
    for (int i = 0; i < 5000; ++i) d.set("k" + std::to_string(4999 - i), i);
    ASSERT_EQ(d.size(), 5000u);
    EXPECT_EQ(d.entries().front().first, "k4999");
    EXPECT_EQ(d.keys()[1], "k4998");
    for (int i = 0; i < 5000; i += 97) {
        const PlistValue* v = d.find("k" + std::to_string(i));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->asInt(), 4999 - i);
    }
    EXPECT_EQ(d.find("missing"), nullptr);
    // Replacing keeps the place; erasing keeps the rest findable.
    d.set("k4999", "replaced");
    EXPECT_EQ(d.entries().front().second.stringValue(), "replaced");
    EXPECT_TRUE(d.erase("k4998"));
    EXPECT_FALSE(d.erase("k4998"));
    EXPECT_EQ(d.size(), 4999u);
    EXPECT_EQ(d.get("k0").asInt(), 4999);
    EXPECT_EQ(d.get("k4998").type(), PlistValue::Type::Null);

    // Lookups on non-dictionaries and out-of-range indices are safe.
    PlistValue a = PlistValue::array();
    a.push(1);
    EXPECT_EQ(a.find("x"), nullptr);
    EXPECT_TRUE(a.at(1).isNull());
    EXPECT_TRUE(PlistValue(3).at(0).isNull());
    EXPECT_EQ(PlistValue(3).size(), 0u);

    // Copies are deep.
    PlistValue copy = d;
    copy.set("k0", 1);
    EXPECT_EQ(d.get("k0").asInt(), 4999);
    // Assigning a value its own child is safe.
    PlistValue tree = sampleTree();
    tree = tree.get("list");
    EXPECT_EQ(tree.size(), 3u);
}

TEST(Plist, RoundTripsEveryTypeInBothFormats) {
    const PlistValue tree = sampleTree();
    for (auto format : {Plist::Format::Xml, Plist::Format::Binary}) {
        SCOPED_TRACE(format == Plist::Format::Xml ? "xml" : "binary");
        auto bytes = format == Plist::Format::Xml ? Plist::toXml(tree) : Plist::toBinary(tree);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        auto back = Plist::parse(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, tree);
        EXPECT_EQ(back->keys(), tree.keys());
        EXPECT_EQ(back->get("min").asInt64(), std::numeric_limits<long long>::min());
    }
    // Binary keeps fractions of seconds in dates and UIDs as UIDs.
    PlistValue extra = PlistValue::array();
    extra.push(PlistValue::date(-12.25));
    extra.push(PlistValue::uid(77));
    auto bin = Plist::toBinary(extra);
    auto back = Plist::parse(bin.data(), bin.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, extra);
    // Text that is not valid UTF-8 is repaired, never written as a file that cannot be read.
    PlistValue bad = PlistValue::dict();
    bad.set("li\xF3t", "a\xC0\xAFz\xED\xA0\x80");
    for (auto bytes : {Plist::toBinary(bad), Plist::toXml(bad)}) {
        auto repaired = Plist::parse(bytes.data(), bytes.size());
        ASSERT_TRUE(repaired);
        EXPECT_EQ(repaired->get("li\xEF\xBF\xBDt").stringValue(),
                  "a\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    }
    // XML writes UIDs in the {"CF$UID": n} form.
    auto xml = Plist::toXml(extra);
    auto fromXml = Plist::parse(xml.data(), xml.size());
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(fromXml->at(1).get("CF$UID").asInt(), 77);
}

namespace {

// Dates that the readers must keep exactly: fractions of either sign, the smallest step of a
// float64 near now, the edges of 32-bit seconds (1932 and 2069) and far outside them, and the
// first and last second of the four-digit years.
const double kDates[] = {0.0,
                         123456789.5,
                         -12.25,
                         -0.25,
                         0.25,
                         -86400.75,
                         1e-6,
                         123456789.123456,
                         std::nextafter(700000000.0, 1e300),
                         -2147483648.0,
                         2147483647.0,
                         -2147483649.5,
                         2147483648.25,
                         -6311390400.0,
                         3155760000.0,
                         -31588531200.0,
                         252423993599.0};

PlistValue arrayOf(int n, bool distinct) {
    PlistValue a = PlistValue::array();
    for (int i = 0; i < n; ++i) a.push(distinct ? PlistValue("item " + std::to_string(i)) : PlistValue(i % 7));
    return a;
}

}  // namespace

// The binary writer's files read back as the same tree, for every kind of value and for sizes
// where object references and offsets need more bytes.
TEST(Plist, BinaryWriterRoundTrips) {
    PlistValue nestedEmpty = PlistValue::array();
    nestedEmpty.push(PlistValue::array());
    nestedEmpty.push(PlistValue::dict());
    PlistValue deep = PlistValue::dict();
    PlistValue* at = &deep;
    for (int i = 0; i < 40; ++i) at = &at->set(i % 2 ? "d" : "e", PlistValue::dict());
    at->set("leaf", "bottom");
    PlistValue sharedText = PlistValue::dict();
    for (int i = 0; i < 20; ++i) {
        PlistValue entry = PlistValue::dict();
        entry.set("$class", PlistValue::uid(uint64_t(i % 3)));
        entry.set("name", "same text");
        sharedText.set("k" + std::to_string(i), entry);
    }
    PlistValue numbers = PlistValue::array();
    for (long long n : {0LL, 1LL, 14LL, 15LL, 255LL, 256LL, 65535LL, 65536LL, 4294967295LL, 4294967296LL, -1LL, -256LL,
                        std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()})
        numbers.push(n);
    for (double d : {0.0, -0.5, 1e300, 0.1, 3.0}) numbers.push(d);
    // From 2^63 on, integers are stored in 16 bytes and read back unsigned.
    PlistValue large = PlistValue::array();
    for (unsigned long long n : {9223372036854775807ULL, 9223372036854775808ULL, 9223372036854775809ULL,
                                 18446744073709551614ULL, 18446744073709551615ULL})
        large.push(n);
    large.push(-1);
    PlistValue uids = PlistValue::array();
    for (uint64_t u : {0ULL, 255ULL, 256ULL, 70000ULL, 4294967295ULL}) uids.push(PlistValue::uid(u));
    PlistValue texts = PlistValue::dict();
    texts.set("ascii", "plain");
    texts.set("fifteen chars!!", "exactly 15 long");
    texts.set("", "");
    texts.set("accents é ü", "日本語のテキスト");
    texts.set("astral", "clef \xF0\x9D\x84\x9E and emoji \xF0\x9F\x98\x80");
    texts.set("long unicode", std::string(40, 'x') + "\xC3\xA9");
    PlistValue dates = PlistValue::array();
    for (double d : kDates) dates.push(PlistValue::date(d));
    PlistValue blobs = PlistValue::array();
    blobs.push(PlistValue::data(PlistValue::Bytes{}));
    blobs.push(PlistValue::data(PlistValue::Bytes(300, 0xAB)));

    struct Case {
        const char* name;
        PlistValue value;
        int refSize;  // bytes of an object reference in the trailer (0: not checked)
    };
    const Case cases[] = {
        {"every type", sampleTree(), 1},
        {"a lone string", PlistValue("top"), 1},
        {"a lone integer", PlistValue(-5), 1},
        {"empty array", PlistValue::array(), 1},
        {"empty dictionary", PlistValue::dict(), 1},
        {"nested empties", nestedEmpty, 1},
        {"deep nesting", deep, 1},
        {"shared text and uids", sharedText, 1},
        {"numbers", numbers, 1},
        {"integers from 2^63", large, 1},
        {"uids", uids, 1},
        {"texts", texts, 1},
        {"dates", dates, 1},
        {"data", blobs, 1},
        {"300 objects", arrayOf(300, true), 2},
        {"70 000 objects", arrayOf(70000, true), 3},
        {"70 000 items, few objects", arrayOf(70000, false), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Plist::toBinary(c.value);
        ASSERT_GE(bytes.size(), 8u + 32u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");
        if (c.refSize) {
            EXPECT_EQ(bytes[bytes.size() - 32 + 7], c.refSize);
        }
        // Offsets take the fewest bytes that hold the largest one.
        const size_t offsetSize = bytes[bytes.size() - 32 + 6];
        uint64_t objectCount = 0, table = 0;
        for (size_t k = 0; k < 8; ++k) {
            objectCount = objectCount << 8 | bytes[bytes.size() - 24 + k];
            table = table << 8 | bytes[bytes.size() - 8 + k];
        }
        uint64_t largest = 0;
        for (uint64_t i = 0; i < objectCount; ++i) {
            uint64_t off = 0;
            for (size_t k = 0; k < offsetSize; ++k) off = off << 8 | bytes[table + i * offsetSize + k];
            largest = std::max(largest, off);
        }
        EXPECT_TRUE(offsetSize == 1 || largest >> (8 * (offsetSize - 1)) != 0) << offsetSize << " bytes for " << largest;
        // The file is the objects, the offset table and the 32-byte trailer, nothing more: the
        // trailer's five unused bytes and sort version come right before the two sizes.
        EXPECT_EQ(bytes.size(), table + objectCount * offsetSize + 32);
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 32, bytes.end() - 26), std::vector<uint8_t>(6, 0));
        std::string error;
        auto back = Plist::parse(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, c.value);
        EXPECT_EQ(back->keys(), c.value.keys());
    }
    // Keys that become one once written (text past a NUL byte is dropped, bad UTF-8 becomes
    // U+FFFD): the later value wins, in the first one's place, as setting a key does; the value
    // replaced is not written (the file holds nothing that reading it back would drop). XML the same.
    PlistValue clash = PlistValue::dict();
    clash.set(std::string_view("key\0one", 7), PlistValue::data(PlistValue::Bytes{1, 2}));
    clash.set("other", 2);
    clash.set(std::string_view("key\0two", 7), 3);
    clash.set("bad \xEF", "first");
    clash.set("bad \x93", "second");
    const auto bytes = Plist::toBinary(clash);
    auto back = Plist::parse(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keys(), (std::vector<std::string>{"key", "other", "bad \xEF\xBF\xBD"}));
    EXPECT_EQ(back->get("key").asInt(), 3);
    EXPECT_EQ(back->get("bad \xEF\xBF\xBD").stringValue(), "second");
    EXPECT_EQ(Plist::toBinary(*back), bytes);
    const auto xml = Plist::toXml(clash);
    auto fromXml = Plist::parse(xml.data(), xml.size());
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(*fromXml, *back);
    EXPECT_EQ(Plist::toXml(*fromXml), xml);
}

namespace {
// A binary plist of one object: the magic, the object, a one-entry offset table and the trailer.
std::vector<uint8_t> oneObject(std::initializer_list<uint8_t> object) {
    std::vector<uint8_t> b = bytesOf("bplist00");
    b.insert(b.end(), object);
    const uint8_t table = uint8_t(b.size());
    b.push_back(8);
    std::vector<uint8_t> t(32, 0);
    t[6] = 1;
    t[7] = 1;
    t[15] = 1;
    t[31] = table;
    b.insert(b.end(), t.begin(), t.end());
    return b;
}
}  // namespace

// Dates and integers read back as they were written. Binary keeps a date's float64 seconds; XML
// keeps the whole seconds of its text, rounded down, within the four-digit years (a date past
// them is written as their first or last second). Integers from 2^63 to 2^64 - 1 stay unsigned
// in both formats; their tolerant readers saturate.
TEST(Plist, DatesAndLargeIntegersReadExactly) {
    auto readBack = [](const std::vector<uint8_t>& bytes) {
        std::string error;
        auto v = Plist::parse(bytes.data(), bytes.size(), &error);
        EXPECT_TRUE(v) << error;
        return v.value_or(PlistValue());
    };
    for (double d : kDates) {
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << d);
        const PlistValue date = PlistValue::date(d);
        EXPECT_EQ(readBack(Plist::toBinary(date)).dateValue(-1), d);
        const PlistValue fromXml = readBack(Plist::toXml(date));
        EXPECT_EQ(fromXml.dateValue(-1), std::floor(d));
        EXPECT_EQ(Plist::toXml(fromXml), Plist::toXml(date));
    }
    const struct {
        double written, binary, xml;
    } edges[] = {
        {1e12, 1e12, 252423993599.0},
        {-1e12, -1e12, -31588531200.0},
        {std::nan(""), 0.0, 0.0},
        {-INFINITY, 0.0, 0.0},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.written);
        EXPECT_EQ(readBack(Plist::toBinary(PlistValue::date(e.written))).dateValue(-1), e.binary);
        EXPECT_EQ(readBack(Plist::toXml(PlistValue::date(e.written))).dateValue(-1), e.xml);
    }
    // XML text outside the years 1932-2069.
    const PlistValue texts = readBack(bytesOf(
        "<plist><array><date>1800-01-01T00:00:00Z</date><date>2100-06-01T12:00:00Z</date>"
        "<date>1969-12-31T23:59:59Z</date></array></plist>"));
    EXPECT_EQ(texts.at(0).dateValue(), -6342969600.0);
    EXPECT_EQ(texts.at(1).dateValue(), 3137227200.0);
    EXPECT_EQ(texts.at(2).dateValue(), -978307201.0);

    const PlistValue top(18446744073709551615ULL);
    EXPECT_TRUE(top.isLargeUnsigned());
    EXPECT_NE(top, PlistValue(-1));
    EXPECT_EQ(top.integerValue(), -1);
    EXPECT_EQ(top.asInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(top.asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(top.asDouble(), 18446744073709551615.0);
    EXPECT_FALSE(PlistValue(9223372036854775807ULL).isLargeUnsigned());
    const auto xml = Plist::toXml(top);
    EXPECT_NE(std::string(xml.begin(), xml.end()).find("<integer>18446744073709551615</integer>"), std::string::npos);
    EXPECT_EQ(readBack(xml), top);
    EXPECT_EQ(readBack(bytesOf("<plist><integer>9223372036854775808</integer></plist>")),
              PlistValue(9223372036854775808ULL));
    EXPECT_EQ(readBack(bytesOf("<plist><integer>-9223372036854775808</integer></plist>")),
              PlistValue(std::numeric_limits<long long>::min()));
    // A 16-byte integer is a 128-bit one: sign-extended, it is negative.
    EXPECT_EQ(readBack(oneObject({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFB})),
              PlistValue(-5));
    // A 4-byte real.
    EXPECT_EQ(readBack(oneObject({0x22, 0x3F, 0xC0, 0x00, 0x00})), PlistValue(1.5));
}

// An archive UID names an object by a 32-bit index: a larger one is refused by both writers (a
// file already there stays as it was) and by the reader, whatever its width.
TEST(Plist, UidsOver32BitsAreRefused) {
    QuietLog quiet;
    PlistValue fits = PlistValue::dict();
    fits.set("$top", PlistValue::uid(4294967295ULL));
    PlistValue over = PlistValue::dict();
    over.set("$top", PlistValue::uid(4294967296ULL));
    EXPECT_TRUE(Plist::toBinary(over).empty());
    EXPECT_TRUE(Plist::toXml(over).empty());
    fs::path dir = fs::temp_directory_path() / ("zent-plist-uid-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (auto format : {Plist::Format::Xml, Plist::Format::Binary}) {
        const fs::path p = dir / "archive.plist";
        ASSERT_TRUE(Plist::writeFile(p, fits, format));
        EXPECT_FALSE(Plist::writeFile(p, over, format));
        auto still = Plist::readFile(p);
        ASSERT_TRUE(still);
        EXPECT_EQ(format == Plist::Format::Binary ? still->get("$top").uidValue() : uint64_t(still->get("$top").get("CF$UID").asInt64()),
                  4294967295ULL);
    }
    fs::remove_all(dir);
    auto uid = oneObject({0x87, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    auto v = Plist::parse(uid.data(), uid.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->uidValue(), 4294967295ULL);
    uid = oneObject({0x87, 0, 0, 0, 1, 0, 0, 0, 0});
    std::string error;
    EXPECT_FALSE(Plist::parse(uid.data(), uid.size(), &error));
    EXPECT_NE(error.find("uid"), std::string::npos);
}

namespace {
// A value as one line of text, the same for Python's plistlib reading the file as for ours: "i" for
// integers, "r" reals (their bits), "b" booleans, "s" text and "x" data in hex, "d" dates in microseconds since
// 2001 (plistlib keeps dates to the microsecond), "u" UIDs, [..] arrays, {key:value,..} dictionaries.
const char* const kPythonDump = R"(import datetime, math, plistlib, struct, sys
E = datetime.datetime(2001, 1, 1)
def d(v):
    if isinstance(v, bool): return 'b%d' % v
    if isinstance(v, int): return 'i%d' % v
    if isinstance(v, float): return 'rnan' if math.isnan(v) else 'r' + struct.pack('>d', v).hex()
    if isinstance(v, str): return 's' + v.encode().hex()
    if isinstance(v, bytes): return 'x' + v.hex()
    if isinstance(v, datetime.datetime): return 'd%d' % ((v - E) // datetime.timedelta(microseconds=1))
    if isinstance(v, plistlib.UID): return 'u%d' % v.data
    if isinstance(v, list): return '[' + ','.join(map(d, v)) + ']'
    if isinstance(v, dict): return '{' + ','.join(d(k) + ':' + d(x) for k, x in v.items()) + '}'
    return '?' + type(v).__name__
with open(sys.argv[1], 'rb') as f: sys.stdout.write(d(plistlib.load(f)))
)";

using testsupport::dumped;
using testsupport::hexOf;
}  // namespace

// Python's plistlib reads every file the writers make as our reader does: the scalars at their
// edges (dates of any sign and fraction, integers up to 2^64 - 1, UIDs up to 2^32 - 1) included.
TEST(Plist, PythonReadsTheWrittenFilesTheSame) {
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    PlistValue tree = sampleTree();
    PlistValue dates = PlistValue::array();
    for (double d : kDates) dates.push(PlistValue::date(d));
    tree.set("dates", dates);
    PlistValue numbers = PlistValue::array();
    for (unsigned long long n : {9223372036854775807ULL, 9223372036854775808ULL, 18446744073709551615ULL}) numbers.push(n);
    for (long long n : {-1LL, 255LL, 65536LL, 4294967296LL}) numbers.push(n);
    tree.set("numbers", numbers);
    PlistValue uids = PlistValue::array();
    for (uint64_t u : {0ULL, 300ULL, 4294967295ULL}) uids.push(PlistValue::uid(u));
    tree.set("uids", uids);
    tree.set("astral", "clef \xF0\x9D\x84\x9E");

    const fs::path dir = fs::temp_directory_path() / ("zent-plist-python-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream(dir / "dump.py") << kPythonDump;
    }
    for (auto format : {Plist::Format::Xml, Plist::Format::Binary}) {
        SCOPED_TRACE(format == Plist::Format::Xml ? "xml" : "binary");
        const fs::path file = dir / "tree.plist";
        ASSERT_TRUE(Plist::writeFile(file, tree, format));
        auto ours = Plist::readFile(file);
        ASSERT_TRUE(ours);
        FILE* pipe = ::popen(("python3 " + (dir / "dump.py").string() + " " + file.string()).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string theirs;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) theirs.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0);
        EXPECT_EQ(theirs, dumped(*ours));
    }
    fs::remove_all(dir);
}

// Long arrays, empty ones and arrays of arrays come back whole and in order from both formats (the
// reader steps through an array once rather than asking for each item by its index).
TEST(Plist, LongAndNestedArraysReadWholeAndInOrder) {
    PlistValue list = PlistValue::array();
    for (int i = 0; i < 50000; ++i) {
        if (i % 1000 == 0) {
            PlistValue inner = PlistValue::array();
            for (int k = 0; k < i / 1000; ++k) inner.push(PlistValue::array());
            inner.push(i);
            list.push(std::move(inner));
        } else if (i % 3 == 0) {
            list.push("name" + std::to_string(i));
        } else {
            list.push(i);
        }
    }
    PlistValue root = PlistValue::dict();
    root.set("empty", PlistValue::array());
    root.set("list", list);
    for (auto format : {Plist::Format::Xml, Plist::Format::Binary}) {
        SCOPED_TRACE(format == Plist::Format::Xml ? "xml" : "binary");
        auto bytes = format == Plist::Format::Xml ? Plist::toXml(root) : Plist::toBinary(root);
        std::string error;
        auto back = Plist::parse(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(back) << error;
        ASSERT_EQ(back->get("list").size(), 50000u);
        EXPECT_TRUE(back->get("empty").isArray() && back->get("empty").empty());
        EXPECT_EQ(back->get("list").at(3).stringValue(), "name3");
        EXPECT_EQ(back->get("list").at(49999).asInt(), 49999);
        EXPECT_EQ(back->get("list").at(7000).size(), 8u);
        EXPECT_EQ(*back, root);
    }
}

TEST(Plist, WritesAndReadsFiles) {
    fs::path dir = fs::temp_directory_path() / ("zent-plist-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const PlistValue tree = sampleTree();
    for (auto format : {Plist::Format::Xml, Plist::Format::Binary}) {
        fs::path p = dir / "t.plist";
        ASSERT_TRUE(Plist::writeFile(p, tree, format));
        auto back = Plist::readFile(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, tree);
    }
    QuietLog quiet;
    std::string error;
    EXPECT_FALSE(Plist::readFile(dir / "missing.plist", &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
    // Values that cannot be written are refused, not half-written.
    PlistValue withNull = PlistValue::array();
    withNull.push(PlistValue());
    EXPECT_TRUE(Plist::toXml(withNull).empty());
    EXPECT_FALSE(Plist::writeFile(dir / "null.plist", withNull));
    EXPECT_FALSE(fs::exists(dir / "null.plist"));
    fs::remove_all(dir);
}

TEST(Plist, ReadsHandWrittenXml) {
    auto v = Plist::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
        "<plist version=\"1.0\"><dict><!-- a comment with <dict> inside -->"
        "<key>b</key><true/><key>a</key><integer>-12</integer>"
        "<key>r</key><real>2.5</real><key>s</key><string>x &amp; y</string>"
        "<key>d</key><data>AAEC</data><key>t</key><date>2001-01-01T00:01:00Z</date>"
        "<key>e</key><array/></dict></plist>");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->keys(), (std::vector<std::string>{"b", "a", "r", "s", "d", "t", "e"}));
    EXPECT_TRUE(v->get("b").asBool());
    EXPECT_EQ(v->get("a").asInt(), -12);
    EXPECT_EQ(v->get("r").asDouble(), 2.5);
    EXPECT_EQ(v->get("s").stringValue(), "x & y");
    EXPECT_EQ(v->get("d").dataValue(), (PlistValue::Bytes{0, 1, 2}));
    EXPECT_EQ(v->get("t").dateValue(), 60.0);
    EXPECT_TRUE(v->get("e").isArray());
}

// A UTF-8 byte-order mark before the XML is skipped; one before anything else still is no plist.
TEST(Plist, ReadsXmlStartingWithAByteOrderMark) {
    QuietLog quiet;
    const std::string bom = "\xEF\xBB\xBF";
    auto v = Plist::parse(bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">"
                                "<dict><key>k</key><string>\xC3\xA9</string></dict></plist>\r\n");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get("k").stringValue(), "\xC3\xA9");
    auto bare = Plist::parse(bom + "<plist version=\"1.0\"><array><integer>3</integer></array></plist>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->at(0).asInt(), 3);
    std::string why;
    EXPECT_FALSE(Plist::parse(bom, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(Plist::parse(bom + bom + "<plist version=\"1.0\"><true/></plist>"));
}

TEST(Plist, RejectsMalformedInput) {
    QuietLog quiet;
    auto good = Plist::toBinary(sampleTree());
    auto withByte = [&](size_t fromEnd, uint8_t value) {
        auto b = good;
        b[b.size() - fromEnd] = value;
        return b;
    };
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto badMagic = good;
    badMagic[7] = '9';

    // A tiny binary plist whose array holds itself: "bplist00", one array object (A1 with
    // reference 0), offset table [8], trailer.
    std::vector<uint8_t> cycle = bytesOf("bplist00");
    cycle.insert(cycle.end(), {0xA1, 0x00, 0x08});
    std::vector<uint8_t> trailer(32, 0);
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 1;  // one object
    trailer[31] = 10; // offset table at byte 10
    cycle.insert(cycle.end(), trailer.begin(), trailer.end());

    // Many nested arrays in a binary plist (each array refers to the next).
    auto deepBinary = [](int depth) {
        std::vector<uint8_t> b = bytesOf("bplist00");
        std::vector<uint32_t> offsets;
        for (int i = 0; i < depth; ++i) {
            offsets.push_back(uint32_t(b.size()));
            if (i + 1 < depth) {
                b.push_back(0xA1);
                b.push_back(uint8_t((i + 1) >> 16));
                b.push_back(uint8_t((i + 1) >> 8));
                b.push_back(uint8_t(i + 1));
            } else {
                b.push_back(0xA0);
            }
        }
        uint32_t table = uint32_t(b.size());
        for (uint32_t o : offsets) {
            b.push_back(uint8_t(o >> 16));
            b.push_back(uint8_t(o >> 8));
            b.push_back(uint8_t(o));
        }
        std::vector<uint8_t> t(32, 0);
        t[6] = 3;
        t[7] = 3;
        for (int i = 0; i < 8; ++i) t[8 + 7 - i] = uint8_t(uint64_t(depth) >> (8 * i));
        for (int i = 0; i < 8; ++i) t[24 + 7 - i] = uint8_t(uint64_t(table) >> (8 * i));
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    // Shared objects that expand exponentially: array i holds array i+1 twice.
    auto bomb = [] {
        std::vector<uint8_t> b = bytesOf("bplist00");
        const int n = 60;
        std::vector<uint8_t> offsets;
        for (int i = 0; i < n; ++i) {
            offsets.push_back(uint8_t(b.size()));
            if (i + 1 < n) {
                b.insert(b.end(), {0xA2, uint8_t(i + 1), uint8_t(i + 1)});
            } else {
                b.push_back(0x09);
            }
        }
        uint8_t table = uint8_t(b.size());
        b.insert(b.end(), offsets.begin(), offsets.end());
        std::vector<uint8_t> t(32, 0);
        t[6] = 1;
        t[7] = 1;
        t[15] = n;
        t[31] = table;
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    // A dictionary whose key holds a NUL byte: {"a\0": true}.
    std::vector<uint8_t> nulKey = bytesOf("bplist00");
    nulKey.insert(nulKey.end(), {0xD1, 0x01, 0x02, 0x52, 'a', 0x00, 0x09, 0x08, 0x0B, 0x0E});
    std::vector<uint8_t> nulTrailer(32, 0);
    nulTrailer[6] = 1;
    nulTrailer[7] = 1;
    nulTrailer[15] = 3;
    nulTrailer[31] = 15;
    nulKey.insert(nulKey.end(), nulTrailer.begin(), nulTrailer.end());
    {
        auto fixed = nulKey;
        fixed[13] = 'b';  // the same file with a clean key is read
        ASSERT_TRUE(Plist::parse(fixed.data(), fixed.size()));
    }
    // Confirm the hand-built shapes are right by accepting a shallow version.
    ASSERT_TRUE(Plist::parse(deepBinary(10).data(), deepBinary(10).size()));
    // XML at the size limit (a small plist and blanks after it) is read; a byte more is not.
    std::string atLimit = "<plist><array><true/></array></plist>";
    atLimit.resize(Plist::kMaxXmlBytes, ' ');
    ASSERT_TRUE(Plist::parse(atLimit));
    std::string overLimit = atLimit + " ";
    // As many values as the budget of a binary plist allows are read, and no more.
    auto manyValues = [](size_t n) {
        std::string xml = "<plist><array>";
        xml.reserve(n * 7 + 32);
        for (size_t i = 0; i < n; ++i) xml += "<true/>";
        return xml + "</array></plist>";
    };
    ASSERT_TRUE(Plist::parse(manyValues(1500000)));
    // The sharing is refused by the check alone (were it not, parse would build 2^60 values).
    const auto sharing = bomb();
    ASSERT_FALSE(Plist::readsBack(sharing.data(), sharing.size(), nullptr));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated binary", truncated},
        {"wrong magic", badMagic},
        {"offset table past the end", withByte(1, 0xFF)},
        {"zero offset size", withByte(26, 0)},
        {"root index out of range", withByte(9, 0xEE)},
        {"object count too large", withByte(17, 0xFF)},
        {"binary self-reference", cycle},
        {"binary too deep", deepBinary(100000)},
        {"binary exponential sharing", bomb()},
        {"just a header", bytesOf("bplist00")},
        {"plain text", bytesOf("hello world")},
        {"unterminated XML", bytesOf("<plist><dict><key>a</key><string>b</string>")},
        {"unterminated string", bytesOf("<plist><string>abc</plist>")},
        {"mismatched tags", bytesOf("<plist><dict><key>a</key><true/></array></plist>")},
        {"NUL in an XML key", bytesOf("<plist><dict><key>a&#0;b</key><true/></dict></plist>")},
        {"raw NUL in XML", bytesOf(std::string_view("<plist><string>a\0b</string></plist>", 35))},
        {"NUL in a binary key", nulKey},
        {"XML too deep", bytesOf(nested("<array>", "</array>", 100000))},
        {"XML deep dicts", bytesOf(nested("<dict><key>k</key>", "</dict>", 5000))},
        {"XML over the size limit", bytesOf(overLimit)},
        {"XML of too many values", bytesOf(manyValues(2100000))},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = Plist::parse(c.bytes.data(), c.bytes.size(), &error);
        EXPECT_FALSE(v) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Nesting up to the limit is fine.
    EXPECT_TRUE(Plist::parse(nested("<array>", "</array>", Plist::kMaxDepth)));
    EXPECT_TRUE(Plist::parse(deepBinary(Plist::kMaxDepth).data(), deepBinary(Plist::kMaxDepth).size()));
}
