/*
 * Holds a tagged property-list value and provides the code that reads and writes property lists. A
 * value is null, a scalar in the scalar_ union, text or bytes in str_, or an Array or Dict kept in
 * a heap Container that is deep-copied. parse checks the size and the magic bytes, then hands the
 * input to detail::readBinary or detail::readXml; readFile, parseQuietly and readsBack are built
 * on parse. Writing goes through detail::writeXml or detail::writeBinary, and writeFile also
 * checks that the output would read back before it writes. Errors pass through fail, which logs
 * unless the thread-local quiet flag is set.
 */
#include "platform/PropertyList.h"


#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PlistInternal.h"

// ---------------------------------------------------------------------------------------------
// PlistValue

namespace {
// is_transparent, together with std::equal_to<> on the index, lets find look up a std::string_view
// key without building a std::string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Dictionaries below this size are searched linearly; larger ones get a hash index.
constexpr size_t kIndexThreshold = 12;
}  // namespace

// Accessors such as size, at, find and operator== dereference box_ whenever the type is Array or
// Dict, so those two types must be entered only through makeContainer, which creates the box.
struct PlistValue::Container {
    std::vector<PlistValue> items;               // Array
    std::vector<Entry> entries;                  // Dict
    // Maps each key to its position in entries. It is either empty or covers every entry: set adds
    // to it once it exists, and erase and ensureIndex rebuild it whole.
    std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> index;  // Dict, when large
};

PlistValue::PlistValue() = default;
PlistValue::PlistValue(float v) : type_(Type::Real) { scalar_.real_ = v; }
// A null pointer gives an empty string.
PlistValue::PlistValue(const char* s) : type_(Type::String), str_(s ? s : "") {}
PlistValue::PlistValue(std::string s) : type_(Type::String), str_(std::move(s)) {}
PlistValue::PlistValue(std::string_view s) : type_(Type::String), str_(s) {}
PlistValue::PlistValue(int v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(unsigned v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(long v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(long long v) : type_(Type::Integer) { scalar_.int_ = v; }
// Forwards so that values above INT64_MAX also get the largeUnsigned_ flag.
PlistValue::PlistValue(unsigned long v) : PlistValue(static_cast<unsigned long long>(v)) {}
// Values above INT64_MAX keep their bit pattern in int_ with the flag set. For example, 2^63 is
// stored as INT64_MIN with the flag; asDouble turns it back into 9.22e18, and asInt64 saturates it
// to INT64_MAX.
PlistValue::PlistValue(unsigned long long v)
    : type_(Type::Integer), largeUnsigned_(v > uint64_t(std::numeric_limits<int64_t>::max())) {
    scalar_.int_ = static_cast<int64_t>(v);
}
PlistValue::PlistValue(double v) : type_(Type::Real) { scalar_.real_ = v; }
PlistValue::PlistValue(bool v) : type_(Type::Bool) { scalar_.bool_ = v; }

PlistValue PlistValue::dict() {
    PlistValue v;
    v.makeContainer(Type::Dict);
    return v;
}
PlistValue PlistValue::array() {
    PlistValue v;
    v.makeContainer(Type::Array);
    return v;
}
PlistValue PlistValue::data(Bytes bytes) { return data(bytes.data(), bytes.size()); }
PlistValue PlistValue::data(const void* bytes, size_t size) {
    PlistValue v;
    v.type_ = Type::Data;
    // Data reuses str_ as a byte buffer; the size test means a null pointer with size 0 is never
    // passed to assign.
    if (size) v.str_.assign(static_cast<const char*>(bytes), size);
    return v;
}
PlistValue PlistValue::date(double s) {
    PlistValue v;
    v.type_ = Type::Date;
    v.scalar_.real_ = s;
    return v;
}
PlistValue PlistValue::uid(uint64_t n) {
    PlistValue v;
    v.type_ = Type::Uid;
    v.scalar_.uid_ = n;
    return v;
}

// The container is cloned, so a copy never shares an array or dictionary with its source. The
// copied index stays correct because entries keep the same order.
PlistValue::PlistValue(const PlistValue& o)
    : type_(o.type_), scalar_(o.scalar_), largeUnsigned_(o.largeUnsigned_), str_(o.str_) {
    if (o.box_) box_ = std::make_unique<Container>(*o.box_);
}
PlistValue::PlistValue(PlistValue&& o) noexcept
    : type_(o.type_),
      scalar_(o.scalar_),
      largeUnsigned_(o.largeUnsigned_),
      str_(std::move(o.str_)),
      box_(std::move(o.box_)) {
    // The moved-from value is left as Null with no box, so the Array and Dict accessors never
    // reach a null box_ through it.
    o.type_ = Type::Null;
}
PlistValue& PlistValue::operator=(const PlistValue& o) {
    if (this != &o) {
        // The copy is made first, so assigning from one of this value's own descendants reads the
        // source before the old container is released.
        PlistValue copy(o);
        *this = std::move(copy);
    }
    return *this;
}
PlistValue& PlistValue::operator=(PlistValue&& o) noexcept {
    if (this != &o) {
        // Keep the old container alive until the move is done: `o` may live inside it.
        std::unique_ptr<Container> old = std::move(box_);
        type_ = o.type_;
        scalar_ = o.scalar_;
        largeUnsigned_ = o.largeUnsigned_;
        str_ = std::move(o.str_);
        box_ = std::move(o.box_);
        o.type_ = Type::Null;
    }
    return *this;
}
PlistValue::~PlistValue() = default;

// A shared Null that at and get return by reference for missing elements, so a lookup never needs
// to allocate.
const PlistValue& PlistValue::null() {
    static const PlistValue n;
    return n;
}

const char* PlistValue::typeName(Type t) {
    switch (t) {
    case Type::Null: return "null";
    case Type::Dict: return "dictionary";
    case Type::Array: return "array";
    case Type::String: return "string";
    case Type::Integer: return "integer";
    case Type::Real: return "real";
    case Type::Bool: return "boolean";
    case Type::Data: return "data";
    case Type::Date: return "date";
    case Type::Uid: return "uid";
    }
    return "?";
}

const char* PlistValue::typeNameWithArticle(Type t) {
    switch (t) {
    case Type::Null: return "a null value";
    case Type::Dict: return "a dictionary";
    case Type::Array: return "an array";
    case Type::String: return "a string";
    case Type::Integer: return "an integer";
    case Type::Real: return "a real";
    case Type::Bool: return "a boolean";
    case Type::Data: return "data";
    case Type::Date: return "a date";
    case Type::Uid: return "a uid";
    }
    return "?";
}

// Resets every field, so a String or number turned into a container keeps no stale text or scalar.
// Any previous container and its children are destroyed here.
void PlistValue::makeContainer(Type t) {
    type_ = t;
    str_.clear();
    scalar_.int_ = 0;
    largeUnsigned_ = false;
    box_ = std::make_unique<Container>();
}

namespace {
// Leading-number reading of text the way the platform's intValue/longLongValue does it.
int64_t textToInt64(const std::string& s) {
    // Reads a leading decimal number. For example, "  -42abc" skips the spaces, takes the sign,
    // stops at 'a' and gives -42, and text with no digits gives 0. The limit is one larger for
    // negatives so that "-9223372036854775808" fits exactly.
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    uint64_t v = 0;
    const uint64_t limit = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                               : uint64_t(std::numeric_limits<int64_t>::max());
    bool saturated = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned d = unsigned(s[i] - '0');
        // This is the test v*10+d > limit, rearranged so the uint64 arithmetic cannot overflow.
        // Once it fires, the result saturates to INT64_MIN or INT64_MAX.
        if (v > (limit - d) / 10) {
            saturated = true;
            break;
        }
        v = v * 10 + d;
    }
    if (saturated) return neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // 0 - v wraps in unsigned arithmetic, so v = 2^63 becomes INT64_MIN after the cast.
    return neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

double textToDouble(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace and ignores trailing characters; text that starts with no
    // number reads as 0.0.
    double v = std::strtod(begin, &end);
    if (end == begin) return 0.0;
    return v;
}

bool textToBool(const std::string& s) {
    // Skips whitespace, one sign and any leading zeros, then judges by the first remaining
    // character. "YES", "true" and "007" are true; "", "0", "-00" and "no" are false.
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < n && s[i] == '0') ++i;
    if (i >= n) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool realFitsInt64(double d) {
    // Rejects NaN, infinities and anything outside int64's range, so the cast in asInt64 stays
    // defined.
    return std::isfinite(d) && d > -9223372036854775808.0 - 1.0 && d < 9223372036854775808.0;
}
}  // namespace

std::string PlistValue::asString(std::string_view def) const {
    // Only a String converts; numbers are not formatted as text.
    if (type_ == Type::String) return str_;
    return std::string(def);
}

// Reals truncate toward zero (for example, -2.7 gives -2) and give def when out of range. Strings
// take their leading number, and types other than Integer, Bool, Real and String give def.
int64_t PlistValue::asInt64(int64_t def) const {
    switch (type_) {
    case Type::Integer: return largeUnsigned_ ? std::numeric_limits<int64_t>::max() : scalar_.int_;
    case Type::Bool: return scalar_.bool_ ? 1 : 0;
    case Type::Real: {
        double t = std::trunc(scalar_.real_);
        if (!realFitsInt64(t)) return def;
        return static_cast<int64_t>(t);
    }
    case Type::String: return textToInt64(str_);
    default: return def;
    }
}

int PlistValue::asInt(int def) const {
    // Reals are handled here so that an out-of-range real gives def, while Integer and String
    // values are clamped. So an integer 3e9 gives INT_MAX, but a real 3e9 gives def.
    if (type_ == Type::Real) {
        double t = std::trunc(scalar_.real_);
        if (!std::isfinite(t) || t < double(std::numeric_limits<int>::min()) ||
            t > double(std::numeric_limits<int>::max()))
            return def;
        return static_cast<int>(t);
    }
    if (type_ != Type::Integer && type_ != Type::Bool && type_ != Type::String) return def;
    int64_t v = asInt64(def);
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double PlistValue::asDouble(double def) const {
    double v;
    switch (type_) {
    case Type::Integer:
        // A large unsigned value is reinterpreted as uint64, so 2^63 gives 9.22e18 rather than a
        // negative number.
        v = largeUnsigned_ ? static_cast<double>(static_cast<uint64_t>(scalar_.int_)) : static_cast<double>(scalar_.int_);
        break;
    case Type::Bool: v = scalar_.bool_ ? 1.0 : 0.0; break;
    case Type::Real: v = scalar_.real_; break;
    case Type::String: v = textToDouble(str_); break;
    default: return def;
    }
    // Non-finite results, such as a stored NaN or the strtod of "inf", give def.
    return std::isfinite(v) ? v : def;
}

float PlistValue::asFloat(float def) const {
    // The NaN sentinel separates "no number" from a real result. A double beyond float range, such
    // as 1e300, becomes infinity as a float and also gives def.
    double v = asDouble(std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(v)) return def;
    float f = static_cast<float>(v);
    return std::isfinite(f) ? f : def;
}

bool PlistValue::asBool(bool def) const {
    switch (type_) {
    case Type::Bool: return scalar_.bool_;
    // Tests the raw bits, so a large unsigned value is true; a Real NaN also compares unequal to 0
    // and is true.
    case Type::Integer: return scalar_.int_ != 0;
    case Type::Real: return scalar_.real_ != 0.0;
    case Type::String: return textToBool(str_);
    default: return def;
    }
}

// Non-strings get a reference to a static empty string, so the returned reference always stays
// valid.
const std::string& PlistValue::stringValue() const {
    static const std::string empty;
    return type_ == Type::String ? str_ : empty;
}
PlistValue::Bytes PlistValue::dataValue() const {
    if (type_ != Type::Data) return {};
    return Bytes(str_.begin(), str_.end());
}
const std::string& PlistValue::dataBytes() const {
    static const std::string empty;
    return type_ == Type::Data ? str_ : empty;
}
// Unlike the as* methods, these typed getters return the stored value only for exactly that type,
// and def otherwise, with no conversion.
double PlistValue::dateValue(double def) const { return type_ == Type::Date ? scalar_.real_ : def; }
uint64_t PlistValue::uidValue(uint64_t def) const { return type_ == Type::Uid ? scalar_.uid_ : def; }
double PlistValue::realValue(double def) const { return type_ == Type::Real ? scalar_.real_ : def; }
int64_t PlistValue::integerValue(int64_t def) const { return type_ == Type::Integer ? scalar_.int_ : def; }

size_t PlistValue::size() const {
    if (type_ == Type::Array) return box_->items.size();
    if (type_ == Type::Dict) return box_->entries.size();
    return 0;
}

// A non-array or an out-of-range index gives the shared null instead of failing.
const PlistValue& PlistValue::at(size_t i) const {
    if (type_ != Type::Array || i >= box_->items.size()) return null();
    return box_->items[i];
}

// The pointer is invalidated by a push or reserve that reallocates items.
PlistValue* PlistValue::mutableAt(size_t i) {
    if (type_ != Type::Array || i >= box_->items.size()) return nullptr;
    return &box_->items[i];
}

PlistValue& PlistValue::push(PlistValue value) {
    // Any other value is replaced by an empty array first, so pushing onto a String drops its
    // text. The returned reference lasts until the next reallocation.
    if (type_ != Type::Array) makeContainer(Type::Array);
    box_->items.push_back(std::move(value));
    return box_->items.back();
}

void PlistValue::reserve(size_t n) {
    // Converts the value to an empty array in the same way push does.
    if (type_ != Type::Array) makeContainer(Type::Array);
    box_->items.reserve(n);
}

const std::vector<PlistValue>& PlistValue::items() const {
    static const std::vector<PlistValue> empty;
    return type_ == Type::Array ? box_->items : empty;
}

const std::vector<PlistValue::Entry>& PlistValue::entries() const {
    static const std::vector<Entry> empty;
    return type_ == Type::Dict ? box_->entries : empty;
}

std::vector<std::string> PlistValue::keys() const {
    std::vector<std::string> out;
    if (type_ != Type::Dict) return out;
    out.reserve(box_->entries.size());
    // Keys come back in insertion order.
    for (const auto& e : box_->entries) out.push_back(e.first);
    return out;
}

void PlistValue::ensureIndex() {
    auto& c = *box_;
    // Does nothing below kIndexThreshold or when the index already covers every entry. Otherwise
    // it rebuilds the index from scratch, which erase relies on after clearing it.
    if (c.entries.size() < kIndexThreshold || c.index.size() == c.entries.size()) return;
    c.index.clear();
    c.index.reserve(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) c.index.emplace(c.entries[i].first, i);
}

const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    const auto& c = *box_;
    // Both paths return a pointer into entries, which becomes stale when set appends and
    // reallocates or when erase shifts entries.
    if (!c.index.empty()) {
        auto it = c.index.find(key);
        return it == c.index.end() ? nullptr : &c.entries[it->second].second;
    }
    for (const auto& e : c.entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

PlistValue* PlistValue::findMutable(std::string_view key) {
    // The const result points into this object's own entries, so removing const here gives access
    // to data the caller already owns as non-const.
    return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->find(key));
}

const PlistValue& PlistValue::get(std::string_view key) const {
    const PlistValue* v = find(key);
    return v ? *v : null();
}

// Replacing an existing key keeps its position; a new key is appended. On the append that brings
// the count to 12 (kIndexThreshold), ensureIndex indexes every entry; after that each new key is
// added incrementally.
PlistValue& PlistValue::set(std::string_view key, PlistValue value) {
    if (type_ != Type::Dict) makeContainer(Type::Dict);
    if (PlistValue* existing = findMutable(key)) {
        *existing = std::move(value);
        return *existing;
    }
    auto& c = *box_;
    c.entries.emplace_back(std::string(key), std::move(value));
    if (!c.index.empty())
        c.index.emplace(c.entries.back().first, c.entries.size() - 1);
    else
        ensureIndex();
    return c.entries.back().second;
}

bool PlistValue::erase(std::string_view key) {
    if (type_ != Type::Dict) return false;
    auto& c = *box_;
    auto it = std::find_if(c.entries.begin(), c.entries.end(), [&](const Entry& e) { return e.first == key; });
    if (it == c.entries.end()) return false;
    // Erasing shifts the positions of later entries, so the index is cleared and rebuilt. A
    // dictionary that falls below the threshold stays unindexed, because ensureIndex returns
    // early.
    c.entries.erase(it);
    c.index.clear();
    ensureIndex();
    return true;
}

bool PlistValue::operator==(const PlistValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Null: return true;
    case Type::String:
    case Type::Data: return str_ == o.str_;
    // The flag is compared as well, so -1 and 2^64-1 are unequal even though int_ holds the same
    // bits.
    case Type::Integer: return scalar_.int_ == o.scalar_.int_ && largeUnsigned_ == o.largeUnsigned_;
    case Type::Real:
    // Uses ==, so a NaN real or date is unequal to itself.
    case Type::Date: return scalar_.real_ == o.scalar_.real_;
    case Type::Bool: return scalar_.bool_ == o.scalar_.bool_;
    case Type::Uid: return scalar_.uid_ == o.scalar_.uid_;
    case Type::Array: return box_->items == o.box_->items;
    // Entries compare as vectors, so the same pairs in a different order are unequal.
    case Type::Dict: return box_->entries == o.box_->entries;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// What the formats share

namespace Plist::detail {
namespace {
// Set while parseQuietly runs: its caller logs the refusal in its own words.
thread_local bool tQuiet = false;
}  // namespace

bool fail(std::string* error, std::string message) {
    // Always returns false, so callers can return its result. The message is logged unless
    // parseQuietly is running, and is stored in *error when that pointer is given.
    if (!tQuiet) zlog::error("property list: {}", message);
    if (error) *error = std::move(message);
    return false;
}

// Returns the length of the valid UTF-8 sequence starting at i, or 0. The caller must keep i below
// s.size(). For example, C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so that
// overlong form gives 0.
size_t validUtf8At(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by sequence length n, which is 2 to 4 here.
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// True only for valid UTF-8 with no NUL byte; an empty view is true.
bool isWrittenText(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\0') return false;
        size_t n = validUtf8At(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Overlong forms, surrogates and code points past U+10FFFF are not valid: a file holding them could
// not be read back as it was meant.
std::string cleanUtf8(std::string_view s) {
    // The first loop finds the first invalid byte. If there is none, the text is returned as one
    // copy and nothing is rebuilt.
    auto validAt = [&](size_t i) { return validUtf8At(s, i); };
    size_t i = 0;
    while (i < s.size()) {
        size_t n = validAt(i);
        if (n == 0) break;
        i += n;
    }
    if (i == s.size()) return std::string(s);
    std::string out(s.substr(0, i));
    while (i < s.size()) {
        size_t n = validAt(i);
        // Each byte that starts no valid sequence gets one replacement, and the scan resumes at
        // the next byte. So a three-byte sequence cut to E2 82 at the end becomes two
        // replacements.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

// Picks 1 to 4 bytes by range. For example, 0xE9 gives C3 A9: 0xC0|(0xE9>>6) and then
// 0x80|(0xE9&0x3F).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Non-finite dates become 0.
double binaryDate(double s) { return std::isfinite(s) ? s : 0.0; }

double xmlDate(double s) {
    constexpr double kFirst = -31588531200.0;  // 1000-01-01T00:00:00Z
    constexpr double kLast = 252423993599.0;   // 9999-12-31T23:59:59Z
    // Clamped to the range an XML date can express, then floored to a whole second, so 12.7 gives
    // 12 and -0.5 gives -1.
    return std::floor(std::clamp(binaryDate(s), kFirst, kLast));
}

// Each key is passed through writtenText. Cleaning can make two keys equal, for example "a\0b" and
// "a\0c" both become "a"; the merged result keeps the first key's position and the last value. The
// value pointers point into dict, so dict must outlive the result.
std::vector<WrittenEntry> writtenEntries(const PlistValue& dict) {
    const auto& entries = dict.entries();
    std::vector<WrittenEntry> out;
    out.reserve(entries.size());
    bool changed = false;
    for (const auto& e : entries) {
        out.push_back(WrittenEntry{writtenText(e.first), &e.second});
        changed = changed || out.back().key != e.first;
    }
    if (!changed) return out;  // keys of a dictionary are distinct as they stand
    std::unordered_map<std::string, size_t> placeOf;
    std::vector<WrittenEntry> merged;
    for (auto& e : out) {
        auto [it, inserted] = placeOf.try_emplace(e.key, merged.size());
        if (inserted) merged.push_back(std::move(e));
        else merged[it->second].value = e.value;
    }
    return merged;
}

bool uidFits(const PlistValue& v, std::string& why) {
    // On failure, why explains the refusal and the uid is not written.
    if (v.uidValue() <= kMaxUid) return true;
    why = fmt::format("uid {} is over the 32 bits an archive's uid may have", v.uidValue());
    return false;
}

}  // namespace Plist::detail

// ---------------------------------------------------------------------------------------------
// Reading and writing

namespace Plist {

using detail::fail;

std::string writtenText(std::string_view text) {
    std::string clean = detail::cleanUtf8(text);
    // Invalid sequences are replaced, then the text is cut at its first NUL, so "ab\0cd" gives
    // "ab". find returns npos when there is no NUL, so min keeps the full size.
    clean.resize(std::min(clean.size(), clean.find('\0')));
    return clean;
}

std::optional<PlistValue> parse(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size == 0) {
        fail(error, "empty input");
        return std::nullopt;
    }
    if (size > detail::kMaxInputBytes) {
        fail(error, fmt::format("input of {} bytes is too large", size));
        return std::nullopt;
    }
    std::string why;
    PlistValue out;
    // The binary magic is tested first because binary data may contain '<' anywhere. Other
    // "bplist" versions are refused below rather than being tried as XML.
    if (size >= 8 && std::memcmp(data, "bplist00", 8) == 0) {
        if (!detail::readBinary(data, size, out, why)) {
            fail(error, why);
            return std::nullopt;
        }
        return out;
    }
    if (size >= 6 && std::memcmp(data, "bplist", 6) == 0) {
        fail(error, "unsupported binary plist version");
        return std::nullopt;
    }
    // Sheet tools often start their XML with a UTF-8 byte-order mark: it is skipped.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    // A quick check that turns away input with no '<' at all before the XML reader runs.
    if (!std::memchr(data, '<', size)) {
        fail(error, "not a property list (no XML and no binary header)");
        return std::nullopt;
    }
    // The XML cap is applied after the byte-order mark is skipped.
    if (size > kMaxXmlBytes) {
        fail(error, fmt::format("XML plist of {} bytes is larger than the {} MB an XML plist may have", size,
                                kMaxXmlBytes >> 20));
        return std::nullopt;
    }
    if (!detail::readXml(reinterpret_cast<const char*>(data), size, out, why)) {
        fail(error, why);
        return std::nullopt;
    }
    return out;
}

std::optional<PlistValue> parseQuietly(const uint8_t* data, size_t size, std::string* error) {
    // Saves the previous flag and restores it on return or on exception, so nested quiet calls
    // keep the outer state.
    struct Quiet {
        bool was = detail::tQuiet;
        Quiet() { detail::tQuiet = true; }
        ~Quiet() { detail::tQuiet = was; }
    } quiet;
    return parse(data, size, error);
}

bool readsBack(const uint8_t* data, size_t size, std::string* why) {
    // Binary output is verified by checkBinary without building a value; anything else takes a
    // full quiet parse whose result is discarded.
    if (data && size >= 8 && size <= detail::kMaxInputBytes && std::memcmp(data, "bplist00", 8) == 0) {
        std::string reason;
        if (detail::checkBinary(data, size, reason)) return true;
        if (why) *why = std::move(reason);
        return false;
    }
    return parseQuietly(data, size, why).has_value();
}

std::optional<PlistValue> parse(std::string_view text, std::string* error) {
    return parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

std::optional<PlistValue> readFile(const std::filesystem::path& path, std::string* error, uintmax_t maxBytes) {
    std::error_code ec;
    // A missing or unreadable file fails here, before it is opened.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        fail(error, fmt::format("cannot read {}: {}", path.string(), ec.message()));
        return std::nullopt;
    }
    // Judged by its size before a byte is read.
    const uintmax_t limit = std::min<uintmax_t>(maxBytes, detail::kMaxInputBytes);
    if (size > limit) {
        fail(error, fmt::format("{} is too large ({} bytes, at most {} are read)", path.string(), size, limit));
        return std::nullopt;
    }
    if (size > kMaxXmlBytes) {
        // Only a binary plist may be this large: the magic decides before the rest is read.
        char magic[8] = {};
        std::ifstream in(path, std::ios::binary);
        // A file shorter than eight bytes fails the read and is refused the same way.
        if (!in.read(magic, sizeof magic) || std::memcmp(magic, "bplist00", 8) != 0) {
            fail(error, fmt::format("{} has {} bytes, more than the {} MB an XML plist may have", path.string(), size,
                                    kMaxXmlBytes >> 20));
            return std::nullopt;
        }
    }
    Files::ReadError readError;
    auto bytes = Files::readBytes(path, &readError, limit);
    if (!bytes) {
        fail(error, fmt::format("cannot read {}: {}", path.string(), readError.why));
        return std::nullopt;
    }
    std::string why;
    // parse has already logged its own reason unless the call is quiet; the caller's error gets
    // the reason prefixed with the path.
    auto v = parse(bytes->data(), bytes->size(), &why);
    if (!v) {
        // parse() already logged the reason; name the file for the caller.
        if (!detail::tQuiet) zlog::error("property list: {} was not read", path.string());
        if (error) *error = fmt::format("{}: {}", path.string(), why);
    }
    return v;
}

std::vector<uint8_t> toXml(const PlistValue& value) {
    std::string why;
    std::vector<uint8_t> out = toXml(value, &why);
    // An empty vector is the failure signal, and this overload always logs it.
    if (out.empty()) zlog::error("property list: cannot write: {}", why);
    return out;
}

std::vector<uint8_t> toXml(const PlistValue& value, std::string* why) {
    std::vector<uint8_t> out;
    std::string reason;
    if (detail::writeXml(value, out, reason)) return out;
    if (why) *why = std::move(reason);
    return {};
}

std::vector<uint8_t> toBinary(const PlistValue& value) {
    std::vector<uint8_t> out;
    std::string why;
    // Logs every failure and returns an empty vector.
    if (!detail::writeBinary(value, out, why)) {
        zlog::error("property list: cannot write: {}", why);
        return {};
    }
    return out;
}

bool writeFile(const std::filesystem::path& path, const PlistValue& value, Format format, uintmax_t maxBytes,
               std::string* error) {
    // Logs only when the caller passed no error pointer; otherwise the message goes to *error
    // alone.
    auto refuse = [&](std::string why) {
        std::string message = fmt::format("{} is not written: {}", path.string(), why);
        if (!error) zlog::error("property list: {}", message);
        else *error = std::move(message);
        return false;
    };
    std::vector<uint8_t> bytes;
    std::string why;
    // The steps run in order: serialize, check the size limit, check that the reader accepts the
    // bytes, then write. The path is touched only after every check has passed.
    if (!(format == Format::Xml ? detail::writeXml(value, bytes, why) : detail::writeBinary(value, bytes, why)))
        return refuse(why);
    const uintmax_t limit = std::min<uintmax_t>(maxBytes, detail::kMaxInputBytes);
    if (bytes.size() > limit)
        return refuse(fmt::format("it would take {} bytes, more than the {} it may have", bytes.size(),
                                  Files::limitText(limit)));
    if (!readsBack(bytes.data(), bytes.size(), &why)) return refuse("the reader would refuse it: " + why);
    if (!Files::writeAtomically(path, bytes.data(), bytes.size(), &why)) return refuse(why);
    return true;
}

}  // namespace Plist
