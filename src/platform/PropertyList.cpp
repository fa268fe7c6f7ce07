#include "platform/PropertyList.h"

#include <plist/plist.h>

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

// ---------------------------------------------------------------------------------------------
// PlistValue

namespace {
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Dictionaries below this size are searched linearly; larger ones get a hash index.
constexpr size_t kIndexThreshold = 12;
}  // namespace

struct PlistValue::Container {
    std::vector<PlistValue> items;               // Array
    std::vector<Entry> entries;                  // Dict
    std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> index;  // Dict, when large
};

PlistValue::PlistValue() = default;
PlistValue::PlistValue(float v) : type_(Type::Real) { scalar_.real_ = v; }
PlistValue::PlistValue(const char* s) : type_(Type::String), str_(s ? s : "") {}
PlistValue::PlistValue(std::string s) : type_(Type::String), str_(std::move(s)) {}
PlistValue::PlistValue(std::string_view s) : type_(Type::String), str_(s) {}
PlistValue::PlistValue(int v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(unsigned v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(long v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(long long v) : type_(Type::Integer) { scalar_.int_ = v; }
PlistValue::PlistValue(unsigned long v) : PlistValue(static_cast<unsigned long long>(v)) {}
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
    o.type_ = Type::Null;
}
PlistValue& PlistValue::operator=(const PlistValue& o) {
    if (this != &o) {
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
        if (v > (limit - d) / 10) {
            saturated = true;
            break;
        }
        v = v * 10 + d;
    }
    if (saturated) return neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

double textToDouble(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin) return 0.0;
    return v;
}

bool textToBool(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < n && s[i] == '0') ++i;
    if (i >= n) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool realFitsInt64(double d) {
    return std::isfinite(d) && d > -9223372036854775808.0 - 1.0 && d < 9223372036854775808.0;
}
}  // namespace

std::string PlistValue::asString(std::string_view def) const {
    if (type_ == Type::String) return str_;
    return std::string(def);
}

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
        v = largeUnsigned_ ? static_cast<double>(static_cast<uint64_t>(scalar_.int_)) : static_cast<double>(scalar_.int_);
        break;
    case Type::Bool: v = scalar_.bool_ ? 1.0 : 0.0; break;
    case Type::Real: v = scalar_.real_; break;
    case Type::String: v = textToDouble(str_); break;
    default: return def;
    }
    return std::isfinite(v) ? v : def;
}

float PlistValue::asFloat(float def) const {
    double v = asDouble(std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(v)) return def;
    float f = static_cast<float>(v);
    return std::isfinite(f) ? f : def;
}

bool PlistValue::asBool(bool def) const {
    switch (type_) {
    case Type::Bool: return scalar_.bool_;
    case Type::Integer: return scalar_.int_ != 0;
    case Type::Real: return scalar_.real_ != 0.0;
    case Type::String: return textToBool(str_);
    default: return def;
    }
}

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
double PlistValue::dateValue(double def) const { return type_ == Type::Date ? scalar_.real_ : def; }
uint64_t PlistValue::uidValue(uint64_t def) const { return type_ == Type::Uid ? scalar_.uid_ : def; }
double PlistValue::realValue(double def) const { return type_ == Type::Real ? scalar_.real_ : def; }
int64_t PlistValue::integerValue(int64_t def) const { return type_ == Type::Integer ? scalar_.int_ : def; }

size_t PlistValue::size() const {
    if (type_ == Type::Array) return box_->items.size();
    if (type_ == Type::Dict) return box_->entries.size();
    return 0;
}

const PlistValue& PlistValue::at(size_t i) const {
    if (type_ != Type::Array || i >= box_->items.size()) return null();
    return box_->items[i];
}

PlistValue* PlistValue::mutableAt(size_t i) {
    if (type_ != Type::Array || i >= box_->items.size()) return nullptr;
    return &box_->items[i];
}

PlistValue& PlistValue::push(PlistValue value) {
    if (type_ != Type::Array) makeContainer(Type::Array);
    box_->items.push_back(std::move(value));
    return box_->items.back();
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
    for (const auto& e : box_->entries) out.push_back(e.first);
    return out;
}

void PlistValue::ensureIndex() {
    auto& c = *box_;
    if (c.entries.size() < kIndexThreshold || c.index.size() == c.entries.size()) return;
    c.index.clear();
    c.index.reserve(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) c.index.emplace(c.entries[i].first, i);
}

const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    const auto& c = *box_;
    if (!c.index.empty()) {
        auto it = c.index.find(key);
        return it == c.index.end() ? nullptr : &c.entries[it->second].second;
    }
    for (const auto& e : c.entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

PlistValue* PlistValue::findMutable(std::string_view key) {
    return const_cast<PlistValue*>(static_cast<const PlistValue*>(this)->find(key));
}

const PlistValue& PlistValue::get(std::string_view key) const {
    const PlistValue* v = find(key);
    return v ? *v : null();
}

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
    case Type::Integer: return scalar_.int_ == o.scalar_.int_ && largeUnsigned_ == o.largeUnsigned_;
    case Type::Real:
    case Type::Date: return scalar_.real_ == o.scalar_.real_;
    case Type::Bool: return scalar_.bool_ == o.scalar_.bool_;
    case Type::Uid: return scalar_.uid_ == o.scalar_.uid_;
    case Type::Array: return box_->items == o.box_->items;
    case Type::Dict: return box_->entries == o.box_->entries;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reading and writing through libplist

namespace Plist {
namespace {

// Largest input handed to the parser, and the most memory a binary plist may expand to once
// shared objects are copied out (every reference to an object becomes its own node).
constexpr size_t kMaxInputBytes = size_t(256) << 20;
constexpr uint64_t kMaxExpandedBytes = uint64_t(128) << 20;
constexpr uint64_t kNodeCost = 64;

struct PlistHolder {
    plist_t p = nullptr;
    ~PlistHolder() {
        if (p) plist_free(p);
    }
};

// Set while parseQuietly runs: its caller logs the refusal in its own words.
thread_local bool tQuiet = false;

bool fail(std::string* error, std::string message) {
    if (!tQuiet) zlog::error("property list: {}", message);
    if (error) *error = std::move(message);
    return false;
}

// Reads a binary plist. check() goes through its structure first: trailer and offset table in
// bounds, every reachable object well formed and inside the object area, no reference cycles,
// nesting no deeper than kMaxDepth and a bounded size once shared objects are expanded (every
// reference to a shared object becomes its own copy). Only then does read() build the values,
// recursing once per nesting level. Scalars are taken as stored: integers of 1, 2 and 4 bytes are
// unsigned, of 8 bytes signed, of 16 bytes a 128-bit value of which the low 64 bits are kept
// (unsigned when the high ones are zero); reals and dates are big-endian floats.
class BinaryReader {
public:
    BinaryReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}

    bool check(std::string& why) {
        if (n_ < 8 + 32 + 1) return bad(why, "binary plist is truncated");
        const uint8_t* t = d_ + n_ - 32;
        offSize_ = t[6];
        refSize_ = t[7];
        numObjects_ = be(t + 8, 8);
        root_ = be(t + 16, 8);
        tableOff_ = be(t + 24, 8);
        if (offSize_ < 1 || offSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return bad(why, "binary plist has bad offset or reference sizes");
        if (numObjects_ == 0 || root_ >= numObjects_) return bad(why, "binary plist has no valid root object");
        const uint64_t trailerStart = n_ - 32;
        if (tableOff_ < 9 || tableOff_ > trailerStart) return bad(why, "binary plist offset table is out of bounds");
        if (numObjects_ > (trailerStart - tableOff_) / offSize_)
            return bad(why, "binary plist offset table is truncated");
        if (refSize_ < 8 && numObjects_ > (uint64_t(1) << (8 * refSize_)))
            return bad(why, "binary plist has more objects than references can name");
        state_.assign(numObjects_, 0);
        depth_.assign(numObjects_, 0);
        cost_.assign(numObjects_, 0);
        return walk(why);
    }

    // The values of a checked file.
    PlistValue read() const { return build(root_); }

private:
    struct Obj {
        uint8_t type = 0;
        uint8_t info = 0;     // low four bits of the marker
        uint64_t len = 0;     // element count or byte count
        uint64_t content = 0; // first byte after the header
        uint64_t bytes = 0;   // bytes of content
    };
    struct Frame {
        uint64_t idx;
        Obj obj;
        uint64_t child = 0;     // next reference to visit
        uint64_t children = 0;  // number of references
        uint32_t depth = 0;
        uint64_t cost = 0;
    };

    static bool bad(std::string& why, const char* m) {
        why = m;
        return false;
    }
    static uint64_t be(const uint8_t* p, size_t w) {
        uint64_t v = 0;
        for (size_t i = 0; i < w; ++i) v = (v << 8) | p[i];
        return v;
    }
    // Object area is [8, tableOff_).
    bool inArea(uint64_t pos, uint64_t len) const { return pos >= 8 && pos <= tableOff_ && len <= tableOff_ - pos; }

    bool header(uint64_t idx, Obj& o, std::string& why) const {
        uint64_t off = be(d_ + tableOff_ + idx * offSize_, offSize_);
        if (!inArea(off, 1)) return bad(why, "binary plist object offset is out of bounds");
        uint8_t marker = d_[off];
        o.type = marker >> 4;
        const uint8_t info = o.info = marker & 0x0F;
        uint64_t pos = off + 1;
        auto count = [&](uint64_t& out) -> bool {
            if (info != 0x0F) {
                out = info;
                return true;
            }
            if (!inArea(pos, 1)) return false;
            uint8_t m = d_[pos++];
            if ((m >> 4) != 0x1 || (m & 0x0F) > 3) return false;
            size_t w = size_t(1) << (m & 0x0F);
            if (!inArea(pos, w)) return false;
            out = be(d_ + pos, w);
            pos += w;
            return true;
        };
        uint64_t bytes = 0;
        switch (o.type) {
        case 0x0:
            if (info != 0x8 && info != 0x9) return bad(why, "binary plist has an unsupported simple object");
            break;
        case 0x1:
            if (info > 4) return bad(why, "binary plist integer has a bad size");
            bytes = uint64_t(1) << info;
            break;
        case 0x2:
            if (info != 2 && info != 3) return bad(why, "binary plist real has a bad size");
            bytes = uint64_t(1) << info;
            break;
        case 0x3:
            if (info != 3) return bad(why, "binary plist date has a bad size");
            bytes = 8;
            break;
        case 0x4:
        case 0x5:
            if (!count(o.len)) return bad(why, "binary plist object length is malformed");
            bytes = o.len;
            break;
        case 0x6:
            if (!count(o.len)) return bad(why, "binary plist object length is malformed");
            if (o.len > (uint64_t(1) << 62)) return bad(why, "binary plist string is too long");
            bytes = o.len * 2;
            break;
        case 0x8:
            if (info > 7) return bad(why, "binary plist uid has a bad size");
            bytes = uint64_t(info) + 1;
            break;
        case 0xA:
            if (!count(o.len)) return bad(why, "binary plist object length is malformed");
            if (o.len > (uint64_t(1) << 56)) return bad(why, "binary plist array is too long");
            bytes = o.len * refSize_;
            break;
        case 0xD:
            if (!count(o.len)) return bad(why, "binary plist object length is malformed");
            if (o.len > (uint64_t(1) << 55)) return bad(why, "binary plist dictionary is too long");
            bytes = o.len * 2 * refSize_;
            break;
        default: return bad(why, "binary plist has an unsupported object type");
        }
        if (!inArea(pos, bytes)) return bad(why, "binary plist object runs past the object area");
        if (o.type == 0x8 && be(d_ + pos, size_t(bytes)) > kMaxUid) return bad(why, "binary plist uid is over 32 bits");
        o.content = pos;
        o.bytes = bytes;
        return true;
    }

    PlistValue build(uint64_t idx) const {
        Obj o;
        std::string unused;
        header(idx, o, unused);  // checked before
        const uint8_t* p = d_ + o.content;
        switch (o.type) {
        case 0x0: return PlistValue(o.info == 0x9);
        case 0x1: {
            if (o.bytes < 8) return PlistValue(static_cast<unsigned long long>(be(p, size_t(o.bytes))));
            const uint64_t low = be(p + o.bytes - 8, 8);
            if (o.bytes == 16 && be(p, 8) == 0) return PlistValue(static_cast<unsigned long long>(low));
            return PlistValue(static_cast<long long>(static_cast<int64_t>(low)));
        }
        case 0x2:
            if (o.bytes == 4) return PlistValue(std::bit_cast<float>(static_cast<uint32_t>(be(p, 4))));
            return PlistValue(std::bit_cast<double>(be(p, 8)));
        case 0x3: return PlistValue::date(std::bit_cast<double>(be(p, 8)));
        case 0x4: return PlistValue::data(p, size_t(o.len));
        case 0x5: return PlistValue(std::string_view(reinterpret_cast<const char*>(p), size_t(o.len)));
        case 0x6: return PlistValue(utf16Text(p, o.len));
        case 0x8: return PlistValue::uid(be(p, size_t(o.bytes)));
        case 0xA: {
            PlistValue out = PlistValue::array();
            for (uint64_t i = 0; i < o.len; ++i) out.push(build(be(p + i * refSize_, refSize_)));
            return out;
        }
        default: {  // 0xD: the keys' references, then the values'
            PlistValue out = PlistValue::dict();
            for (uint64_t i = 0; i < o.len; ++i) {
                const PlistValue key = build(be(p + i * refSize_, refSize_));
                out.set(key.stringValue(), build(be(p + (o.len + i) * refSize_, refSize_)));
            }
            return out;
        }
        }
    }

    // UTF-16 big-endian units as UTF-8; a surrogate without its pair becomes U+FFFD.
    static std::string utf16Text(const uint8_t* p, uint64_t units) {
        std::string out;
        out.reserve(size_t(units));
        for (uint64_t i = 0; i < units; ++i) {
            uint32_t cp = uint32_t(p[2 * i]) << 8 | p[2 * i + 1];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
                const uint32_t next = uint32_t(p[2 * i + 2]) << 8 | p[2 * i + 3];
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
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
        return out;
    }

    uint64_t ref(const Frame& f, uint64_t i) const { return be(d_ + f.obj.content + i * refSize_, refSize_); }

    // libplist cannot hold keys with NUL characters (it aborts reading them back).
    bool keyHasNul(const Obj& o) const {
        if (o.type == 0x5) return std::memchr(d_ + o.content, 0, o.len) != nullptr;
        for (uint64_t i = 0; i < o.len; ++i)
            if (d_[o.content + 2 * i] == 0 && d_[o.content + 2 * i + 1] == 0) return true;
        return false;
    }

    static uint64_t leafCost(const Obj& o) {
        switch (o.type) {
        case 0x4:
        case 0x5: return kNodeCost + o.len;
        case 0x6: return kNodeCost + o.len * 3;  // UTF-16 expands to at most 3 UTF-8 bytes a unit
        default: return kNodeCost;
        }
    }

    bool walk(std::string& why) {
        // Iterative depth-first walk with memoised depth and expanded cost per object.
        std::vector<Frame> stack;
        auto enter = [&](uint64_t idx, bool isKey) -> bool {
            if (idx >= numObjects_) return bad(why, "binary plist reference is out of range");
            if (isKey && state_[idx] == 2) {
                // Already seen (perhaps as a value): keys are checked each time they are used.
                Obj k;
                if (!header(idx, k, why)) return false;
                if (k.type != 0x5 && k.type != 0x6) return bad(why, "binary plist dictionary key is not a string");
                if (keyHasNul(k)) return bad(why, "binary plist dictionary key contains a NUL character");
            }
            if (state_[idx] == 2) return true;
            if (state_[idx] == 1) return bad(why, "binary plist contains a reference cycle");
            Obj o;
            if (!header(idx, o, why)) return false;
            if (isKey && o.type != 0x5 && o.type != 0x6) return bad(why, "binary plist dictionary key is not a string");
            if (isKey && keyHasNul(o)) return bad(why, "binary plist dictionary key contains a NUL character");
            if (o.type != 0xA && o.type != 0xD) {
                state_[idx] = 2;
                cost_[idx] = leafCost(o);
                return true;
            }
            if (stack.size() >= size_t(kMaxDepth)) return bad(why, "binary plist nesting is too deep");
            state_[idx] = 1;
            Frame f{idx, o, 0, o.type == 0xD ? o.len * 2 : o.len, 0, kNodeCost};
            stack.push_back(f);
            return true;
        };
        if (!enter(root_, false)) return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.child < f.children) {
                bool isKey = f.obj.type == 0xD && f.child < f.obj.len;
                uint64_t c = ref(f, f.child++);
                size_t before = stack.size();
                if (!enter(c, isKey)) return false;
                if (stack.size() == before) {
                    // Already known (or a leaf): fold its figures in now.
                    Frame& g = stack.back();
                    g.depth = std::max(g.depth, depth_[c]);
                    g.cost += cost_[c];
                    if (g.cost > kMaxExpandedBytes) return bad(why, "binary plist expands to too much data");
                }
                continue;
            }
            uint64_t idx = f.idx;
            depth_[idx] = f.depth + 1;
            cost_[idx] = f.cost;
            state_[idx] = 2;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& g = stack.back();
                g.depth = std::max(g.depth, depth_[idx]);
                g.cost += cost_[idx];
                if (g.cost > kMaxExpandedBytes) return bad(why, "binary plist expands to too much data");
            }
        }
        if (depth_[root_] > uint32_t(kMaxDepth)) return bad(why, "binary plist nesting is too deep");
        if (cost_[root_] > kMaxExpandedBytes) return bad(why, "binary plist expands to too much data");
        return true;
    }

    const uint8_t* d_;
    size_t n_;
    uint8_t offSize_ = 0, refSize_ = 0;
    uint64_t numObjects_ = 0, root_ = 0, tableOff_ = 0;
    std::vector<uint8_t> state_;  // 0 unseen, 1 on the walk's path, 2 done
    std::vector<uint32_t> depth_;
    std::vector<uint64_t> cost_;
};

// Checks an XML document before libplist reads it: no NUL characters, element nesting no deeper
// than kMaxDepth (libplist's XML reader recurses once per level) and no more elements than the
// budget a binary plist has for its values: each becomes a node of libplist's and a value of ours.
// Comments, CDATA sections, processing instructions and the document type are skipped.
bool xmlShapeOk(const char* s, size_t n, std::string& why) {
    // NUL characters are not allowed in XML, raw or as character references; libplist would
    // take them into keys that it then aborts on.
    if (std::memchr(s, 0, n)) {
        why = "XML plist contains a NUL character";
        return false;
    }
    for (const char* p = s; (p = static_cast<const char*>(memmem(p, n - size_t(p - s), "&#", 2))) != nullptr;) {
        p += 2;
        bool hex = p < s + n && (*p == 'x' || *p == 'X');
        if (hex) ++p;
        bool digits = false, nonzero = false;
        for (; p < s + n && (hex ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p))); ++p) {
            digits = true;
            if (*p != '0') nonzero = true;
        }
        if (digits && !nonzero) {
            why = "XML plist contains a NUL character";
            return false;
        }
    }
    int depth = 0;
    uint64_t elements = 0;
    const uint64_t maxElements = (kMaxExpandedBytes - std::min<uint64_t>(n, kMaxExpandedBytes)) / kNodeCost;
    size_t i = 0;
    auto skipPast = [&](const char* end) {
        const char* hit = static_cast<const char*>(memmem(s + i, n - i, end, std::strlen(end)));
        i = hit ? size_t(hit - s) + std::strlen(end) : n;
    };
    while (i < n) {
        const char* lt = static_cast<const char*>(std::memchr(s + i, '<', n - i));
        if (!lt) break;
        i = size_t(lt - s) + 1;
        if (i >= n) break;
        if (n - i >= 3 && std::memcmp(s + i, "!--", 3) == 0) {
            i += 3;
            skipPast("-->");
        } else if (n - i >= 8 && std::memcmp(s + i, "![CDATA[", 8) == 0) {
            i += 8;
            skipPast("]]>");
        } else if (s[i] == '?') {
            skipPast("?>");
        } else if (s[i] == '!') {
            // Document type, possibly with an internal subset in brackets.
            int bracket = 0;
            for (; i < n; ++i) {
                if (s[i] == '[') ++bracket;
                else if (s[i] == ']') --bracket;
                else if (s[i] == '>' && bracket <= 0) break;
            }
            ++i;
        } else if (s[i] == '/') {
            if (depth > 0) --depth;
            skipPast(">");
        } else {
            // Opening tag; self-closing when its '>' follows a '/'. Quoted attribute values may
            // hold '>' characters.
            char quote = 0;
            size_t j = i;
            for (; j < n; ++j) {
                char c = s[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            bool selfClosing = j < n && j > i && s[j - 1] == '/';
            if (!selfClosing && ++depth > kMaxDepth + 2) {
                why = "XML plist nesting is too deep";
                return false;
            }
            if (++elements > maxElements) {
                why = "XML plist holds too many values to read";
                return false;
            }
            i = j + 1;
        }
    }
    return true;
}

// A scalar of libplist's tree read through its binary form. libplist keeps a date's seconds and an
// integer's sign whole, but hands out dates as 32-bit seconds (any date outside 1932-2069 is lost)
// and integers as 64 bits without telling negative from above INT64_MAX; its binary writer puts
// out the stored value itself.
bool exactScalar(plist_t node, PlistValue& out, std::string& why) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    BinaryReader reader(reinterpret_cast<const uint8_t*>(bytes), bytes ? length : 0);
    const bool ok = bytes && reader.check(why);
    if (ok) out = reader.read();
    if (bytes) plist_to_bin_free(bytes);
    return ok;
}

// Converts libplist's tree of an XML plist. Depth was bounded before parsing; it is checked again here.
bool fromNode(plist_t node, int depth, PlistValue& out, std::string& why) {
    if (depth > kMaxDepth + 1) {
        why = "plist nesting is too deep";
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = PlistValue(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // libplist hands out the bits of an integer unsigned; whether it was negative or above
        // INT64_MAX it tells only through its binary form.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return exactScalar(node, out, why);
        out = PlistValue(static_cast<long long>(v));
        return true;
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        out = PlistValue(v);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        out = PlistValue(std::string_view(p ? p : "", p ? len : 0));
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        out = PlistValue::data(p, p ? len : 0);
        return true;
    }
    case PLIST_DATE: return exactScalar(node, out, why);
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        out = PlistValue::uid(v);
        return true;
    }
    case PLIST_ARRAY: {
        // The iterator steps from item to item; asking for item i by index walks the list from
        // its start each time (libplist indexes only the arrays it builds itself), which made a
        // long array cost the square of its length.
        out = PlistValue::array();
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        if (!it) return true;
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item) break;
            PlistValue v;
            if (!fromNode(item, depth + 1, v, why)) {
                free(it);
                return false;
            }
            out.push(std::move(v));
        }
        free(it);
        return true;
    }
    case PLIST_DICT: {
        out = PlistValue::dict();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it) return true;
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            if (!val) {
                free(key);
                break;
            }
            PlistValue v;
            bool ok = fromNode(val, depth + 1, v, why);
            if (ok) out.set(key ? key : "", std::move(v));
            free(key);
            if (!ok) {
                free(it);
                return false;
            }
        }
        free(it);
        return true;
    }
    default: why = "plist holds a value of unknown type"; return false;
    }
}

// Length of the valid UTF-8 sequence starting at s[i]; 0 when the byte there starts none.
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
    static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// True when the writers store `s` as it is: valid UTF-8 without a NUL byte.
bool isWrittenText(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\0') return false;
        size_t n = validUtf8At(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Text as well-formed UTF-8: every byte that does not start a valid sequence (overlong forms,
// surrogates and code points past U+10FFFF included) becomes U+FFFD. libplist's XML writer drops or
// garbles such text, and a binary file holding it could not be read back.
std::string cleanUtf8(const std::string& s) {
    auto validAt = [&](size_t i) { return validUtf8At(s, i); };
    size_t i = 0;
    while (i < s.size()) {
        size_t n = validAt(i);
        if (n == 0) break;
        i += n;
    }
    if (i == s.size()) return s;
    std::string out = s.substr(0, i);
    while (i < s.size()) {
        size_t n = validAt(i);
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

// A date as the binary writer stores it: its seconds as they are, 0 (2001-01-01) when not finite.
double binaryDate(double s) { return std::isfinite(s) ? s : 0.0; }

// A date as the XML writer stores it: the whole seconds of its text ("2001-01-01T00:00:00Z"),
// rounded down, within the years 1000 to 9999 that the text holds in four digits.
double xmlDate(double s) {
    constexpr double kFirst = -31588531200.0;  // 1000-01-01T00:00:00Z
    constexpr double kLast = 252423993599.0;   // 9999-12-31T23:59:59Z
    return std::floor(std::clamp(binaryDate(s), kFirst, kLast));
}

bool uidFits(const PlistValue& v, std::string& why) {
    if (v.uidValue() <= kMaxUid) return true;
    why = fmt::format("uid {} is over the 32 bits an archive's uid may have", v.uidValue());
    return false;
}

// The binary ("bplist00") writer. libplist's own writer looks every object up in a fixed-size
// hash table to share equal ones, which grows with the square of the object count once the
// table fills (a keyed archive of 160 000 names took seconds). This one shares equal scalars
// through an open-addressing table that grows with them, so writing stays linear; scalars are
// encoded straight into one buffer and container references into one list, so an object costs
// no allocation of its own.
//
// The file: the magic, the objects, a table of their offsets, and a 32-byte trailer naming the
// width of an offset and of an object reference, the object count, the top object and where the
// table starts. Containers name their items by object index, in the fewest bytes that hold the
// largest index; the table's offsets likewise take the fewest bytes that hold the last one.
class BinaryWriter {
public:
    bool add(const PlistValue& v, int depth, uint64_t& index, std::string& why) {
        if (depth > kMaxDepth) {
            why = "value nesting is too deep to write";
            return false;
        }
        using T = PlistValue::Type;
        const size_t start = scalars_.size();
        switch (v.type()) {
        case T::Null: why = "a null value cannot be written to a plist"; return false;
        case T::Array: {
            index = objects_.size();
            objects_.push_back(Object{0, 0, 0, 0xA0});
            std::vector<uint64_t> refs;
            refs.reserve(v.size());
            for (const auto& item : v.items()) {
                uint64_t r = 0;
                if (!add(item, depth + 1, r, why)) return false;
                refs.push_back(r);
            }
            setRefs(index, refs);
            return true;
        }
        case T::Dict: return addDict(v, depth, index, why);
        case T::String: string(scalars_, v.stringValue()); break;
        case T::Integer:
            if (v.isLargeUnsigned()) {
                // Above INT64_MAX: a 16-byte integer, whose high half is zero.
                scalars_ += char(0x14);
                bigEndian(scalars_, 0, 8);
                bigEndian(scalars_, uint64_t(v.integerValue()), 8);
            } else {
                integer(scalars_, v.integerValue());
            }
            break;
        case T::Real:
            scalars_ += char(0x23);
            bigEndian(scalars_, std::bit_cast<uint64_t>(v.realValue()), 8);
            break;
        case T::Bool: scalars_ += char(v.asBool() ? 0x09 : 0x08); break;
        case T::Data:
            counted(scalars_, 0x40, v.dataBytes().size());
            scalars_ += v.dataBytes();
            break;
        case T::Date:
            scalars_ += char(0x33);
            bigEndian(scalars_, std::bit_cast<uint64_t>(binaryDate(v.dateValue())), 8);
            break;
        case T::Uid: {
            if (!uidFits(v, why)) return false;
            uint64_t u = v.uidValue();
            size_t w = width(u);
            scalars_ += char(0x80 | (w - 1));
            bigEndian(scalars_, u, w);
            break;
        }
        }
        index = shareScalar(start);
        return true;
    }

    std::vector<uint8_t> finish() const {
        const uint64_t count = objects_.size();
        const size_t refSize = fewestBytes(count - 1);
        std::string out = "bplist00";
        out.reserve(scalars_.size() + refs_.size() * refSize + count * 6 + 64);
        std::vector<uint64_t> offsets;
        offsets.reserve(count);
        for (const Object& o : objects_) {
            offsets.push_back(out.size());
            if (!o.marker) {
                out.append(scalars_, o.start, o.size);
                continue;
            }
            counted(out, o.marker, o.marker == 0xD0 ? o.size / 2 : o.size);
            for (uint64_t i = o.start; i < o.start + o.size; ++i) bigEndian(out, refs_[i], refSize);
        }
        const uint64_t tableOffset = out.size();
        const size_t offsetSize = fewestBytes(offsets.empty() ? 0 : offsets.back());
        for (uint64_t off : offsets) bigEndian(out, off, offsetSize);
        out.append(5, '\0');  // unused
        out += char(0);        // sort version
        out += char(offsetSize);
        out += char(refSize);
        bigEndian(out, count, 8);
        bigEndian(out, 0, 8);  // the top object is the first
        bigEndian(out, tableOffset, 8);
        return std::vector<uint8_t>(out.begin(), out.end());
    }

private:
    struct Object {
        uint64_t start;  // scalar: its bytes in scalars_; container: its references in refs_
        uint64_t size;
        uint64_t hash;   // scalar only
        uint8_t marker;  // 0xA0 array, 0xD0 dictionary, 0 scalar
    };

    void setRefs(uint64_t index, const std::vector<uint64_t>& refs) {
        objects_[index].start = refs_.size();
        objects_[index].size = refs.size();
        refs_.insert(refs_.end(), refs.begin(), refs.end());
    }

    bool addDict(const PlistValue& v, int depth, uint64_t& index, std::string& why) {
        index = objects_.size();
        objects_.push_back(Object{0, 0, 0, 0xD0});
        const auto& entries = v.entries();
        std::vector<std::string> keys;
        keys.reserve(entries.size());
        bool changed = false;
        for (const auto& e : entries) {
            keys.push_back(writtenText(e.first));
            changed = changed || keys.back() != e.first;
        }
        // Keys that differ only past a NUL byte or in bad UTF-8 are the same key once written:
        // the later value replaces the earlier one in its place, as setting a key does.
        std::vector<size_t> slotOf(entries.size());
        std::vector<size_t> firstOfSlot;
        std::unordered_map<std::string_view, size_t> slots;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (changed) {
                auto [it, inserted] = slots.try_emplace(keys[i], firstOfSlot.size());
                if (inserted) firstOfSlot.push_back(i);
                slotOf[i] = it->second;
            } else {
                slotOf[i] = i;
                firstOfSlot.push_back(i);
            }
        }
        const size_t n = firstOfSlot.size();
        std::vector<size_t> lastOfSlot(n);
        for (size_t i = 0; i < entries.size(); ++i) lastOfSlot[slotOf[i]] = i;
        std::vector<uint64_t> refs(2 * n);
        for (size_t s = 0; s < n; ++s) {
            const size_t start = scalars_.size();
            string(scalars_, keys[firstOfSlot[s]]);
            refs[s] = shareScalar(start);
        }
        // Only the values that stay are written, in the order of their keys, as the dictionary
        // read back is written again: a replaced one would be left in the file with nothing
        // naming it.
        for (size_t s = 0; s < n; ++s) {
            uint64_t r = 0;
            if (!add(entries[lastOfSlot[s]].second, depth + 1, r, why)) return false;
            refs[n + s] = r;
        }
        setRefs(index, refs);
        return true;
    }

    // The scalar just encoded at scalars_[start..]: an earlier equal one when there is one (and
    // the new bytes are dropped), else a new object.
    uint64_t shareScalar(size_t start) {
        const std::string_view bytes(scalars_.data() + start, scalars_.size() - start);
        const uint64_t hash = std::hash<std::string_view>{}(bytes);
        if ((shared_ + 1) * 2 > table_.size()) grow();
        const size_t mask = table_.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const uint64_t held = table_[slot];
            if (held == 0) {
                const uint64_t index = objects_.size();
                objects_.push_back(Object{start, bytes.size(), hash, 0});
                table_[slot] = index + 1;
                ++shared_;
                return index;
            }
            const Object& o = objects_[held - 1];
            if (o.hash == hash && std::string_view(scalars_.data() + o.start, o.size) == bytes) {
                scalars_.resize(start);
                return held - 1;
            }
        }
    }

    void grow() {
        std::vector<uint64_t> bigger(std::max<size_t>(64, table_.size() * 2), 0);
        const size_t mask = bigger.size() - 1;
        for (uint64_t held : table_) {
            if (held == 0) continue;
            size_t slot = objects_[held - 1].hash & mask;
            while (bigger[slot] != 0) slot = (slot + 1) & mask;
            bigger[slot] = held;
        }
        table_ = std::move(bigger);
    }

    // Bytes needed for v as a number (integers and UIDs): 1, 2, 4 or 8.
    static size_t width(uint64_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8; }
    // Bytes needed for v as a reference or an offset: any count from 1 to 8.
    static size_t fewestBytes(uint64_t v) {
        size_t n = 1;
        while (n < 8 && (v >> (8 * n)) != 0) ++n;
        return n;
    }
    static void bigEndian(std::string& out, uint64_t v, size_t w) {
        for (size_t i = w; i-- > 0;) out += char((v >> (8 * i)) & 0xFF);
    }
    // Non-negative integers in the fewest of 1, 2, 4 or 8 bytes; negative ones in 8.
    static void integer(std::string& out, int64_t v) {
        size_t w = v < 0 ? 8 : width(uint64_t(v));
        out += char(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3));
        bigEndian(out, uint64_t(v), w);
    }
    // A marker with its count: in the low four bits below 15, else in an integer that follows.
    static void counted(std::string& out, uint8_t marker, uint64_t n) {
        if (n < 15) {
            out += char(marker | n);
        } else {
            out += char(marker | 0x0F);
            integer(out, int64_t(n));
        }
    }
    // Text as the writers store it: ASCII as bytes, other text as UTF-16 big-endian units.
    static void string(std::string& out, const std::string& raw) {
        std::string repaired;
        std::string_view text = raw;
        if (!isWrittenText(raw)) text = repaired = writtenText(raw);
        bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            counted(out, 0x50, text.size());
            out += text;
            return;
        }
        std::vector<uint16_t> units;
        units.reserve(text.size());
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += n;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units.push_back(uint16_t(0xD800 | (cp >> 10)));
                units.push_back(uint16_t(0xDC00 | (cp & 0x3FF)));
            } else {
                units.push_back(uint16_t(cp));
            }
        }
        counted(out, 0x60, units.size());
        for (uint16_t u : units) bigEndian(out, u, 2);
    }

    std::vector<Object> objects_;
    std::string scalars_;                  // encoded scalars, one after another
    std::vector<uint64_t> refs_;           // container references, one container after another
    std::vector<uint64_t> table_;          // object index + 1 of shared scalars; 0 empty
    size_t shared_ = 0;
};

// A libplist node for a scalar, read from the binary writer's file of it.
plist_t nodeFromBinary(const PlistValue& scalar, std::string& why) {
    BinaryWriter writer;
    uint64_t top = 0;
    if (!writer.add(scalar, 1, top, why)) return nullptr;
    const std::vector<uint8_t> bytes = writer.finish();
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &node);
    if (!node) why = fmt::format("libplist did not take a {}", scalar.typeName());
    return node;
}

plist_t toNode(const PlistValue& v, int depth, std::string& why) {
    if (depth > kMaxDepth) {
        why = "value nesting is too deep to write";
        return nullptr;
    }
    using T = PlistValue::Type;
    switch (v.type()) {
    case T::Null: why = "a null value cannot be written to a plist"; return nullptr;
    case T::String: return plist_new_string(cleanUtf8(v.stringValue()).c_str());
    case T::Integer:
        // libplist writes the integers it makes as signed; one above INT64_MAX comes from its
        // binary form, which keeps it unsigned.
        return v.isLargeUnsigned() ? nodeFromBinary(v, why) : plist_new_uint(static_cast<uint64_t>(v.integerValue()));
    case T::Real: return plist_new_real(v.realValue());
    case T::Bool: return plist_new_bool(v.asBool() ? 1 : 0);
    case T::Data: return plist_new_data(v.dataBytes().data(), v.dataBytes().size());
    case T::Uid: return uidFits(v, why) ? plist_new_uid(v.uidValue()) : nullptr;
    // libplist makes dates from 32-bit seconds (1932-2069) but keeps and writes any it reads.
    case T::Date: return nodeFromBinary(PlistValue::date(xmlDate(v.dateValue())), why);
    case T::Array: {
        plist_t a = plist_new_array();
        for (const auto& item : v.items()) {
            plist_t c = toNode(item, depth + 1, why);
            if (!c) {
                plist_free(a);
                return nullptr;
            }
            plist_array_append_item(a, c);
        }
        return a;
    }
    case T::Dict: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : v.entries()) {
            plist_t c = toNode(item, depth + 1, why);
            if (!c) {
                plist_free(d);
                return nullptr;
            }
            plist_dict_set_item(d, cleanUtf8(key).c_str(), c);
        }
        return d;
    }
    }
    return nullptr;
}

std::vector<uint8_t> serialise(const PlistValue& value, Format format) {
    std::string why;
    if (format == Format::Binary) {
        BinaryWriter writer;
        uint64_t top = 0;
        if (!writer.add(value, 1, top, why)) {
            zlog::error("property list: cannot write: {}", why);
            return {};
        }
        return writer.finish();
    }
    PlistHolder h;
    h.p = toNode(value, 1, why);
    if (!h.p) {
        zlog::error("property list: cannot write: {}", why);
        return {};
    }
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_xml(h.p, &out, &len);
    if (!out) {
        zlog::error("property list: the writer produced nothing");
        return {};
    }
    std::vector<uint8_t> bytes(out, out + len);
    plist_to_xml_free(out);
    return bytes;
}

}  // namespace

std::string writtenText(std::string_view text) {
    std::string clean = cleanUtf8(std::string(text));
    clean.resize(std::min(clean.size(), clean.find('\0')));
    return clean;
}

std::optional<PlistValue> parse(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size == 0) {
        fail(error, "empty input");
        return std::nullopt;
    }
    if (size > kMaxInputBytes) {
        fail(error, fmt::format("input of {} bytes is too large", size));
        return std::nullopt;
    }
    const char* text = reinterpret_cast<const char*>(data);
    std::string why;
    PlistHolder h;
    bool binary = size >= 8 && std::memcmp(data, "bplist00", 8) == 0;
    if (binary) {
        BinaryReader reader(data, size);
        if (!reader.check(why)) {
            fail(error, why);
            return std::nullopt;
        }
        return reader.read();
    } else {
        if (size >= 6 && std::memcmp(data, "bplist", 6) == 0) {
            fail(error, "unsupported binary plist version");
            return std::nullopt;
        }
        // Sheet tools often start their XML with a UTF-8 byte-order mark; the XML reader does not
        // skip it, so the text handed to it starts after the mark.
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            data += 3;
            size -= 3;
            text += 3;
        }
        if (!std::memchr(data, '<', size)) {
            fail(error, "not a property list (no XML and no binary header)");
            return std::nullopt;
        }
        if (size > kMaxXmlBytes) {
            fail(error, fmt::format("XML plist of {} bytes is larger than the {} MB an XML plist may have", size,
                                    kMaxXmlBytes >> 20));
            return std::nullopt;
        }
        if (!xmlShapeOk(text, size, why)) {
            fail(error, why);
            return std::nullopt;
        }
        plist_from_xml(text, static_cast<uint32_t>(size), &h.p);
    }
    if (!h.p) {
        fail(error, "malformed XML plist");
        return std::nullopt;
    }
    PlistValue out;
    if (!fromNode(h.p, 1, out, why)) {
        fail(error, why);
        return std::nullopt;
    }
    return out;
}

std::optional<PlistValue> parseQuietly(const uint8_t* data, size_t size, std::string* error) {
    struct Quiet {
        bool was = tQuiet;
        Quiet() { tQuiet = true; }
        ~Quiet() { tQuiet = was; }
    } quiet;
    return parse(data, size, error);
}

std::optional<PlistValue> parse(std::string_view text, std::string* error) {
    return parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

std::optional<PlistValue> readFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        fail(error, fmt::format("cannot read {}: {}", path.string(), ec.message()));
        return std::nullopt;
    }
    if (size > kMaxInputBytes) {
        fail(error, fmt::format("{} is too large ({} bytes)", path.string(), size));
        return std::nullopt;
    }
    if (size > kMaxXmlBytes) {
        // Only a binary plist may be this large: the magic decides before the rest is read.
        char magic[8] = {};
        std::ifstream in(path, std::ios::binary);
        if (!in.read(magic, sizeof magic) || std::memcmp(magic, "bplist00", 8) != 0) {
            fail(error, fmt::format("{} has {} bytes, more than the {} MB an XML plist may have", path.string(), size,
                                    kMaxXmlBytes >> 20));
            return std::nullopt;
        }
    }
    auto bytes = Files::readBytes(path);
    if (!bytes) {
        fail(error, fmt::format("cannot read {}", path.string()));
        return std::nullopt;
    }
    std::string why;
    auto v = parse(bytes->data(), bytes->size(), &why);
    if (!v) {
        // parse() already logged the reason; name the file for the caller.
        zlog::error("property list: {} was not read", path.string());
        if (error) *error = fmt::format("{}: {}", path.string(), why);
    }
    return v;
}

std::vector<uint8_t> toXml(const PlistValue& value) { return serialise(value, Format::Xml); }
std::vector<uint8_t> toBinary(const PlistValue& value) { return serialise(value, Format::Binary); }

bool writeFile(const std::filesystem::path& path, const PlistValue& value, Format format) {
    auto bytes = serialise(value, format);
    if (bytes.empty()) return false;
    if (!Files::writeAtomically(path, bytes.data(), bytes.size())) {
        zlog::error("property list: cannot write {}", path.string());
        return false;
    }
    return true;
}

}  // namespace Plist
