// The XML property-list reader and writer.
//
// The reader takes XML 1.0 as expat (and so Python's plistlib) takes it, in the subset property
// lists use. The bytes are UTF-8, US-ASCII or ISO-8859-1 (decoded to UTF-8 first), as the XML
// declaration says; they must be well-formed UTF-8 of characters XML allows, checked in one pass
// over the whole text before anything else (runs of plain ASCII sixteen bytes at a time), and a
// carriage return, alone or before a line feed, reads as a line feed (a text holding one is copied
// with its line ends made so; `&#13;` stays a carriage return). Then: a prolog (the declaration,
// comments, processing instructions, a document type whose internal subset holds nothing but
// comments and processing instructions), one <plist> element holding one value (or the value
// alone), text with the five named entities, numeric references to characters XML allows, CDATA
// sections and comments. Attributes are checked as XML has them (a name, a quoted value without
// '<' and with well-formed references, no name twice in a tag) and not used. What XML 1.0 does not
// allow is refused with the reason. It builds the values as it reads, without recursing: open
// containers wait on an explicit stack that is never deeper than kMaxDepth, and every value (and
// the bytes of every text and data value) is charged to the budget before it is made. Numbers and
// dates are read exactly or refused: integers from -2^63 to 2^64 - 1, reals as written, dates as
// "YYYY-MM-DDTHH:MM:SSZ".
//
// The writer writes what reads back the same here and in plistlib: a carriage return as `&#13;`,
// -0.0 as "-0.0"; a text holding a character XML 1.0 cannot hold (U+0001 to U+001F but tab, line
// feed and carriage return; U+FFFE, U+FFFF) is not written at all.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "platform/Base64.h"
#include "platform/PlistInternal.h"

namespace Plist::detail {
namespace {

thread_local uint64_t tValuesOfLastRead = 0;

constexpr double kUnixEpochIn2001 = 978307200.0;  // seconds from 1970-01-01 to 2001-01-01

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int64_t(yoe) + era * 400 + (m <= 2);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool bad(std::string& why, std::string message) {
    why = std::move(message);
    return false;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// An integer's text: an optional sign, then decimal digits or "0x" and hexadecimal ones.
bool integerFromText(std::string_view text, PlistValue& out) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    if (!negative) {
        out = PlistValue(static_cast<unsigned long long>(magnitude));
        return true;
    }
    if (magnitude > uint64_t(1) << 63) return false;
    out = PlistValue(static_cast<long long>(0 - magnitude));
    return true;
}

// A real's text as the writers make it ("0.5", "1e+300", "+infinity", "nan") or any other
// decimal form; nothing else.
bool realFromText(std::string_view text, PlistValue& out) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s[0] == '-') return false;
    }
    if (s.empty() || s[0] == '+') return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A value past the range of a double is refused, not read as infinity or zero.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = PlistValue(v);
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ", a real day and time of day.
bool dateFromText(std::string_view text, PlistValue& out) {
    const std::string_view s = trimmed(text);
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return false;
    auto number = [&](size_t at, size_t digits, unsigned& v) {
        v = 0;
        for (size_t k = at; k < at + digits; ++k) {
            if (s[k] < '0' || s[k] > '9') return false;
            v = v * 10 + unsigned(s[k] - '0');
        }
        return true;
    };
    unsigned year, month, day, hour, minute, second;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
    static const unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    const int64_t days = daysFromCivil(year, month, day);
    out = PlistValue::date(double(days * 86400 + hour * 3600 + minute * 60 + second) - kUnixEpochIn2001);
    return true;
}

// Base64 with blanks anywhere and the closing '=' padding optional.
bool dataFromText(std::string_view text, PlistValue& out) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    if (!Base64::decode(text, bytes, Base64::Padding::Closes)) return false;
    out = PlistValue::data(bytes.data(), bytes.size());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Characters and encodings

// A character XML 1.0 allows: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to
// U+FFFD, U+10000 to U+10FFFF.
bool isXmlChar(uint32_t cp) {
    return cp >= 0x20 ? (cp <= 0xD7FF || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF))
                      : (cp == 0x9 || cp == 0xA || cp == 0xD);
}

// The characters of names (of attributes, processing instructions, the document type): in ASCII
// as XML has them; past it, the letters of the Latin, Greek and Cyrillic alphabets, kana, CJK
// ideographs and Hangul syllables, and the middle dot inside a name. (Every XML edition and expat
// take these; a name with another character is refused, though XML may allow some of them.)
bool isAsciiNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isAsciiNameChar(unsigned char c) { return isAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool isNameLetter(uint32_t cp) {
    static const uint32_t kLetters[][2] = {
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x0131}, {0x0134, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x017E},
        {0x0180, 0x01C3}, {0x01CD, 0x01F0}, {0x01F4, 0x01F5}, {0x01FA, 0x0217}, {0x0250, 0x02A8}, {0x0386, 0x0386},
        {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03CE}, {0x0401, 0x040C}, {0x040E, 0x044F},
        {0x0451, 0x045C}, {0x045E, 0x0481}, {0x3041, 0x3094}, {0x30A1, 0x30FA}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3},
    };
    for (const auto& range : kLetters)
        if (cp >= range[0] && cp <= range[1]) return true;
    return false;
}

// The code point of the UTF-8 sequence at s[i] (checked already) and its length.
uint32_t codePointAt(const char* s, size_t i, size_t& length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? c : c & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    return cp;
}

// The line (from 1) of byte i, lines ending at a line feed, a carriage return or both.
size_t lineAt(std::string_view s, size_t i) {
    size_t line = 1;
    for (size_t k = 0; k < i && k < s.size(); ++k)
        if (s[k] == '\n' || (s[k] == '\r' && (k + 1 >= s.size() || s[k + 1] != '\n'))) ++line;
    return line;
}

// The first byte at or after i that is not plain ASCII text (a control character but tab and line
// feed, or a byte from 0x80 on), or s.size().
size_t skipPlainAscii(std::string_view s, size_t i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n');
    while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Signed: the bytes from 0x80 on are below 0x20 too.
        const int special = _mm_movemask_epi8(_mm_cmplt_epi8(v, space));
        const int blank = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)));
        if (const int m = special & ~blank) return i + size_t(__builtin_ctz(unsigned(m)));
        i += 16;
    }
#endif
    while (i < n && ((p[i] >= 0x20 && p[i] < 0x80) || p[i] == '\t' || p[i] == '\n')) ++i;
    return i;
}

// The text is well-formed UTF-8 of characters XML allows (a carriage return among them: hasCr
// tells whether there is one); false with the reason otherwise.
bool checkCharacters(std::string_view s, bool& hasCr, std::string& why) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    hasCr = false;
    auto refuse = [&](size_t at, std::string what) {
        why = fmt::format("XML plist {} (line {})", what, lineAt(s, at));
        return false;
    };
    for (size_t i = skipPlainAscii(s, 0); i < n; i = skipPlainAscii(s, i)) {
        const unsigned char c = p[i];
        if (c == '\r') {
            hasCr = true;
            ++i;
            continue;
        }
        if (c == 0) return refuse(i, "contains a NUL character");
        if (c < 0x80) return refuse(i, fmt::format("contains the control character U+{:04X}, which XML does not allow", c));
        size_t length;
        uint32_t cp;
        if (c >= 0xC0 && c <= 0xDF) length = 2, cp = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, cp = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF7) length = 4, cp = c & 0x07u;
        else if (c < 0xC0) return refuse(i, fmt::format("is not UTF-8: the byte 0x{:02X} continues no character", c));
        else return refuse(i, fmt::format("is not UTF-8: the byte 0x{:02X} starts no character", c));
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return refuse(i, fmt::format("is not UTF-8: the character that starts with the byte 0x{:02X} is cut short", c));
            cp = cp << 6 | (p[i + k] & 0x3Fu);
        }
        static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[length])
            return refuse(i, fmt::format("is not UTF-8: U+{:04X} is written in an overlong form of {} bytes", cp, length));
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return refuse(i, fmt::format("is not UTF-8: it encodes the UTF-16 surrogate U+{:04X}", cp));
        if (cp > 0x10FFFF) return refuse(i, fmt::format("is not UTF-8: it encodes a number past U+10FFFF"));
        if (cp == 0xFFFE || cp == 0xFFFF)
            return refuse(i, fmt::format("contains U+{:04X}, which XML does not allow", cp));
        i += length;
    }
    return true;
}

// The text with every carriage return, alone or before a line feed, made one line feed.
std::string withLineFeeds(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const void* cr = std::memchr(s.data() + i, '\r', s.size() - i);
        const size_t at = cr ? size_t(static_cast<const char*>(cr) - s.data()) : s.size();
        out.append(s.data() + i, at - i);
        if (at == s.size()) break;
        out += '\n';
        i = at + 1 < s.size() && s[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return out;
}

enum class Encoding { Utf8, Ascii, Latin1 };

// The XML declaration at the start of s, when there is one: its syntax (as expat checks it) and
// the encoding it names (UTF-8 when it names none).
bool declaredEncoding(std::string_view s, Encoding& encoding, std::string& why) {
    encoding = Encoding::Utf8;
    if (s.size() < 6 || s.substr(0, 5) != "<?xml" || !isBlank(s[5])) return true;
    const size_t end = s.find("?>");
    if (end == std::string_view::npos) return bad(why, "XML plist has an unterminated XML declaration");
    const std::string_view d = s.substr(5, end - 5);
    size_t i = 0;
    auto skip = [&] {
        const size_t from = i;
        while (i < d.size() && isBlank(d[i])) ++i;
        return i > from;
    };
    // ` name = "value"`, the blank before it required; false when something else stands there.
    auto pseudoAttribute = [&](std::string_view name, std::string_view& value) {
        const size_t from = i;
        if (!skip() || d.substr(i, name.size()) != name) {
            i = from;
            return false;
        }
        i += name.size();
        skip();
        if (i >= d.size() || d[i] != '=') return false;
        ++i;
        skip();
        if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return false;
        const size_t close = d.find(d[i], i + 1);
        if (close == std::string_view::npos) return false;
        value = d.substr(i + 1, close - i - 1);
        i = close + 1;
        return true;
    };
    const auto malformed = [&](std::string_view what) {
        return bad(why, fmt::format("XML plist has a malformed XML declaration ({})", what));
    };
    std::string_view version, name, standalone;
    if (!pseudoAttribute("version", version)) return malformed("it names no version first");
    for (const char c : version)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_')
            return malformed("its version is no version number");
    const size_t afterVersion = i;
    const bool hasName = pseudoAttribute("encoding", name);
    if (!hasName) i = afterVersion;
    const size_t afterName = i;
    if (pseudoAttribute("standalone", standalone)) {
        if (standalone != "yes" && standalone != "no") return malformed("standalone is neither \"yes\" nor \"no\"");
    } else {
        i = afterName;
    }
    skip();
    if (i != d.size()) return malformed("it holds more than version, encoding and standalone, in that order");
    if (!hasName) return true;
    bool nameOk = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0]));
    std::string plain;  // the name in lower case without '-' and '_'
    for (const char c : name) {
        nameOk = nameOk && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
        if (c != '-' && c != '_') plain += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!nameOk) return malformed("its encoding is no encoding name");
    // Only expat's own spelling of UTF-8: it takes another ("UTF8") as an encoding of one byte a
    // character, where every byte from 0x80 on is an error.
    if (plain == "utf8" && name.size() == 5 && name[3] == '-') encoding = Encoding::Utf8;
    else if (plain == "usascii" || plain == "ascii") encoding = Encoding::Ascii;
    else if (plain == "iso88591" || plain == "latin1" || plain == "l1" || plain == "cp819") encoding = Encoding::Latin1;
    else
        return bad(why, fmt::format("XML plist is in encoding {}; only UTF-8, US-ASCII and ISO-8859-1 are read", name));
    return true;
}

// The text as the reader takes it: UTF-8 of characters XML allows, its line ends line feeds. `text`
// is changed to name the text to read: the input itself, or `storage` holding it decoded from
// ISO-8859-1 or with its line ends made line feeds.
bool preparedText(std::string_view& text, std::string& storage, std::string& why) {
    // (Plist::parse has skipped a UTF-8 byte-order mark.) One of UTF-16, or the zero byte of a '<'
    // in two bytes, names an encoding that is not read.
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFE\xFF" || text.substr(0, 2) == "\xFF\xFE" ||
                             (text[0] == 0 && text[1] == '<') || (text[0] == '<' && text[1] == 0)))
        return bad(why, "XML plist is in encoding UTF-16; only UTF-8, US-ASCII and ISO-8859-1 are read");
    Encoding encoding;
    if (!declaredEncoding(text, encoding, why)) return false;
    if (encoding == Encoding::Ascii) {
        for (size_t i = 0; i < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x80)
                return bad(why, fmt::format("XML plist is in US-ASCII but holds the byte 0x{:02X}, which US-ASCII does not have (line {})",
                                            static_cast<unsigned char>(text[i]), lineAt(text, i)));
    } else if (encoding == Encoding::Latin1) {
        // Each byte is the character of its number: from 0x80 on, two bytes of UTF-8.
        const auto isHigh = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
        const size_t high = size_t(std::count_if(text.begin(), text.end(), isHigh));
        if (high > 0) {
            std::string utf8;
            utf8.reserve(text.size() + high);
            for (const char ch : text) {
                const unsigned char c = static_cast<unsigned char>(ch);
                if (c < 0x80) {
                    utf8 += ch;
                } else {
                    utf8 += char(0xC0 | (c >> 6));
                    utf8 += char(0x80 | (c & 0x3F));
                }
            }
            storage = std::move(utf8);
            text = storage;
        }
    }
    bool hasCr = false;
    if (!checkCharacters(text, hasCr, why)) return false;
    if (hasCr) {
        storage = withLineFeeds(text);
        text = storage;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

// The first '<', '&' or ']' at or after p (what ends a run of plain text), or end.
const char* textStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), bracket = _mm_set1_epi8(']');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)), _mm_cmpeq_epi8(v, bracket));
        if (const int m = _mm_movemask_epi8(hit)) return p + __builtin_ctz(unsigned(m));
        p += 16;
    }
#endif
    while (p < end && *p != '<' && *p != '&' && *p != ']') ++p;
    return p;
}

// Reads the text that preparedText made: UTF-8 of characters XML allows, line ends line feeds.
class XmlReader {
public:
    XmlReader(const char* s, size_t n, uint64_t budget) : s_(s), n_(n), budget_(budget) {}

    bool read(PlistValue& out, std::string& why) {
        if (!prolog(why)) return false;
        Tag tag;
        if (!startTag(tag, why)) return false;
        if (tag.closing) return bad(why, fmt::format("XML plist starts with the closing tag </{}>", tag.name));
        bool inPlist = tag.name == "plist";
        if (inPlist) {
            if (tag.empty) return bad(why, "XML plist holds no value");
            if (!nextTag(tag, why)) return false;
            if (tag.closing) {
                if (tag.name != "plist") return bad(why, fmt::format("XML plist closes <plist> with </{}>", tag.name));
                return bad(why, "XML plist holds no value");
            }
        }
        PlistValue root;
        if (!values(tag, root, why)) return false;
        if (inPlist) {
            if (!nextTag(tag, why)) return false;
            if (tag.closing && tag.name != "plist") return bad(why, fmt::format("XML plist closes <plist> with </{}>", tag.name));
            if (!tag.closing) return bad(why, "XML plist holds more than one value");
        }
        // Only blanks, comments and processing instructions may follow.
        for (;;) {
            skipBlanks();
            if (i_ == n_) break;
            if (!misc(why)) return false;
        }
        out = std::move(root);
        return true;
    }

private:
    struct Tag {
        std::string_view name;
        bool closing = false;  // </name>
        bool empty = false;    // <name/>
    };
    // An open dictionary or array.
    struct Frame {
        PlistValue value;
        std::string key;
        bool hasKey = false;
    };
    // The most attributes one tag may have (a plist's have one or two).
    static constexpr size_t kMaxAttributes = 256;

    bool charge(uint64_t bytes, std::string& why) {
        if (spent_ > budget_ || bytes > budget_ - spent_) return bad(why, "XML plist holds too many values to read");
        spent_ += bytes;
        return true;
    }
    bool startsWith(std::string_view p) const { return n_ - i_ >= p.size() && std::memcmp(s_ + i_, p.data(), p.size()) == 0; }
    // Moves past blanks; true when there were some.
    bool skipBlanks() {
        const size_t from = i_;
        while (i_ < n_ && isBlank(s_[i_])) ++i_;
        return i_ > from;
    }
    // Moves past the first `end` from here; false when there is none.
    bool skipPast(std::string_view end) {
        const void* hit = memmem(s_ + i_, n_ - i_, end.data(), end.size());
        if (!hit) return false;
        i_ = size_t(static_cast<const char*>(hit) - s_) + end.size();
        return true;
    }
    // A name at i_, moved past; empty when none starts there.
    std::string_view name() {
        const size_t start = i_;
        while (i_ < n_) {
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c < 0x80) {
                if (!(i_ == start ? isAsciiNameStart(c) : isAsciiNameChar(c))) break;
                ++i_;
            } else {
                size_t length;
                const uint32_t cp = codePointAt(s_, i_, length);
                if (!isNameLetter(cp) && (i_ == start || cp != 0xB7)) break;
                i_ += length;
            }
        }
        return std::string_view(s_ + start, i_ - start);
    }

    // A comment or processing instruction at i_ (which is at '<').
    bool misc(std::string& why) {
        if (startsWith("<!--")) {
            // "--" may stand only in the "-->" that ends it.
            i_ += 4;
            if (!skipPast("--")) return bad(why, "XML plist has an unterminated comment");
            if (i_ >= n_ || s_[i_] != '>') return bad(why, "XML plist has \"--\" inside a comment");
            ++i_;
            return true;
        }
        if (startsWith("<?")) {
            i_ += 2;
            const std::string_view target = name();
            if (target.empty()) return bad(why, "XML plist has a processing instruction without a name");
            if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
                return bad(why, target == "xml" ? "XML plist has an XML declaration after its start"
                                                : fmt::format("XML plist has a processing instruction named \"{}\", a name XML keeps", target));
            if (i_ < n_ && !isBlank(s_[i_]) && !startsWith("?>"))
                return bad(why, "XML plist has a processing instruction with a malformed name");
            return skipPast("?>") || bad(why, "XML plist has an unterminated processing instruction");
        }
        return bad(why, s_[i_] == '<' ? "XML plist has markup after its root element" : "XML plist has text outside its elements");
    }

    // Declaration (checked by preparedText), comments, processing instructions and the document
    // type before the first element.
    bool prolog(std::string& why) {
        if (startsWith("<?xml") && n_ > 5 && isBlank(s_[5]) && !skipPast("?>"))
            return bad(why, "XML plist has an unterminated XML declaration");
        for (;;) {
            skipBlanks();
            if (i_ == n_) return bad(why, "XML plist holds no element");
            if (startsWith("<!DOCTYPE")) {
                if (!doctype(why)) return false;
            } else if (startsWith("<!--") || startsWith("<?")) {
                if (!misc(why)) return false;
            } else {
                return true;
            }
        }
    }

    // A quoted literal of the document type at i_, moved past; false when there is none.
    bool literal(std::string_view& value) {
        if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) return false;
        const void* close = std::memchr(s_ + i_ + 1, s_[i_], n_ - i_ - 1);
        if (!close) return false;
        const size_t end = size_t(static_cast<const char*>(close) - s_);
        value = std::string_view(s_ + i_ + 1, end - i_ - 1);
        i_ = end + 1;
        return true;
    }

    // The document type: <!DOCTYPE name>, with a SYSTEM or PUBLIC identifier and an internal
    // subset in brackets or without. Plists declare nothing: the subset may hold comments,
    // processing instructions and parameter-entity references only. An entity declaration is
    // refused as plistlib refuses it; the other declarations, which only a validating reader
    // would use, are refused too.
    bool doctype(std::string& why) {
        const auto malformed = [&] { return bad(why, "XML plist has a malformed document type"); };
        if (sawDoctype_) return bad(why, "XML plist has a second document type");
        sawDoctype_ = true;
        i_ += 9;
        if (!skipBlanks() || name().empty()) return malformed();
        if (skipBlanks() && (startsWith("SYSTEM") || startsWith("PUBLIC"))) {
            const bool isPublic = s_[i_] == 'P';
            i_ += 6;
            std::string_view id;
            if (isPublic) {
                if (!skipBlanks() || !literal(id)) return malformed();
                constexpr std::string_view kPublicIdMarks = " \n-'()+,./:=?;!*#@$_%";
                for (const char c : id)
                    if (!std::isalnum(static_cast<unsigned char>(c)) && kPublicIdMarks.find(c) == std::string_view::npos)
                        return bad(why, "XML plist has a character a public identifier may not hold in its document type");
            }
            if (!skipBlanks() || !literal(id)) return malformed();
            skipBlanks();
        }
        if (i_ < n_ && s_[i_] == '[') {
            ++i_;
            for (;;) {
                skipBlanks();
                if (i_ >= n_) return bad(why, "XML plist has an unterminated document type");
                if (s_[i_] == ']') {
                    ++i_;
                    break;
                }
                if (startsWith("<!--") || startsWith("<?")) {
                    if (!misc(why)) return false;
                } else if (s_[i_] == '%') {
                    ++i_;
                    if (name().empty() || i_ >= n_ || s_[i_] != ';') return malformed();
                    ++i_;
                } else if (startsWith("<!ENTITY")) {
                    return bad(why, "XML plist declares an entity in its document type; plists may not declare entities");
                } else if (startsWith("<!")) {
                    return bad(why, "XML plist declares elements or attributes in its document type, which a plist does not");
                } else {
                    return malformed();
                }
            }
            skipBlanks();
        }
        if (i_ >= n_) return bad(why, "XML plist has an unterminated document type");
        if (s_[i_] != '>') return malformed();
        ++i_;
        return true;
    }

    // A character or entity reference at i_ (at '&'), moved past: the character it names, and
    // whether it was one of the five named entities.
    bool reference(uint32_t& cp, bool& named, std::string& why) {
        const size_t limit = std::min(n_, i_ + 40);
        const void* semi = std::memchr(s_ + i_, ';', limit - i_);
        if (!semi) return bad(why, "XML plist has a malformed entity reference");
        const size_t end = size_t(static_cast<const char*>(semi) - s_);
        const std::string_view ref(s_ + i_ + 1, end - i_ - 1);
        i_ = end + 1;
        static const struct {
            std::string_view name;
            char c;
        } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& e : kNamed) {
            if (ref == e.name) {
                cp = uint32_t(e.c);
                named = true;
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != '#') return bad(why, fmt::format("XML plist uses the unknown entity &{};", ref));
        named = false;
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        cp = 0;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec == std::errc::invalid_argument || p != digits.data() + digits.size())
            return bad(why, "XML plist has a malformed character reference");
        if (ec == std::errc::result_out_of_range || !isXmlChar(cp))
            return bad(why, cp == 0 && ec == std::errc() ? std::string("XML plist refers to a NUL character")
                                                         : fmt::format("XML plist refers to the character &{};, which XML does not allow", ref));
        return true;
    }

    // The value of an attribute: no '<', and only well-formed references to characters XML allows.
    bool attributeValue(size_t start, size_t end, std::string& why) {
        if (std::memchr(s_ + start, '<', end - start)) return bad(why, "XML plist has '<' inside an attribute value");
        const size_t resume = i_;
        for (i_ = start;;) {
            const void* amp = std::memchr(s_ + i_, '&', end - i_);
            if (!amp) break;
            i_ = size_t(static_cast<const char*>(amp) - s_);
            uint32_t cp;
            bool named;
            const size_t saved = n_;
            n_ = end;  // a reference ends inside the value
            const bool ok = reference(cp, named, why);
            n_ = saved;
            if (!ok) return false;
        }
        i_ = resume;
        return true;
    }

    // The tag at i_ (which must be at '<' of an element), past its attributes.
    bool startTag(Tag& tag, std::string& why) {
        if (i_ >= n_ || s_[i_] != '<') return bad(why, "XML plist has text where an element belongs");
        ++i_;
        tag = Tag{};
        if (i_ < n_ && s_[i_] == '/') {
            tag.closing = true;
            ++i_;
        }
        const size_t nameStart = i_;
        while (i_ < n_ && !isBlank(s_[i_]) && s_[i_] != '>' && s_[i_] != '/' && s_[i_] != '<' && s_[i_] != '=' &&
               s_[i_] != '"' && s_[i_] != '\'')
            ++i_;
        tag.name = std::string_view(s_ + nameStart, i_ - nameStart);
        if (tag.name.empty() || tag.name[0] == '!' || tag.name[0] == '?')
            return bad(why, "XML plist has a malformed tag");
        attributes_.clear();
        for (;;) {
            const bool blank = skipBlanks();
            if (i_ >= n_) return bad(why, "XML plist has an unterminated tag");
            const char c = s_[i_];
            if (c == '>' || (c == '/' && !tag.closing)) {
                if (c == '/') {
                    if (i_ + 1 >= n_ || s_[i_ + 1] != '>') return bad(why, "XML plist has a malformed tag");
                    ++i_;
                    tag.empty = true;
                }
                ++i_;
                return distinctAttributes(why);
            }
            if (tag.closing) return bad(why, "XML plist has a malformed closing tag");
            // An attribute: a name, '=' and a quoted value, after a blank.
            const std::string_view attribute = name();
            if (attribute.empty()) return bad(why, "XML plist has a malformed attribute");
            if (!blank) return bad(why, fmt::format("XML plist has the attribute {} without a blank before it", attribute));
            skipBlanks();
            if (i_ >= n_ || s_[i_] != '=') return bad(why, "XML plist has a malformed attribute");
            ++i_;
            skipBlanks();
            if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) return bad(why, "XML plist has a malformed attribute");
            const void* close = std::memchr(s_ + i_ + 1, s_[i_], n_ - i_ - 1);
            if (!close) return bad(why, "XML plist has an unterminated attribute");
            const size_t end = size_t(static_cast<const char*>(close) - s_);
            if (!attributeValue(i_ + 1, end, why)) return false;
            i_ = end + 1;
            if (attributes_.size() == kMaxAttributes)
                return bad(why, fmt::format("XML plist has a tag with more than {} attributes", kMaxAttributes));
            attributes_.push_back(attribute);
        }
    }

    // No attribute name stands twice in the tag just read.
    bool distinctAttributes(std::string& why) {
        if (attributes_.size() < 2) return true;
        std::sort(attributes_.begin(), attributes_.end());
        const auto twice = std::adjacent_find(attributes_.begin(), attributes_.end());
        if (twice == attributes_.end()) return true;
        return bad(why, fmt::format("XML plist has the attribute {} twice in one tag", *twice));
    }

    // The next tag inside a container, past blanks, comments and processing instructions.
    bool nextTag(Tag& tag, std::string& why) {
        for (;;) {
            skipBlanks();
            if (i_ >= n_) return bad(why, "XML plist ends inside an element");
            if (startsWith("<!--") || startsWith("<?")) {
                if (!misc(why)) return false;
                continue;
            }
            if (s_[i_] != '<') return bad(why, "XML plist has text between its values");
            return startTag(tag, why);
        }
    }

    // The text of an element up to its closing tag, entities and CDATA decoded, comments and
    // processing instructions dropped; charged to the budget before it is kept. Another element
    // inside is refused.
    bool text(std::string_view name, std::string& out, std::string& why) {
        out.clear();
        for (;;) {
            // A run of plain text: up to '<' or '&'; a ']' is plain unless it starts "]]>".
            const char* const end = s_ + n_;
            const char* stop = textStop(s_ + i_, end);
            while (stop != end && *stop == ']') {
                if (end - stop >= 3 && stop[1] == ']' && stop[2] == '>')
                    return bad(why, fmt::format("XML plist has \"]]>\" outside a CDATA section inside <{}>", name));
                stop = textStop(stop + 1, end);
            }
            const size_t run = size_t(stop - s_);
            if (run > i_) {
                if (!charge(run - i_, why)) return false;
                out.append(s_ + i_, run - i_);
                i_ = run;
            }
            if (i_ >= n_) return bad(why, fmt::format("XML plist ends inside <{}>", name));
            if (s_[i_] == '&') {
                if (!entity(out, why)) return false;
                continue;
            }
            if (startsWith("<![CDATA[")) {
                i_ += 9;
                const size_t start = i_;
                if (!skipPast("]]>")) return bad(why, "XML plist has an unterminated CDATA section");
                const size_t length = i_ - 3 - start;
                if (!charge(length, why)) return false;
                out.append(s_ + start, length);
                continue;
            }
            if (startsWith("<!--") || startsWith("<?")) {
                if (!misc(why)) return false;
                continue;
            }
            Tag tag;
            if (!startTag(tag, why)) return false;
            if (!tag.closing) return bad(why, fmt::format("XML plist has an element inside <{}>", name));
            if (tag.name != name) return bad(why, fmt::format("XML plist closes <{}> with </{}>", name, tag.name));
            return true;
        }
    }

    // An entity reference at i_ (at '&'), appended to `out` as UTF-8.
    bool entity(std::string& out, std::string& why) {
        uint32_t cp;
        bool named;
        if (!reference(cp, named, why)) return false;
        if (!charge(named ? 1 : 4, why)) return false;
        appendUtf8(out, cp);
        return true;
    }

    // A scalar element's content: nothing when it was written <name/>.
    bool scalarText(const Tag& tag, std::string& out, std::string& why) {
        out.clear();
        return tag.empty || text(tag.name, out, why);
    }

    // The value that starts with `tag`, with everything it holds; the containers it opens wait on
    // the stack until they close.
    bool values(Tag tag, PlistValue& root, std::string& why) {
        std::vector<Frame> stack;
        std::string scratch;
        for (;;) {
            PlistValue value;
            bool done = true;  // a whole value was read (not a container left open)
            if (tag.closing) {
                if (stack.empty()) return bad(why, fmt::format("XML plist has a stray </{}>", tag.name));
                Frame& top = stack.back();
                const std::string_view open = top.value.isDict() ? "dict" : "array";
                if (tag.name != open) return bad(why, fmt::format("XML plist closes <{}> with </{}>", open, tag.name));
                if (top.hasKey) return bad(why, fmt::format("XML plist has the key \"{}\" without a value", top.key));
                value = std::move(top.value);
                stack.pop_back();
            } else if (tag.name == "key") {
                if (stack.empty() || !stack.back().value.isDict() || stack.back().hasKey)
                    return bad(why, "XML plist has a key where a value belongs");
                Frame& top = stack.back();
                ++tValuesOfLastRead;
                if (!charge(kNodeCost, why) || !scalarText(tag, top.key, why)) return false;
                top.hasKey = true;
                done = false;
            } else {
                ++tValuesOfLastRead;
                if (!charge(kNodeCost, why)) return false;
                if (tag.name == "dict" || tag.name == "array") {
                    // Counted like open ones: an empty container is a level of nesting too.
                    if (stack.size() >= size_t(kMaxDepth)) return bad(why, "XML plist nesting is too deep");
                    value = tag.name == "dict" ? PlistValue::dict() : PlistValue::array();
                    if (!tag.empty) {
                        stack.push_back(Frame{std::move(value), {}, false});
                        done = false;
                    }
                } else if (tag.name == "true" || tag.name == "false") {
                    if (!scalarText(tag, scratch, why)) return false;
                    if (!trimmed(scratch).empty()) return bad(why, fmt::format("XML plist has text inside <{}>", tag.name));
                    value = PlistValue(tag.name == "true");
                } else if (tag.name == "string") {
                    std::string s;
                    if (!scalarText(tag, s, why)) return false;
                    value = PlistValue(std::move(s));
                } else if (tag.name == "data") {
                    if (!scalarText(tag, scratch, why)) return false;
                    if (!charge(scratch.size() / 4 * 3 + 3, why)) return false;
                    if (!dataFromText(scratch, value)) return bad(why, "XML plist data is not base64");
                } else if (tag.name == "integer" || tag.name == "real" || tag.name == "date") {
                    if (!scalarText(tag, scratch, why)) return false;
                    const bool ok = tag.name == "integer" ? integerFromText(scratch, value)
                                    : tag.name == "real"  ? realFromText(scratch, value)
                                                          : dateFromText(scratch, value);
                    if (!ok) {
                        const std::string shown = scratch.size() > 40 ? scratch.substr(0, 40) + "..." : scratch;
                        return bad(why, tag.name == "integer"
                                            ? fmt::format("XML plist integer \"{}\" is not one from -2^63 to 2^64 - 1", shown)
                                            : fmt::format("XML plist {} \"{}\" is not valid", tag.name, shown));
                    }
                } else {
                    return bad(why, fmt::format("XML plist has an unknown element <{}>", tag.name));
                }
            }
            if (done) {
                if (stack.empty()) {
                    root = std::move(value);
                    return true;
                }
                Frame& parent = stack.back();
                if (parent.value.isDict()) {
                    if (!parent.hasKey) return bad(why, "XML plist has a dictionary value without a key");
                    parent.value.set(parent.key, std::move(value));
                    parent.hasKey = false;
                } else {
                    parent.value.push(std::move(value));
                }
            }
            if (!nextTag(tag, why)) return false;
        }
    }

    const char* s_;
    size_t n_;
    size_t i_ = 0;
    uint64_t budget_;
    uint64_t spent_ = 0;
    bool sawDoctype_ = false;
    std::vector<std::string_view> attributes_;  // the names of the tag being read
};

// ---------------------------------------------------------------------------------------------

class XmlWriter {
public:
    explicit XmlWriter(std::string& out) : out_(out) {}

    bool value(const PlistValue& v, int depth, std::string& why) {
        // As the readers count it: containers nest, a scalar inside the deepest one is no level
        // (a UID is written as a dictionary).
        if (depth > kMaxDepth && (v.isArray() || v.isDict() || v.isUid()))
            return bad(why, "value nesting is too deep to write");
        using T = PlistValue::Type;
        const int indent = depth - 1;
        switch (v.type()) {
        case T::Null: return bad(why, "a null value cannot be written to a plist");
        case T::String: {
            const std::string text = writtenText(v.stringValue());
            if (!writable(text, "a string", why)) return false;
            element("string", text);
            break;
        }
        case T::Integer:
            element("integer", v.isLargeUnsigned() ? fmt::format("{}", uint64_t(v.integerValue()))
                                                   : fmt::format("{}", v.integerValue()));
            break;
        case T::Real: element("real", real(v.realValue())); break;
        case T::Bool: out_ += v.asBool() ? "<true/>" : "<false/>"; break;
        case T::Date: element("date", date(xmlDate(v.dateValue()))); break;
        case T::Data: data(v.dataBytes(), indent); break;
        case T::Uid:
            if (!uidFits(v, why)) return false;
            out_ += "<dict>\n";
            tabs(indent + 1);
            element("key", "CF$UID");
            out_ += '\n';
            tabs(indent + 1);
            element("integer", fmt::format("{}", v.uidValue()));
            out_ += '\n';
            tabs(indent);
            out_ += "</dict>";
            break;
        case T::Array:
            if (v.items().empty()) {
                out_ += "<array/>";
                break;
            }
            out_ += "<array>\n";
            for (const auto& item : v.items()) {
                tabs(indent + 1);
                if (!value(item, depth + 1, why)) return false;
                out_ += '\n';
            }
            tabs(indent);
            out_ += "</array>";
            break;
        case T::Dict: return dict(v, depth, why);
        }
        return true;
    }

private:
    static bool bad(std::string& why, std::string message) {
        why = std::move(message);
        return false;
    }
    void tabs(int n) { out_.append(size_t(std::max(n, 0)), '\t'); }

    // False (with the reason) when the text holds a character XML 1.0 cannot hold, raw or as a
    // reference: U+0001 to U+001F but tab, line feed and carriage return; U+FFFE and U+FFFF. (A
    // NUL byte ends the text as written.) plistlib refuses to write the first and no XML reader
    // reads either.
    static bool writable(std::string_view text, const char* what, std::string& why) {
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return bad(why, fmt::format("{} holds the control character U+{:04X}, which XML 1.0 cannot hold", what, c));
            if (c == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
                return bad(why, fmt::format("{} holds U+{:04X}, which XML 1.0 cannot hold", what,
                                            text[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF));
        }
        return true;
    }

    // <name>text</name>, the text escaped. A carriage return is written as a reference: XML
    // readers turn a raw one into a line feed.
    void element(std::string_view name, std::string_view text) {
        out_ += '<';
        out_ += name;
        out_ += '>';
        for (char c : text) {
            switch (c) {
            case '&': out_ += "&amp;"; break;
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            case '\r': out_ += "&#13;"; break;
            default: out_ += c;
            }
        }
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    bool dict(const PlistValue& v, int depth, std::string& why) {
        const std::vector<WrittenEntry> entries = writtenEntries(v);
        if (entries.empty()) {
            out_ += "<dict/>";
            return true;
        }
        const int indent = depth - 1;
        out_ += "<dict>\n";
        for (const WrittenEntry& e : entries) {
            if (!writable(e.key, "a dictionary key", why)) return false;
            tabs(indent + 1);
            element("key", e.key);
            out_ += '\n';
            tabs(indent + 1);
            if (!value(*e.value, depth + 1, why)) return false;
            out_ += '\n';
        }
        tabs(indent);
        out_ += "</dict>";
        return true;
    }

    // Base64 on lines of their own, shorter the deeper the value sits.
    void data(const std::string& bytes, int indent) {
        static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const size_t perLine = size_t(std::max(1, (76 - indent * 8) / 4)) * 3;
        out_ += "<data>\n";
        for (size_t line = 0; line < bytes.size(); line += perLine) {
            tabs(indent);
            const size_t end = std::min(bytes.size(), line + perLine);
            for (size_t i = line; i < end; i += 3) {
                const size_t n = std::min<size_t>(3, end - i);
                uint32_t group = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
                if (n > 1) group |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
                if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
                out_ += kDigits[(group >> 18) & 63];
                out_ += kDigits[(group >> 12) & 63];
                out_ += n > 1 ? kDigits[(group >> 6) & 63] : '=';
                out_ += n > 2 ? kDigits[group & 63] : '=';
            }
            out_ += '\n';
        }
        tabs(indent);
        out_ += "</data>";
    }

    // The shortest text that reads back as the same double (17 significant digits at most).
    static std::string real(double v) {
        if (std::isnan(v)) return "nan";
        if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
        if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";  // as plistlib writes them
        char text[32];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
        return ec == std::errc() ? std::string(text, end) : "0.0";
    }

    static std::string date(double seconds) {
        const int64_t unix = int64_t(seconds + kUnixEpochIn2001);
        int64_t days = unix / 86400, rest = unix % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        int64_t year;
        unsigned month, day;
        civilFromDays(days, year, month, day);
        return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3600, rest / 60 % 60, rest % 60);
    }

    std::string& out_;
};

}  // namespace

uint64_t xmlValuesOfLastRead() { return tValuesOfLastRead; }

bool readXml(const char* text, size_t size, PlistValue& out, std::string& why, uint64_t budget) {
    tValuesOfLastRead = 0;
    std::string_view prepared(text, size);
    std::string storage;
    if (!preparedText(prepared, storage, why)) return false;
    return XmlReader(prepared.data(), prepared.size(), budget).read(out, why);
}

bool writeXml(const PlistValue& value, std::vector<uint8_t>& out, std::string& why) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    XmlWriter writer(text);
    if (!writer.value(value, 1, why)) return false;
    text += "\n</plist>\n";
    out.assign(text.begin(), text.end());
    return true;
}

}  // namespace Plist::detail
