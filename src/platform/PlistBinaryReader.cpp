// The binary ("bplist00") property-list reader.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/PlistInternal.h"

namespace Plist::detail {
namespace {

// bounds, every reachable object well formed and inside the object area, no reference cycles,
// nesting no deeper than kMaxDepth and a bounded size once shared objects are expanded (every
// reference to a shared object becomes its own copy). Only then does read() build the values,
// recursing once per nesting level. Scalars are taken as stored: integers of 1, 2 and 4 bytes are
// unsigned, of 8 bytes signed, of 16 bytes a 128-bit value that must fit 64 bits (unsigned when
// the high half is zero, negative when it is the sign extension of a negative low half; any
// other is refused, never cut down); reals and dates are big-endian floats.
//
// The walk keeps a few bytes of state for every object the trailer names. That state is charged
// to the same budget as the values before it is allocated, and a count of objects the object
// area cannot hold (each takes at least its marker byte) is refused first: a small offset table
// naming one object millions of times costs nothing.
class BinaryReader {
public:
    BinaryReader(const uint8_t* d, size_t n, uint64_t budget) : d_(d), n_(n), limit_(budget) {}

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
        if (numObjects_ > tableOff_ - 8) return bad(why, "binary plist names more objects than its object area holds");
        if (numObjects_ > limit_ / kBookkeepingPerObject)
            return bad(why, "binary plist has too many objects to read");
        budget_ = limit_ - numObjects_ * kBookkeepingPerObject;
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

    // What the walk keeps for every object: its state, depth and expanded cost.
    static constexpr uint64_t kBookkeepingPerObject = sizeof(uint8_t) + sizeof(uint32_t) + sizeof(uint64_t);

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
        if (o.type == 0x1 && bytes == 16) {
            const uint64_t high = be(d_ + pos, 8);
            const bool negative = (d_[pos + 8] & 0x80) != 0;
            if (high != 0 && !(negative && high == ~uint64_t(0)))
                return bad(why, "binary plist integer does not fit 64 bits");
        }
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
            if (o.bytes == 16 && be(p, 8) == 0) return PlistValue(static_cast<unsigned long long>(low));  // else negative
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
            out.reserve(size_t(o.len));  // charged before: every item costs more than its slot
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
            appendUtf8(out, cp);
        }
        return out;
    }

    uint64_t ref(const Frame& f, uint64_t i) const { return be(d_ + f.obj.content + i * refSize_, refSize_); }

    // A key with a NUL character could not be written back as it was read (written text ends at
    // its first NUL), so two keys could become one: such files are refused.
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
                    if (g.cost > budget_) return bad(why, "binary plist expands to too much data");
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
                if (g.cost > budget_) return bad(why, "binary plist expands to too much data");
            }
        }
        if (depth_[root_] > uint32_t(kMaxDepth)) return bad(why, "binary plist nesting is too deep");
        if (cost_[root_] > budget_) return bad(why, "binary plist expands to too much data");
        return true;
    }

    const uint8_t* d_;
    size_t n_;
    uint64_t limit_;  // the budget of the whole read, bookkeeping included
    uint8_t offSize_ = 0, refSize_ = 0;
    uint64_t numObjects_ = 0, root_ = 0, tableOff_ = 0;
    uint64_t budget_ = 0;  // what the values may take once the bookkeeping is paid for
    std::vector<uint8_t> state_;  // 0 unseen, 1 on the walk's path, 2 done
    std::vector<uint32_t> depth_;
    std::vector<uint64_t> cost_;
};

}  // namespace

bool readBinary(const uint8_t* data, size_t size, PlistValue& out, std::string& why, uint64_t budget) {
    BinaryReader reader(data, size, budget);
    if (!reader.check(why)) return false;
    out = reader.read();
    return true;
}

bool checkBinary(const uint8_t* data, size_t size, std::string& why, uint64_t budget) {
    return BinaryReader(data, size, budget).check(why);
}

}  // namespace Plist::detail
