// The XML property-list reader and writer.
//
// The reader takes the subset of XML that property lists use: a prolog (declaration, comments,
// processing instructions, a document type with or without an internal subset), one <plist>
// element holding one value (or the value alone), text with the five named entities, numeric
// character references, CDATA sections and comments. Attributes are skipped (a quoted value may
// hold '>'). It builds the values as it reads, without recursing: open containers wait on an
// explicit stack that is never deeper than kMaxDepth, and every value (and the bytes of every
// text and data value) is charged to the budget before it is made. Numbers and dates are read
// exactly or refused: integers from -2^63 to 2^64 - 1, reals as written, dates as
// "YYYY-MM-DDTHH:MM:SSZ".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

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

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with blanks anywhere and the closing '=' padding optional.
bool dataFromText(std::string_view text, PlistValue& out) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int held = 0;
    bool padded = false;
    for (char c : text) {
        if (isBlank(c)) continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        const int digit = base64Digit(c);
        if (digit < 0 || padded) return false;
        group = group << 6 | uint32_t(digit);
        if (++held == 4) {
            bytes += char(group >> 16);
            bytes += char(group >> 8);
            bytes += char(group);
            group = 0;
            held = 0;
        }
    }
    if (held == 1) return false;
    if (held == 2) bytes += char(group >> 4);
    if (held == 3) {
        bytes += char(group >> 10);
        bytes += char(group >> 2);
    }
    out = PlistValue::data(bytes.data(), bytes.size());
    return true;
}

class XmlReader {
public:
    XmlReader(const char* s, size_t n, uint64_t budget) : s_(s), n_(n), budget_(budget) {}

    bool read(PlistValue& out, std::string& why) {
        tValuesOfLastRead = 0;
        if (std::memchr(s_, 0, n_)) return bad(why, "XML plist contains a NUL character");
        if (!prolog(why)) return false;
        Tag tag;
        if (!startTag(tag, why)) return false;
        bool inPlist = tag.name == "plist";
        if (inPlist) {
            if (tag.empty) return bad(why, "XML plist holds no value");
            if (!nextTag(tag, why)) return false;
            if (tag.closing) return bad(why, "XML plist holds no value");
        }
        PlistValue root;
        if (!values(tag, root, why)) return false;
        if (inPlist) {
            if (!nextTag(tag, why)) return false;
            if (!tag.closing || tag.name != "plist") return bad(why, "XML plist holds more than one value");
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

    static bool bad(std::string& why, std::string message) {
        why = std::move(message);
        return false;
    }
    bool charge(uint64_t bytes, std::string& why) {
        if (spent_ > budget_ || bytes > budget_ - spent_) return bad(why, "XML plist holds too many values to read");
        spent_ += bytes;
        return true;
    }
    bool startsWith(std::string_view p) const { return n_ - i_ >= p.size() && std::memcmp(s_ + i_, p.data(), p.size()) == 0; }
    void skipBlanks() {
        while (i_ < n_ && isBlank(s_[i_])) ++i_;
    }
    // Moves past the first `end` from here; false when there is none.
    bool skipPast(std::string_view end) {
        const void* hit = memmem(s_ + i_, n_ - i_, end.data(), end.size());
        if (!hit) return false;
        i_ = size_t(static_cast<const char*>(hit) - s_) + end.size();
        return true;
    }

    // A comment or processing instruction at i_ (which is at '<').
    bool misc(std::string& why) {
        if (startsWith("<!--")) {
            i_ += 4;
            return skipPast("-->") || bad(why, "XML plist has an unterminated comment");
        }
        if (startsWith("<?")) {
            i_ += 2;
            return skipPast("?>") || bad(why, "XML plist has an unterminated processing instruction");
        }
        return bad(why, "XML plist has text outside its elements");
    }

    // Declaration, comments, processing instructions and the document type before the first element.
    bool prolog(std::string& why) {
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

    // The document type, with its internal subset in brackets, where quoted text and comments may
    // hold any character. Its declarations are not used: an entity it declares is not known.
    bool doctype(std::string& why) {
        i_ += 9;
        int bracket = 0;
        while (i_ < n_) {
            const char c = s_[i_];
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(s_ + i_ + 1, c, n_ - i_ - 1);
                if (!close) break;
                i_ = size_t(static_cast<const char*>(close) - s_) + 1;
            } else if (startsWith("<!--")) {
                i_ += 4;
                if (!skipPast("-->")) break;
            } else if (c == '[') {
                ++bracket;
                ++i_;
            } else if (c == ']') {
                --bracket;
                ++i_;
            } else if (c == '>' && bracket <= 0) {
                ++i_;
                return true;
            } else {
                ++i_;
            }
        }
        return bad(why, "XML plist has an unterminated document type");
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
        for (;;) {
            skipBlanks();
            if (i_ >= n_) return bad(why, "XML plist has an unterminated tag");
            const char c = s_[i_];
            if (c == '>') {
                ++i_;
                return true;
            }
            if (c == '/' && !tag.closing) {
                if (i_ + 1 >= n_ || s_[i_ + 1] != '>') return bad(why, "XML plist has a malformed tag");
                i_ += 2;
                tag.empty = true;
                return true;
            }
            if (tag.closing) return bad(why, "XML plist has a malformed closing tag");
            // An attribute: a name, '=' and a quoted value.
            const size_t attrStart = i_;
            while (i_ < n_ && !isBlank(s_[i_]) && s_[i_] != '=' && s_[i_] != '>' && s_[i_] != '/' && s_[i_] != '<' &&
                   s_[i_] != '"' && s_[i_] != '\'')
                ++i_;
            if (i_ == attrStart) return bad(why, "XML plist has a malformed attribute");
            skipBlanks();
            if (i_ >= n_ || s_[i_] != '=') return bad(why, "XML plist has a malformed attribute");
            ++i_;
            skipBlanks();
            if (i_ >= n_ || (s_[i_] != '"' && s_[i_] != '\'')) return bad(why, "XML plist has a malformed attribute");
            const void* close = std::memchr(s_ + i_ + 1, s_[i_], n_ - i_ - 1);
            if (!close) return bad(why, "XML plist has an unterminated attribute");
            i_ = size_t(static_cast<const char*>(close) - s_) + 1;
        }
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
            size_t run = i_;
            while (run < n_ && s_[run] != '<' && s_[run] != '&') ++run;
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
        const size_t limit = std::min(n_, i_ + 16);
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
                if (!charge(1, why)) return false;
                out += e.c;
                return true;
            }
        }
        if (ref.size() < 2 || ref[0] != '#') return bad(why, fmt::format("XML plist uses the unknown entity &{};", ref));
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
            return bad(why, "XML plist has a malformed character reference");
        if (cp == 0) return bad(why, "XML plist contains a NUL character");
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return bad(why, "XML plist refers to a character that does not exist");
        if (!charge(4, why)) return false;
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
        case T::String: element("string", writtenText(v.stringValue())); break;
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
    static bool bad(std::string& why, const char* message) {
        why = message;
        return false;
    }
    void tabs(int n) { out_.append(size_t(std::max(n, 0)), '\t'); }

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
        if (v == 0) return "0.0";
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
    return XmlReader(text, size, budget).read(out, why);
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
