// Each bound of the property-list readers and writers on its own: every charge to the budget
// (per value, per key, per byte of text and data, per reference to a shared object, the binary
// reader's bookkeeping) and every nesting check. The files are small and the budgets small: a
// test finds the least budget a file reads with and compares it with what the file's values
// cost, so a charge left out shows as a wrong figure at once, not as a read that runs out of
// memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/PlistInternal.h"
#include "platform/PropertyList.h"
#include "support/QuietLog.h"

using Plist::detail::kNodeCost;

// Readable failures: values print as XML (this file's own, hence static).
static void PrintTo(const PlistValue& v, std::ostream* os) {
    const auto xml = Plist::toXml(v);
    *os << (xml.empty() ? std::string("<") + v.typeName() + ">" : std::string(xml.begin(), xml.end()));
}

namespace {

using testsupport::QuietLog;

std::string repeated(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

constexpr uint64_t kNever = ~uint64_t(0);

// The least budget with which `reads` takes its file (taking it is monotone in the budget);
// kNever when not even a terabyte is enough.
uint64_t leastBudget(const std::function<bool(uint64_t)>& reads) {
    uint64_t high = 64;
    while (!reads(high)) {
        if (high >= (uint64_t(1) << 40)) return kNever;
        high *= 2;
    }
    uint64_t low = 0;
    while (low < high) {
        const uint64_t mid = low + (high - low) / 2;
        if (reads(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return high;
}

// ----- XML -----------------------------------------------------------------------------------

std::string plist(std::string_view inside) { return "<plist>" + std::string(inside) + "</plist>"; }

bool xmlReads(const std::string& text, uint64_t budget, PlistValue* out = nullptr, std::string* why = nullptr) {
    PlistValue value;
    std::string reason;
    const bool ok = Plist::detail::readXml(text.data(), text.size(), value, reason, budget);
    if (out) *out = std::move(value);
    if (why) *why = reason;
    return ok;
}

// What the XML text costs: the least budget it reads with. One byte less is refused for the
// budget (not for anything else).
uint64_t xmlCost(const std::string& text) {
    const uint64_t least = leastBudget([&](uint64_t b) { return xmlReads(text, b); });
    if (least != kNever && least > 0) {
        std::string why;
        EXPECT_FALSE(xmlReads(text, least - 1, nullptr, &why));
        EXPECT_NE(why.find("too many values"), std::string::npos) << why;
    }
    return least;
}

// ----- Binary --------------------------------------------------------------------------------

// A binary plist made object by object: 2-byte references, 4-byte offsets. Objects are named by
// the index add() gives; the file may leave some of them unreachable.
class Bplist {
public:
    size_t add(std::vector<uint8_t> object) {
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }
    size_t boolean(bool b) { return add({uint8_t(b ? 0x09 : 0x08)}); }
    size_t integer(uint8_t v) { return add({0x10, v}); }
    size_t real() { return add({0x23, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}); }
    size_t date() { return add({0x33, 0, 0, 0, 0, 0, 0, 0, 0}); }
    size_t uid(uint8_t v) { return add({0x80, v}); }
    size_t ascii(std::string_view s) {
        auto o = counted(0x50, s.size());
        o.insert(o.end(), s.begin(), s.end());
        return add(std::move(o));
    }
    // `units` UTF-16 units, each U+00E9 (two bytes of UTF-8) or, when `wide`, U+4E2D (three).
    size_t utf16(size_t units, bool wide = false) {
        auto o = counted(0x60, units);
        for (size_t i = 0; i < units; ++i) {
            o.push_back(wide ? 0x4E : 0x00);
            o.push_back(wide ? 0x2D : 0xE9);
        }
        return add(std::move(o));
    }
    size_t data(size_t n) {
        auto o = counted(0x40, n);
        o.resize(o.size() + n, 0xAB);
        return add(std::move(o));
    }
    size_t array(const std::vector<size_t>& refs) {
        auto o = counted(0xA0, refs.size());
        for (size_t r : refs) ref(o, r);
        return add(std::move(o));
    }
    size_t dict(const std::vector<std::pair<size_t, size_t>>& entries) {
        auto o = counted(0xD0, entries.size());
        for (const auto& e : entries) ref(o, e.first);
        for (const auto& e : entries) ref(o, e.second);
        return add(std::move(o));
    }
    size_t count() const { return objects_.size(); }

    std::vector<uint8_t> file(size_t root) const {
        std::vector<uint8_t> b = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<uint64_t> offsets;
        for (const auto& o : objects_) {
            offsets.push_back(b.size());
            b.insert(b.end(), o.begin(), o.end());
        }
        const uint64_t table = b.size();
        for (uint64_t off : offsets) bigEndian(b, off, 4);
        b.insert(b.end(), 6, 0);
        b.push_back(4);  // offset size
        b.push_back(2);  // reference size
        bigEndian(b, objects_.size(), 8);
        bigEndian(b, root, 8);
        bigEndian(b, table, 8);
        return b;
    }

private:
    static void bigEndian(std::vector<uint8_t>& b, uint64_t v, size_t w) {
        for (size_t i = w; i-- > 0;) b.push_back(uint8_t(v >> (8 * i)));
    }
    static void ref(std::vector<uint8_t>& b, size_t r) { bigEndian(b, r, 2); }
    static std::vector<uint8_t> counted(uint8_t marker, uint64_t n) {
        if (n < 15) return {uint8_t(marker | n)};
        std::vector<uint8_t> o = {uint8_t(marker | 0x0F), 0x12};
        bigEndian(o, n, 4);
        return o;
    }

    std::vector<std::vector<uint8_t>> objects_;
};

bool binaryChecks(const std::vector<uint8_t>& file, uint64_t budget, std::string* why = nullptr) {
    std::string reason;
    const bool ok = Plist::detail::checkBinary(file.data(), file.size(), reason, budget);
    if (why) *why = reason;
    return ok;
}

// What the binary file costs, bookkeeping included: the least budget checkBinary takes it with.
// readBinary agrees at that budget and one byte under it. (Only for files whose values are small:
// the budget found is what readBinary then builds.)
uint64_t binaryCost(const std::vector<uint8_t>& file) {
    const uint64_t least = leastBudget([&](uint64_t b) { return binaryChecks(file, b); });
    if (least != kNever) {
        PlistValue v;
        std::string why;
        EXPECT_TRUE(Plist::detail::readBinary(file.data(), file.size(), v, why, least)) << why;
        if (least > 0) {
            EXPECT_FALSE(Plist::detail::readBinary(file.data(), file.size(), v, why, least - 1));
        }
    }
    return least;
}

// What the binary reader keeps for every object the trailer names, found as the difference the
// first unreachable object makes to the least budget of a file of one `true`.
uint64_t bookkeepingPerObject() {
    Bplist one;
    const size_t root = one.boolean(true);
    Bplist two = one;
    two.boolean(false);
    return binaryCost(two.file(root)) - binaryCost(one.file(root));
}

// What the values of a binary file cost: the least budget less the bookkeeping of its objects.
uint64_t binaryValueCost(const Bplist& b, size_t root) {
    const uint64_t cost = binaryCost(b.file(root));
    if (cost == kNever) return kNever;
    return cost - b.count() * bookkeepingPerObject();
}

// A chain of `levels` nested arrays (or dictionaries under the key `key`) around `inner`, or an
// empty container innermost when `inner` is kNone. Returns the outermost.
constexpr size_t kNone = ~size_t(0);
size_t chain(Bplist& b, size_t levels, bool dicts, size_t key, size_t inner = kNone) {
    size_t at = inner;
    for (size_t i = 0; i < levels; ++i) {
        if (at == kNone) {
            at = dicts ? b.dict({}) : b.array({});
        } else {
            at = dicts ? b.dict({{key, at}}) : b.array({at});
        }
    }
    return at;
}

// ----- Values --------------------------------------------------------------------------------

// `depth` nested arrays (or dictionaries under "k"), `inner` in the innermost when it is not null.
PlistValue nestedValue(int depth, bool dicts, const PlistValue& inner = PlistValue()) {
    PlistValue v = dicts ? PlistValue::dict() : PlistValue::array();
    if (!inner.isNull()) {
        if (dicts) {
            v.set("k", inner);
        } else {
            v.push(inner);
        }
    }
    for (int i = 1; i < depth; ++i) {
        PlistValue outer = dicts ? PlistValue::dict() : PlistValue::array();
        if (dicts) {
            outer.set("k", std::move(v));
        } else {
            outer.push(std::move(v));
        }
        v = std::move(outer);
    }
    return v;
}

}  // namespace

// ===== The XML reader ========================================================================

// Every value is charged kNodeCost before it is made: scalars, empty containers and open ones.
TEST(PlistBudgetXml, EveryValueCostsItsNodeCost) {
    QuietLog quiet;
    EXPECT_EQ(xmlCost(plist("<true/>")), kNodeCost);
    EXPECT_EQ(xmlCost(plist("<array/>")), kNodeCost);
    const size_t n = 100;
    EXPECT_EQ(xmlCost(plist("<array>" + repeated("<true/><false/><array/><dict/><string/>", n) + "</array>")),
              kNodeCost * (1 + 5 * n));
    EXPECT_EQ(xmlCost(plist(repeated("<array>", 10) + "<true/>" + repeated("</array>", 10))), kNodeCost * 11);
    // Refused part way, before the reader made more values than the budget pays for.
    std::string why;
    EXPECT_FALSE(xmlReads(plist("<array>" + repeated("<true/>", 100000) + "</array>"), kNodeCost * 10, nullptr, &why));
    EXPECT_NE(why.find("too many values"), std::string::npos) << why;
    EXPECT_LE(Plist::detail::xmlValuesOfLastRead(), 11u);
}

// A key is charged like a value, whether or not it holds text.
TEST(PlistBudgetXml, EveryKeyCostsItsNodeCost) {
    QuietLog quiet;
    const size_t n = 100;
    EXPECT_EQ(xmlCost(plist("<dict>" + repeated("<key/><true/>", n) + "</dict>")), kNodeCost * (1 + 2 * n));
    EXPECT_EQ(xmlCost(plist("<dict><key></key><true/></dict>")), kNodeCost * 3);
}

// The text of a string or key costs its bytes as read: each byte of plain text, each character
// an entity or character reference stands for (all four bytes of U+10348), CDATA's content, and
// nothing for a comment inside.
TEST(PlistBudgetXml, TextCostsItsBytes) {
    QuietLog quiet;
    const size_t n = 1000;
    const std::string text = repeated("abcdefghij", n / 10);
    PlistValue v;
    EXPECT_EQ(xmlCost(plist("<string>" + text + "</string>")), kNodeCost + n);
    ASSERT_TRUE(xmlReads(plist("<string>" + text + "</string>"), kNodeCost + n, &v));
    EXPECT_EQ(v.stringValue(), text);

    // A key's text, in a dictionary of one entry.
    EXPECT_EQ(xmlCost(plist("<dict><key>" + text + "</key><true/></dict>")), 3 * kNodeCost + n);
    ASSERT_TRUE(xmlReads(plist("<dict><key>" + text + "</key><true/></dict>"), 3 * kNodeCost + n, &v));
    EXPECT_EQ(v.keys(), std::vector<std::string>{text});

    // Text in runs between comments; multi-byte UTF-8.
    EXPECT_EQ(xmlCost(plist("<string>" + repeated("abc<!-- a comment -->", n) + "</string>")), kNodeCost + 3 * n);
    EXPECT_EQ(xmlCost(plist("<string>" + repeated("\xC3\xA9", n) + "</string>")), kNodeCost + 2 * n);
    // CDATA, entities and character references.
    EXPECT_EQ(xmlCost(plist("<string><![CDATA[" + text + "]]></string>")), kNodeCost + n);
    EXPECT_EQ(xmlCost(plist("<string>" + repeated("&amp;", n) + "</string>")), kNodeCost + n);
    EXPECT_EQ(xmlCost(plist("<string>" + repeated("&#x10348;", n) + "</string>")), kNodeCost + 4 * n);
    ASSERT_TRUE(xmlReads(plist("<string>" + repeated("&#x10348;", n) + "</string>"), kNodeCost + 4 * n, &v));
    EXPECT_EQ(v.stringValue(), repeated("\xF0\x90\x8D\x88", n));
    // The same in a key.
    EXPECT_EQ(xmlCost(plist("<dict><key>" + repeated("&lt;", n) + "<![CDATA[" + text + "]]></key><true/></dict>")),
              3 * kNodeCost + 2 * n);
    // The text of the other scalars is text too.
    EXPECT_EQ(xmlCost(plist("<integer>" + repeated(" ", n) + "5</integer>")), kNodeCost + n + 1);
    EXPECT_EQ(xmlCost(plist("<true>" + repeated(" ", n) + "</true>")), kNodeCost + n);

    // A long text with a small budget is refused.
    std::string why;
    EXPECT_FALSE(xmlReads(plist("<string>" + repeated("x", 1 << 20) + "</string>"), 4096, nullptr, &why));
    EXPECT_NE(why.find("too many values"), std::string::npos) << why;
}

// Data costs its base64 text (text like any other) and, before it is decoded, the bytes it
// decodes to (estimated at most three bytes over).
TEST(PlistBudgetXml, DataCostsItsTextAndItsDecodedBytes) {
    QuietLog quiet;
    const size_t decoded = 3000;
    const std::string base64 = repeated("q6ur", decoded / 3);  // 0xAB 0xAB 0xAB, without padding
    const uint64_t text = base64.size();
    const uint64_t cost = xmlCost(plist("<data>" + base64 + "</data>"));
    EXPECT_GE(cost, kNodeCost + text + decoded);
    EXPECT_LE(cost, kNodeCost + text + decoded + 3);
    PlistValue v;
    ASSERT_TRUE(xmlReads(plist("<data>" + base64 + "</data>"), cost, &v));
    EXPECT_EQ(v.dataBytes(), std::string(decoded, '\xAB'));
    // The decoded bytes are charged with the data's own text: a budget that pays for the text
    // twice over but not for the bytes as well refuses it.
    std::string why;
    EXPECT_FALSE(xmlReads(plist("<data>" + base64 + "</data>"), kNodeCost + text + decoded - 1, nullptr, &why));
    EXPECT_NE(why.find("too many values"), std::string::npos) << why;
}

// Nesting: kMaxDepth containers read, one more is refused, an empty one included (written
// <array/> or <array></array>); a scalar in the deepest container is no level.
TEST(PlistBudgetXml, NestingStopsAtTheLimit) {
    QuietLog quiet;
    const size_t max = size_t(Plist::kMaxDepth);
    const uint64_t budget = Plist::detail::kMaxExpandedBytes;
    for (const bool dicts : {false, true}) {
        SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
        const std::string open = dicts ? "<dict><key>k</key>" : "<array>";
        const std::string close = dicts ? "</dict>" : "</array>";
        // `outer` containers around `inner`.
        auto nested = [&](size_t outer, const std::string& inner) {
            return plist(repeated(open, outer) + inner + repeated(close, outer));
        };
        const std::string innermost[] = {
            dicts ? "<dict/>" : "<array/>",
            dicts ? "<dict></dict>" : "<array></array>",
        };
        for (const std::string& inner : innermost) {
            SCOPED_TRACE(inner);
            std::string why;
            PlistValue v;
            ASSERT_TRUE(xmlReads(nested(max - 1, inner), budget, &v, &why)) << why;
            EXPECT_EQ(v, nestedValue(int(max), dicts));
            EXPECT_FALSE(xmlReads(nested(max, inner), budget, nullptr, &why));
            EXPECT_NE(why.find("nesting is too deep"), std::string::npos) << why;
        }
        const std::string withScalar = dicts ? "<dict><key>k</key><true/></dict>" : "<array><true/></array>";
        std::string why;
        PlistValue v;
        ASSERT_TRUE(xmlReads(nested(max - 1, withScalar), budget, &v, &why)) << why;
        EXPECT_EQ(v, nestedValue(int(max), dicts, PlistValue(true)));
        EXPECT_FALSE(xmlReads(nested(max, withScalar), budget, nullptr, &why));
        EXPECT_NE(why.find("nesting is too deep"), std::string::npos) << why;
        // The nesting is refused as the reader reaches it, not after it read the rest.
        EXPECT_FALSE(xmlReads(plist(repeated(open, 100000)), budget, nullptr, &why));
        EXPECT_NE(why.find("nesting is too deep"), std::string::npos) << why;
        EXPECT_LE(Plist::detail::xmlValuesOfLastRead(), (dicts ? 2 : 1) * (max + 1));
    }
}

// ===== The binary reader =====================================================================

// The reader keeps a few bytes for every object the trailer names, reachable or not, and charges
// them to the budget before it keeps them: a budget under them refuses the file at once.
TEST(PlistBudgetBinary, EveryObjectNamedCostsItsBookkeeping) {
    QuietLog quiet;
    const uint64_t perObject = bookkeepingPerObject();
    // A state byte, a 32-bit depth and a 64-bit cost.
    EXPECT_GE(perObject, sizeof(uint8_t) + sizeof(uint32_t) + sizeof(uint64_t));
    Bplist b;
    const size_t root = b.boolean(true);
    EXPECT_EQ(binaryCost(b.file(root)), kNodeCost + perObject);
    const size_t n = 1000;
    for (size_t i = 0; i < n; ++i) b.boolean(false);  // not reachable from the root
    const auto file = b.file(root);
    EXPECT_EQ(binaryCost(file), kNodeCost + (n + 1) * perObject);
    // A budget under the bookkeeping alone: refused for the object count, before the walk.
    std::string why;
    EXPECT_FALSE(binaryChecks(file, (n + 1) * perObject - 1, &why));
    EXPECT_NE(why.find("too many objects"), std::string::npos) << why;
    EXPECT_FALSE(binaryChecks(file, 2 * kNodeCost, &why));
    EXPECT_NE(why.find("too many objects"), std::string::npos) << why;
    // Over the bookkeeping but short of the root's value as well.
    EXPECT_FALSE(binaryChecks(file, kNodeCost - 1 + (n + 1) * perObject, &why));
    EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
}

// Every value is charged kNodeCost: each scalar type, empty and full containers.
TEST(PlistBudgetBinary, EveryValueCostsItsNodeCost) {
    QuietLog quiet;
    {
        Bplist b;
        const std::vector<size_t> scalars = {b.boolean(true), b.boolean(false), b.integer(7), b.real(), b.date(),
                                             b.uid(3)};
        const size_t root = b.array(scalars);
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost * (1 + scalars.size()));
    }
    {
        Bplist b;
        const size_t key = b.ascii("");
        std::vector<size_t> containers;
        for (int i = 0; i < 10; ++i) containers.push_back(i % 2 ? b.array({}) : b.dict({}));
        const size_t full = b.dict({{key, b.array({})}});
        containers.push_back(full);
        const size_t root = b.array(containers);
        // The root, ten empty containers, and the full one with its key and its empty array.
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost * (1 + 10 + 3));
    }
    {
        // A leaf at the root is charged too.
        Bplist b;
        const size_t root = b.integer(1);
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost);
    }
}

// Text and data cost their bytes: ASCII strings and data a byte each, UTF-16 strings three bytes
// a unit (the most a unit takes as UTF-8), as values, as keys and at the root.
TEST(PlistBudgetBinary, TextAndDataCostTheirBytes) {
    QuietLog quiet;
    const size_t n = 1000;
    struct Case {
        const char* name;
        std::function<size_t(Bplist&, size_t)> make;  // an object of the given length
        uint64_t bytesEach;
    } cases[] = {
        {"ASCII", [](Bplist& b, size_t len) { return b.ascii(std::string(len, 'a')); }, 1},
        {"UTF-16", [](Bplist& b, size_t len) { return b.utf16(len); }, 3},
        {"UTF-16 of three-byte characters", [](Bplist& b, size_t len) { return b.utf16(len, true); }, 3},
        {"data", [](Bplist& b, size_t len) { return b.data(len); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const size_t len : {size_t(0), size_t(1), size_t(14), size_t(15), n}) {
            SCOPED_TRACE(len);
            {
                Bplist b;
                const size_t root = c.make(b, len);
                EXPECT_EQ(binaryValueCost(b, root), kNodeCost + c.bytesEach * len);
            }
            {
                Bplist b;
                const size_t root = b.array({b.boolean(true), c.make(b, len)});
                EXPECT_EQ(binaryValueCost(b, root), 3 * kNodeCost + c.bytesEach * len);
            }
            if (std::string(c.name) != "data") {
                Bplist b;
                const size_t key = c.make(b, len);
                const size_t root = b.dict({{key, b.boolean(true)}});
                EXPECT_EQ(binaryValueCost(b, root), 3 * kNodeCost + c.bytesEach * len);
            }
        }
    }
    // A long text with a small budget is refused.
    Bplist b;
    const size_t root = b.array({b.utf16(100000)});
    std::string why;
    EXPECT_FALSE(binaryChecks(b.file(root), 100000 * 2 + 4096, &why));
    EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
}

// Every reference to a shared object is charged as the copy it becomes: leaves, keys shared by
// dictionaries, and containers with all they hold.
TEST(PlistBudgetBinary, EveryReferenceToASharedObjectIsCharged) {
    QuietLog quiet;
    const size_t k = 50, len = 100;
    {
        Bplist b;
        const size_t text = b.ascii(std::string(len, 's'));
        const size_t root = b.array(std::vector<size_t>(k, text));
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost + k * (kNodeCost + len));
    }
    {
        Bplist b;
        const size_t key = b.utf16(len);
        const size_t yes = b.boolean(true);
        std::vector<size_t> dicts;
        for (size_t i = 0; i < k; ++i) dicts.push_back(b.dict({{key, yes}}));
        const size_t root = b.array(dicts);
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost + k * (kNodeCost + (kNodeCost + 3 * len) + kNodeCost));
    }
    {
        // A container shared k times, with a data value and an array inside.
        Bplist b;
        const size_t shared = b.array({b.data(len), b.array({})});
        const size_t root = b.array(std::vector<size_t>(k, shared));
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost + k * (3 * kNodeCost + len));
    }
    {
        // Shared at several levels: each level's share multiplies.
        Bplist b;
        const size_t leaf = b.data(len);
        const size_t inner = b.array({leaf, leaf});
        const size_t middle = b.array({inner, inner, inner});
        const size_t root = b.dict({{b.ascii("a"), middle}, {b.ascii("b"), middle}});
        const uint64_t innerCost = kNodeCost + 2 * (kNodeCost + len);
        const uint64_t middleCost = kNodeCost + 3 * innerCost;
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost + 2 * (kNodeCost + 1) + 2 * middleCost);
    }
}

// A container's cost, all it holds included, is charged to its parent and up to the root,
// whether the container is read for the first time or again as a shared object.
TEST(PlistBudgetBinary, AContainerPassesItsCostToItsParent) {
    QuietLog quiet;
    const size_t len = 1000;
    for (const bool dicts : {false, true}) {
        SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
        for (const size_t levels : {size_t(1), size_t(2), size_t(10)}) {
            SCOPED_TRACE(levels);
            Bplist b;
            const size_t key = b.ascii("k");
            const size_t root = chain(b, levels, dicts, key, b.data(len));
            const uint64_t perLevel = kNodeCost + (dicts ? kNodeCost + 1 : 0);
            EXPECT_EQ(binaryValueCost(b, root), levels * perLevel + kNodeCost + len);
        }
    }
    {
        // The second reference to a container comes from its memoised figures.
        Bplist b;
        const size_t shared = b.array({b.array({b.data(len)})});
        const size_t root = b.array({shared, b.array({shared})});
        const uint64_t sharedCost = 3 * kNodeCost + len;
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost + sharedCost + kNodeCost + sharedCost);
    }
}

// Sharing that expands past the budget is refused by the walk, quickly, without building a value:
// a small budget refuses it part way, and sums that would pass 64 bits never wrap round to a
// small one.
TEST(PlistBudgetBinary, SharingIsRefusedBeforeItExpands) {
    QuietLog quiet;
    // levels[0] is `true`; levels[i] holds levels[i - 1] twice, so it costs kNodeCost * (2^(i+1) - 1).
    auto doubling = [](Bplist& b, size_t count) {
        size_t at = b.boolean(true);
        for (size_t i = 0; i < count; ++i) at = b.array({at, at});
        return at;
    };
    {
        Bplist b;
        const size_t root = doubling(b, 40);
        const auto file = b.file(root);
        std::string why;
        ASSERT_FALSE(binaryChecks(file, 1 << 20, &why));  // not built: it would be 2^41 values
        EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
        ASSERT_FALSE(binaryChecks(file, Plist::detail::kMaxExpandedBytes, &why));
        EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
        PlistValue v;
        EXPECT_FALSE(Plist::detail::readBinary(file.data(), file.size(), v, why, 1 << 20));
    }
    {
        // 63 doublings cost kNodeCost * (2^64 - 1), which is -kNodeCost in 64 bits: with a data
        // value of 100 bytes beside them, the root's sum would come to kNodeCost + 100 if it wrapped.
        Bplist b;
        const size_t root = b.array({doubling(b, 63), b.data(100)});
        std::string why;
        ASSERT_FALSE(binaryChecks(b.file(root), Plist::detail::kMaxExpandedBytes, &why));
        EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
    }
    {
        // Whatever budget a caller passes (below 2^63), a container's running sum is held to it
        // child by child, so three children that each fit never wrap round to a small sum. A
        // doubling of 55 levels over 64 bytes of data costs 192 * 2^55 - 64 (over a third of
        // 2^64); three of them and the root would come to 2^61 + 64 if the sum wrapped.
        const uint64_t budget = (uint64_t(1) << 63) - 1;
        auto big = [&](Bplist& b) {
            size_t at = b.data(64);
            for (size_t i = 0; i < 55; ++i) at = b.array({at, at});
            return at;
        };
        Bplist shared;  // the same child three times: the second and third are memoised
        const size_t d = big(shared);
        const size_t sharedRoot = shared.array({d, d, d});
        Bplist distinct;  // three children each read for the first time
        const size_t e = big(distinct);
        const size_t distinctRoot = distinct.array({distinct.array({e}), distinct.array({e}), distinct.array({e})});
        for (const auto& file : {shared.file(sharedRoot), distinct.file(distinctRoot)}) {
            std::string why;
            ASSERT_FALSE(binaryChecks(file, budget, &why));
            EXPECT_NE(why.find("expands to too much data"), std::string::npos) << why;
        }
        // One of them alone fits that budget.
        Bplist one;
        const size_t oneRoot = one.array({big(one)});
        std::string why;
        EXPECT_TRUE(binaryChecks(one.file(oneRoot), budget, &why)) << why;
    }
    {
        // Shared objects that fit the budget cost all their copies.
        Bplist b;
        const size_t root = doubling(b, 10);
        EXPECT_EQ(binaryValueCost(b, root), kNodeCost * ((uint64_t(1) << 11) - 1));
    }
}

// Nesting is checked as the walk goes down: a deep file is refused for its nesting when the
// walk reaches kMaxDepth + 1 levels, before any of its cost is counted.
TEST(PlistBudgetBinary, NestingIsRefusedOnTheWayDown) {
    QuietLog quiet;
    const size_t max = size_t(Plist::kMaxDepth);
    const uint64_t perObject = bookkeepingPerObject();
    for (const bool dicts : {false, true}) {
        SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
        for (const size_t levels : {max, max + 1, size_t(20000)}) {
            SCOPED_TRACE(levels);
            Bplist b;
            const size_t key = b.ascii("k");
            const size_t root = chain(b, levels, dicts, key);
            const auto file = b.file(root);
            // Enough for the bookkeeping, the keys met on the way down and a hundred values, far
            // short of the file's values.
            const uint64_t keys = dicts ? max * (kNodeCost + 1) : 0;
            const uint64_t small = b.count() * perObject + keys + 100 * kNodeCost;
            std::string why;
            EXPECT_FALSE(binaryChecks(file, small, &why));
            EXPECT_NE(why.find(levels == max ? "expands to too much data" : "nesting is too deep"), std::string::npos)
                << why;
            const bool reads = binaryChecks(file, Plist::detail::kMaxExpandedBytes, &why);
            EXPECT_EQ(reads, levels == max) << why;
            if (!reads) {
                EXPECT_NE(why.find("nesting is too deep"), std::string::npos) << why;
            }
        }
    }
}

// A subtree read first under a shallow parent and then referenced again from deep down adds
// its depth there: kMaxDepth levels that way read, one more is refused, though the walk's own
// path never goes deeper than about half of that.
TEST(PlistBudgetBinary, NestingThroughASharedSubtreeStopsAtTheLimit) {
    QuietLog quiet;
    const size_t max = size_t(Plist::kMaxDepth);
    for (const bool dicts : {false, true}) {
        SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
        for (const size_t total : {max - 1, max, max + 1, max + 2}) {
            SCOPED_TRACE(total);
            // The root holds the shared subtree of `half` levels, then a chain of total - 1 - half
            // levels whose innermost holds the subtree again.
            const size_t half = max / 2;
            Bplist b;
            const size_t k = b.ascii("k"), a = b.ascii("a"), z = b.ascii("z");
            const size_t shared = chain(b, half, dicts, k);
            const size_t deep = chain(b, total - 1 - half, dicts, k, shared);
            const size_t root = dicts ? b.dict({{a, shared}, {z, deep}}) : b.array({shared, deep});
            const auto file = b.file(root);
            std::string why;
            PlistValue v;
            const bool reads = Plist::detail::readBinary(file.data(), file.size(), v, why);
            EXPECT_EQ(reads, total <= max) << why;
            EXPECT_EQ(binaryChecks(file, Plist::detail::kMaxExpandedBytes, &why), total <= max) << why;
            if (total > max) {
                EXPECT_NE(why.find("nesting is too deep"), std::string::npos) << why;
                continue;
            }
            // What was read is as deep as it should be: its deeper branch is `total` levels.
            const PlistValue& sharedValue = dicts ? v.get("a") : v.at(0);
            const PlistValue& deepValue = dicts ? v.get("z") : v.at(1);
            EXPECT_EQ(sharedValue, nestedValue(int(half), dicts));
            EXPECT_EQ(deepValue, nestedValue(int(total - 1 - half), dicts, sharedValue));
        }
    }
}

// ===== The writers ===========================================================================

// Each writer writes kMaxDepth levels of containers, which its reader takes back, and refuses one
// more. A scalar inside the deepest container is no level, but the XML writer writes a UID as a
// dictionary, a level of its own.
TEST(PlistBudgetWriter, WritersWriteTheDeepestNestingTheirReadersTake) {
    QuietLog quiet;
    using Write = bool (*)(const PlistValue&, std::vector<uint8_t>&, std::string&);
    using Read = bool (*)(const std::vector<uint8_t>&, PlistValue&, std::string&);
    const struct {
        const char* name;
        Write write;
        Read read;
        bool uidIsALevel;
    } formats[] = {
        {"binary", Plist::detail::writeBinary,
         [](const std::vector<uint8_t>& f, PlistValue& v, std::string& why) {
             return Plist::detail::readBinary(f.data(), f.size(), v, why);
         },
         false},
        {"XML", Plist::detail::writeXml,
         [](const std::vector<uint8_t>& f, PlistValue& v, std::string& why) {
             return Plist::detail::readXml(reinterpret_cast<const char*>(f.data()), f.size(), v, why);
         },
         true},
    };
    const int max = Plist::kMaxDepth;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        for (const bool dicts : {false, true}) {
            SCOPED_TRACE(dicts ? "dictionaries" : "arrays");
            for (const PlistValue& inner : {PlistValue(), PlistValue("s"), PlistValue::uid(7)}) {
                SCOPED_TRACE(inner.typeName());
                const bool innerIsALevel = inner.isUid() && format.uidIsALevel;
                const int containers = innerIsALevel ? max - 1 : max;
                const PlistValue atLimit = nestedValue(containers, dicts, inner);
                std::vector<uint8_t> file;
                std::string why;
                ASSERT_TRUE(format.write(atLimit, file, why)) << why;
                PlistValue back;
                ASSERT_TRUE(format.read(file, back, why)) << why;
                if (!innerIsALevel) {  // XML reads a UID back as its dictionary
                    EXPECT_EQ(back, atLimit);
                }

                EXPECT_FALSE(format.write(nestedValue(containers + 1, dicts, inner), file, why));
                EXPECT_NE(why.find("too deep"), std::string::npos) << why;
            }
        }
    }
}
