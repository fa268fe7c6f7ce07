// XML property lists read and written as XML 1.0 has them, as Python's plistlib (whose parser is
// expat) does: line ends, characters and encodings, what is not well-formed (with its reason), the
// writer's -0.0 and the texts it cannot write; and the files of fixtures/xml-conformance/ read by
// both readers, compared by a Python script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "support/PlistDump.h"
#include "support/QuietLog.h"

namespace fs = std::filesystem;

namespace {

using testsupport::QuietLog;

// The reason the text is refused, or "read" when it is not.
std::string refusal(std::string_view text) {
    std::string why;
    return Plist::parse(text, &why) ? "read" : why;
}

// The text of the one string the file holds; "refused: <reason>" when it is refused.
std::string stringIn(std::string_view text) {
    std::string why;
    auto v = Plist::parse(text, &why);
    return v ? v->stringValue() : "refused: " + why;
}

using testsupport::dumped;
using testsupport::hexOf;

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string inString(std::string_view text) { return "<plist version=\"1.0\"><string>" + std::string(text) + "</string></plist>"; }

std::string declaring(std::string_view encoding, std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n<plist version=\"1.0\">" + std::string(body) +
           "</plist>\n";
}

}  // namespace

// A carriage return, alone or before a line feed, reads as one line feed, in text, keys and CDATA
// alike; a reference to one (&#13;) stays one, which is how the writer writes it, so a text holding
// carriage returns reads back as it was, and so does a whole file with CR LF line ends.
TEST(PlistXmlConformance, LineEndsReadAsLineFeeds) {
    QuietLog quiet;
    EXPECT_EQ(stringIn(inString("a\r\nb")), "a\nb");
    EXPECT_EQ(stringIn(inString("a\rb")), "a\nb");
    EXPECT_EQ(stringIn(inString("a\r\r\nb\n\rc")), "a\n\nb\n\nc");
    EXPECT_EQ(stringIn(inString("<![CDATA[x\r\ny\r]]>")), "x\ny\n");
    EXPECT_EQ(stringIn(inString("a&#13;b&#xD;&#10;c")), "a\rb\r\nc");
    EXPECT_EQ(stringIn(inString("a&#13;\r\nb")), "a\r\nb");
    auto keyed = Plist::parse("<plist><dict><key>two\r\nlines</key><integer>\r\n5\r</integer></dict></plist>");
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->keys(), std::vector<std::string>{"two\nlines"});
    EXPECT_EQ(keyed->get("two\nlines"), PlistValue(5));

    PlistValue values = PlistValue::dict();
    values.set("text", "a\rb\r\nc\n");
    values.set("key\r", "d");
    const std::string xml = bytesOf(Plist::toXml(values));
    EXPECT_NE(xml.find("<string>a&#13;b&#13;\nc\n</string>"), std::string::npos) << xml;
    EXPECT_EQ(Plist::parse(xml), values);
    std::string crlf;
    for (char c : xml) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(Plist::parse(crlf), values);  // the raw line feeds written, made CR LF, read as line feeds
}

// What XML 1.0 does not allow (and expat refuses) is refused, with a reason that names it.
TEST(PlistXmlConformance, WhatIsNotWellFormedIsRefusedWithItsReason) {
    QuietLog quiet;
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {inString("a\x01" "b"), "contains the control character U+0001, which XML does not allow (line 1)"},
        {inString("a\x1f"), "control character U+001F"},
        {"\n\n" + inString("a\x0b"), "control character U+000B, which XML does not allow (line 3)"},
        {"\r\n\r" + inString("a\x0c"), "(line 3)"},
        {"<!-- \x07 -->" + inString("a"), "control character U+0007"},
        {inString(std::string("a\0b", 3)), "contains a NUL character"},
        {inString("a\xff"), "is not UTF-8: the byte 0xFF starts no character"},
        {inString("a\x80"), "is not UTF-8: the byte 0x80 continues no character"},
        {inString("a\xc3"), "is not UTF-8: the character that starts with the byte 0xC3 is cut short"},
        {inString("\xc0\xaf"), "U+002F is written in an overlong form of 2 bytes"},
        {inString("\xe0\x80\xaf"), "U+002F is written in an overlong form of 3 bytes"},
        {inString("\xf0\x80\x80\xaf"), "overlong form of 4 bytes"},
        {inString("\xed\xa0\x80"), "it encodes the UTF-16 surrogate U+D800"},
        {inString("\xf4\x90\x80\x80"), "past U+10FFFF"},
        {inString("\xf8\x88\x80\x80\x80"), "the byte 0xF8 starts no character"},
        {inString("\xef\xbf\xbe"), "contains U+FFFE, which XML does not allow"},
        {inString("\xef\xbf\xbf"), "contains U+FFFF, which XML does not allow"},
        {inString("&#1;"), "refers to the character &#1;, which XML does not allow"},
        {inString("&#x1F;"), "&#x1F;"},
        {inString("&#xFFFE;"), "refers to the character &#xFFFE;"},
        {inString("&#xFFFF;"), "refers to the character &#xFFFF;"},
        {inString("&#xDFFF;"), "refers to the character &#xDFFF;"},
        {inString("&#x110000;"), "refers to the character &#x110000;"},
        {inString("&#99999999999;"), "refers to the character &#99999999999;"},
        {inString("&#0;"), "refers to a NUL character"},
        {inString("&#X41;"), "malformed character reference"},
        {inString("&AMP;"), "unknown entity &AMP;"},
        {"</plist>", "starts with the closing tag </plist>"},
        {kDeclaration + "<!-- -->\n</plist><plist><true/></plist>", "starts with the closing tag </plist>"},
        {"<plist><string>a</strin></plist>", "closes <string> with </strin>"},
        {"<plist><array><true/></dict></plist>", "closes <array> with </dict>"},
        {"<plist><true/></plst>", "closes <plist> with </plst>"},
        {"<plist></plst>", "closes <plist> with </plst>"},
        {"<plist version=\"1.0\" version=\"1.0\"><true/></plist>", "has the attribute version twice in one tag"},
        {"<plist a='1' b=\"2\" a=\"3\"><true/></plist>", "has the attribute a twice in one tag"},
        {"<plist><string x='1' x='1'>a</string></plist>", "has the attribute x twice in one tag"},
        {"<plist a=\"<\"><true/></plist>", "'<' inside an attribute value"},
        {"<plist a=\"&\"><true/></plist>", "malformed entity reference"},
        {"<plist a=\"&#1;\"><true/></plist>", "refers to the character &#1;"},
        {"<plist a=\"1\"b=\"2\"><true/></plist>", "has the attribute b without a blank before it"},
        {"<plist 1a=\"1\"><true/></plist>", "malformed attribute"},
        {inString("a]]>b"), "\"]]>\" outside a CDATA section inside <string>"},
        {"<plist><dict><key>]]]></key><true/></dict></plist>", "\"]]>\" outside a CDATA section inside <key>"},
        {"<plist><!-- a -- b --><true/></plist>", "\"--\" inside a comment"},
        {"<plist><!-- a ---><true/></plist>", "\"--\" inside a comment"},
        {" " + kDeclaration + "<plist><true/></plist>", "XML declaration after its start"},
        {kDeclaration + kDeclaration + "<plist><true/></plist>", "XML declaration after its start"},
        {"<plist><?XmL x?><true/></plist>", "processing instruction named \"XmL\", a name XML keeps"},
        {"<plist><? x?><true/></plist>", "processing instruction without a name"},
        {"<?xml encoding=\"UTF-8\"?><plist><true/></plist>", "malformed XML declaration (it names no version first)"},
        {"<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"?><plist><true/></plist>",
         "malformed XML declaration (it holds more than version, encoding and standalone, in that order)"},
        {"<?xml version=\"1.0\" standalone=\"maybe\"?><plist><true/></plist>", "standalone is neither"},
        {"<?xml version=\"1.0\" encoding=\"\"?><plist><true/></plist>", "its encoding is no encoding name"},
        {"<?xml version=\"1 0\"?><plist><true/></plist>", "its version is no version number"},
        {"<?xml version=\"1.0\"", "unterminated XML declaration"},
        {"<!DOCTYPE plist><!DOCTYPE plist><plist><true/></plist>", "second document type"},
        {"<plist><true/></plist><!DOCTYPE plist>", "markup after its root element"},
        {"<plist><true/></plist><plist><true/></plist>", "markup after its root element"},
        {"<!DOCTYPE plist [ junk ]><plist><true/></plist>", "malformed document type"},
        {"<!DOCTYPE plist [ ] junk><plist><true/></plist>", "malformed document type"},
        {"<!DOCTYPE plist PUBLIC \"a{b\" \"x\"><plist><true/></plist>", "public identifier"},
        {"<!DOCTYPE plist PUBLIC \"a\"><plist><true/></plist>", "malformed document type"},
        {"<!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><true/></plist>", "declares an entity"},
        {"<!DOCTYPE plist [ <!ELEMENT plist ANY> ]><plist><true/></plist>", "declares elements or attributes"},
        {"<plist><true/ ></plist>", "malformed tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string why = refusal(c.text);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.rfind("XML plist ", 0), 0u) << why;
    }
    // What XML does allow reads: C1 controls and DEL, the last characters of each plane but
    // U+FFFE/U+FFFF, references with leading zeros, tags and attributes with blanks where XML has
    // them, a processing instruction named like the declaration but longer.
    EXPECT_EQ(stringIn(inString("\x7f\xc2\x85\xef\xbf\xbd\xf4\x8f\xbf\xbf\xf0\x9f\xbf\xbe")),
              "\x7f\xc2\x85\xef\xbf\xbd\xf4\x8f\xbf\xbf\xf0\x9f\xbf\xbe");
    EXPECT_EQ(stringIn(inString("&#x0000000041;&#0066;a]]b]>")), "ABa]]b]>");
    EXPECT_EQ(refusal("<?xml version='1.0' standalone='yes' ?><?xml-stylesheet x?>\n"
                      "<plist a = \"&amp;&#65;>\"\n\t_b:c-d.0=''><true\n/></plist\n>"),
              "read");
}

// The encoding the XML declaration names: UTF-8 (or none), US-ASCII, and ISO-8859-1, whose bytes are
// the characters of their numbers, read as UTF-8. Every other one is refused with its name (UTF-8
// spelt otherwise too); so is a file in UTF-16, whatever it declares.
TEST(PlistXmlConformance, EncodingsAreReadAsDeclared) {
    QuietLog quiet;
    for (const char* latin1 : {"ISO-8859-1", "iso-8859-1", "ISO_8859-1", "iso8859-1", "latin-1", "latin1", "L1", "cp819"}) {
        SCOPED_TRACE(latin1);
        auto v = Plist::parse(declaring(latin1, "<dict><key>gr\xfc\xdf" "e</key><string>caf\xe9 \x85\xff</string></dict>"));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->keys(), std::vector<std::string>{"gr\xc3\xbc\xc3\x9f" "e"});
        EXPECT_EQ(v->get("gr\xc3\xbc\xc3\x9f" "e").stringValue(), "caf\xc3\xa9 \xc2\x85\xc3\xbf");
    }
    EXPECT_EQ(stringIn(declaring("ISO-8859-1", "<string>\xe9\r\n\x01</string>")),
              "refused: XML plist contains the control character U+0001, which XML does not allow (line 3)");
    for (const char* utf8 : {"UTF-8", "utf-8", "Utf-8"})
        EXPECT_EQ(stringIn(declaring(utf8, "<string>\xc3\xa9</string>")), "\xc3\xa9") << utf8;
    EXPECT_EQ(stringIn(declaring("UTF-8", "<string>caf\xe9</string>")),
              "refused: XML plist is not UTF-8: the character that starts with the byte 0xE9 is cut short (line 2)");
    for (const char* ascii : {"US-ASCII", "us-ascii", "ASCII"})
        EXPECT_EQ(stringIn(declaring(ascii, "<string>caf&#233;</string>")), "caf\xc3\xa9") << ascii;
    EXPECT_EQ(stringIn(declaring("US-ASCII", "\n<string>caf\xe9</string>")),
              "refused: XML plist is in US-ASCII but holds the byte 0xE9, which US-ASCII does not have (line 3)");
    // (expat takes "UTF8" for an encoding of one byte a character, and refuses every byte from 0x80 on.)
    for (const char* other : {"windows-1252", "KOI8-R", "UTF-16", "Shift_JIS", "bogus-8", "UTF8", "utf_8"})
        EXPECT_EQ(stringIn(declaring(other, "<string>x</string>")),
                  fmt::format("refused: XML plist is in encoding {}; only UTF-8, US-ASCII and ISO-8859-1 are read", other));
    const std::string utf16le("\xff\xfe<\0p\0l\0i\0s\0t\0>\0", 16), utf16be("\0<\0p\0l\0i\0s\0t\0>", 14);
    for (const std::string& utf16 : {utf16le, utf16be})
        EXPECT_EQ(refusal(utf16), "XML plist is in encoding UTF-16; only UTF-8, US-ASCII and ISO-8859-1 are read");
}

// -0.0 is written as plistlib writes it, "-0.0", and so reads back as -0.0.
TEST(PlistXmlConformance, NegativeZeroIsWrittenAsPlistlibWritesIt) {
    PlistValue reals = PlistValue::array();
    reals.push(-0.0);
    reals.push(0.0);
    const std::string xml = bytesOf(Plist::toXml(reals));
    EXPECT_NE(xml.find("<real>-0.0</real>\n\t<real>0.0</real>"), std::string::npos) << xml;
    auto back = Plist::parse(xml);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::signbit(back->at(0).realValue()));
    EXPECT_FALSE(std::signbit(back->at(1).realValue()));
}

// A text (a string or a key) holding a character XML 1.0 cannot hold is not written: toXml gives
// nothing and logs why in one line, as for its other refusals. Tab, line feed, carriage return, DEL,
// C1 controls and U+FFFD are written and read back as they were.
TEST(PlistXmlConformance, TextXmlCannotHoldIsNotWritten) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"a\x01", "holds the control character U+0001, which XML 1.0 cannot hold"},
        {"\x08", "U+0008"},
        {"\x0b", "U+000B"},
        {"\x0c", "U+000C"},
        {"a\x1f" "b", "U+001F"},
        {"a\xef\xbf\xbe", "holds U+FFFE, which XML 1.0 cannot hold"},
        {"\xef\xbf\xbf" "b", "holds U+FFFF, which XML 1.0 cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexOf(c.text));
        PlistValue asString = PlistValue::array();
        asString.push(1);
        asString.push(c.text);
        PlistValue asKey = PlistValue::dict();
        PlistValue inner = PlistValue::dict();
        inner.set(c.text, true);
        asKey.set("inner", inner);
        for (const auto& [value, what] : {std::pair{asString, "a string "}, std::pair{asKey, "a dictionary key "}}) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(Plist::toXml(value).empty());
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(std::string("property list: cannot write: ") + what), std::string::npos) << log;
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        }
        EXPECT_FALSE(Plist::toBinary(asString).empty());  // the binary format holds any text
    }
    PlistValue fine = PlistValue::dict();
    fine.set("\t\n\r\x7f\xc2\x85\xef\xbf\xbd", "\t\n\r\x7f\xc2\x85\xef\xbf\xbd");
    const std::vector<uint8_t> xml = Plist::toXml(fine);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(Plist::parse(xml.data(), xml.size()), fine);
}

// Every file of fixtures/xml-conformance/ is read by our reader and by Python's plistlib, and what
// our writer makes of what we read is read by plistlib again: compare_with_plistlib.py says where
// the two differ (expat refuses a file we read, both read different values, plistlib reads our
// written file differently) or a file's name says otherwise than plistlib does. The names are
// checked here too for what we do: ok- files are read, bad- and stricter- ones refused, and what we
// read, we read back the same from what we write.
TEST(PlistXmlConformance, FixturesReadAsPythonsPlistlibReadsThem) {
    QuietLog quiet;
    const fs::path fixtures = fs::path(ZENT_SOURCE_DIR) / "tests/platform/fixtures/xml-conformance";
    const fs::path results = fs::temp_directory_path() / ("zent-xml-conformance-" + std::to_string(::getpid()));
    fs::create_directories(results);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        const auto value = Plist::parseQuietly(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why);
        std::ofstream ours(results / (name + ".ours"), std::ios::binary);
        if (!value) {
            ours << "refused: " << why;
            EXPECT_TRUE(name.rfind("ok-", 0) != 0) << "refused: " << why;
            continue;
        }
        ours << "read\n" << dumped(*value);
        EXPECT_TRUE(name.rfind("bad-", 0) != 0 && name.rfind("stricter-", 0) != 0) << "read: " << dumped(*value);
        const std::vector<uint8_t> written = Plist::toXml(*value);
        ASSERT_FALSE(written.empty());
        std::ofstream(results / (name + ".written.xml"), std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
        auto back = Plist::parse(written.data(), written.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(dumped(*back), dumped(*value));
    }
    EXPECT_GE(files, 100u);

    const std::string command = "python3 " + (fixtures / "compare_with_plistlib.py").string() + " " + fixtures.string() +
                                " " + results.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "python3 (with plistlib, which scripts/setup installs) compared the files:\n" << said;
    EXPECT_NE(said.find(fmt::format("xml conformance: {} files as their names say, 0 not", files)), std::string::npos) << said;
    fs::remove_all(results);
}
