// The binary ("bplist00") property-list writer.
#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/PlistInternal.h"

namespace Plist::detail {
namespace {

// The writer shares equal scalars through an open-addressing table that grows with them, so
// writing stays linear in the object count (a table of fixed size makes it quadratic once it
// fills: a keyed archive of 160 000 names took seconds); scalars are encoded straight into one
// buffer and container references into one list, so an object costs no allocation of its own.
//
// The file: the magic, the objects, a table of their offsets, and a 32-byte trailer naming the
// width of an offset and of an object reference, the object count, the top object and where the
// table starts. Containers name their items by object index, in the fewest bytes that hold the
// largest index; the table's offsets likewise take the fewest bytes that hold the last one.
class BinaryWriter {
public:
    bool add(const PlistValue& v, int depth, uint64_t& index, std::string& why) {
        // As the readers count it: containers nest, a scalar inside the deepest one is no level.
        if (depth > kMaxDepth && (v.isArray() || v.isDict())) {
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
        std::vector<uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        // Written straight into the file's buffer: a save of many objects holds no second copy.
        Bytes sink{out};
        out.reserve(8 + scalars_.size() + refs_.size() * refSize + count * 6 + 64);
        std::vector<uint64_t> offsets;
        offsets.reserve(count);
        for (const Object& o : objects_) {
            offsets.push_back(out.size());
            if (!o.marker) {
                out.insert(out.end(), scalars_.begin() + o.start, scalars_.begin() + o.start + o.size);
                continue;
            }
            counted(sink, o.marker, o.marker == 0xD0 ? o.size / 2 : o.size);
            for (uint64_t i = o.start; i < o.start + o.size; ++i) bigEndian(sink, refs_[i], refSize);
        }
        const uint64_t tableOffset = out.size();
        const size_t offsetSize = fewestBytes(offsets.empty() ? 0 : offsets.back());
        for (uint64_t off : offsets) bigEndian(sink, off, offsetSize);
        out.insert(out.end(), 5, 0);  // unused
        out.push_back(0);             // sort version
        out.push_back(uint8_t(offsetSize));
        out.push_back(uint8_t(refSize));
        bigEndian(sink, count, 8);
        bigEndian(sink, 0, 8);  // the top object is the first
        bigEndian(sink, tableOffset, 8);
        return out;
    }

    // Building a file object by object: a container is placed first (the first object placed is
    // the file's top object) and given its references once its items are written; a dictionary's
    // references are its keys' and then its values'.
    uint64_t placeContainer(bool dictionary) {
        objects_.push_back(Object{0, 0, 0, uint8_t(dictionary ? 0xD0 : 0xA0)});
        return objects_.size() - 1;
    }
    void fill(uint64_t index, const std::vector<uint64_t>& refs) { setRefs(index, refs); }
    uint64_t key(const std::string& text) {
        const size_t start = scalars_.size();
        string(scalars_, text);
        return shareScalar(start);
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
        const std::vector<WrittenEntry> entries = writtenEntries(v);
        const size_t n = entries.size();
        std::vector<uint64_t> refs(2 * n);
        for (size_t s = 0; s < n; ++s) {
            const size_t start = scalars_.size();
            string(scalars_, entries[s].key);
            refs[s] = shareScalar(start);
        }
        for (size_t s = 0; s < n; ++s) {
            uint64_t r = 0;
            if (!add(*entries[s].value, depth + 1, r, why)) return false;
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
    // Appends bytes to the scalars' string or to the file's buffer.
    struct Bytes {
        std::vector<uint8_t>& v;
        Bytes& operator+=(char c) {
            v.push_back(uint8_t(c));
            return *this;
        }
    };
    template <class Out>
    static void bigEndian(Out& out, uint64_t v, size_t w) {
        for (size_t i = w; i-- > 0;) out += char((v >> (8 * i)) & 0xFF);
    }
    // Non-negative integers in the fewest of 1, 2, 4 or 8 bytes; negative ones in 8.
    template <class Out>
    static void integer(Out& out, int64_t v) {
        size_t w = v < 0 ? 8 : width(uint64_t(v));
        out += char(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3));
        bigEndian(out, uint64_t(v), w);
    }
    // A marker with its count: in the low four bits below 15, else in an integer that follows.
    template <class Out>
    static void counted(Out& out, uint8_t marker, uint64_t n) {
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

}  // namespace

struct BinaryBuilder::Impl : BinaryWriter {};

BinaryBuilder::BinaryBuilder() : impl_(std::make_unique<Impl>()) {}
BinaryBuilder::~BinaryBuilder() = default;
bool BinaryBuilder::add(const PlistValue& v, int depth, uint64_t& index, std::string& why) {
    return impl_->add(v, depth, index, why);
}
uint64_t BinaryBuilder::key(const std::string& text) { return impl_->key(text); }
uint64_t BinaryBuilder::placeContainer(bool dictionary) { return impl_->placeContainer(dictionary); }
void BinaryBuilder::fill(uint64_t index, const std::vector<uint64_t>& refs) { impl_->fill(index, refs); }
std::vector<uint8_t> BinaryBuilder::finish() const { return impl_->finish(); }

bool writeBinary(const PlistValue& value, std::vector<uint8_t>& out, std::string& why) {
    BinaryWriter writer;
    uint64_t top = 0;
    if (!writer.add(value, 1, top, why)) return false;
    out = writer.finish();
    return true;
}

}  // namespace Plist::detail
