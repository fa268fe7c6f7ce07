// Property-list reader: arbitrary bytes must be rejected or parsed, never crash. What parses
// must survive both writers and read back equal (the XML writer refuses only text XML 1.0 cannot
// hold, which a binary plist may have), and the binary writer gives the same file again for what it
// read back.
// Links: zent_platform
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/PlistInternal.h"
#include "platform/PropertyList.h"

namespace {
bool hasNull(const PlistValue& v) {
    if (v.isNull()) return true;
    for (const auto& item : v.items())
        if (hasNull(item)) return true;
    for (const auto& e : v.entries())
        if (hasNull(e.second)) return true;
    return false;
}
// Well-formed UTF-8 without NUL bytes: the only text the binary writer keeps byte for byte.
bool cleanText(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (c == 0 || n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}
// Text as written holds a character XML 1.0 cannot: U+0001 to U+001F but tab, line feed and
// carriage return, U+FFFE, U+FFFF.
bool xmlCannotHold(const std::string& s) {
    const std::string written = Plist::writtenText(s);
    for (size_t i = 0; i < written.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(written[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
        if (written.compare(i, 3, "\xEF\xBF\xBE") == 0 || written.compare(i, 3, "\xEF\xBF\xBF") == 0) return true;
    }
    return false;
}
bool holdsTextXmlCannot(const PlistValue& v) {
    if (v.isString() && xmlCannotHold(v.stringValue())) return true;
    for (const auto& item : v.items())
        if (holdsTextXmlCannot(item)) return true;
    // As the writers store a dictionary: of keys that are one once written, the last value alone.
    for (const auto& e : Plist::detail::writtenEntries(v))
        if (xmlCannotHold(e.key) || holdsTextXmlCannot(*e.value)) return true;
    return false;
}
// Reals compare unequal to themselves when NaN, and dates that are not finite are written as 0.
// XML dates keep the whole seconds of the years 1000 to 9999 only, and XML writes UIDs as
// {"CF$UID": n}. Binary keeps both.
bool roundTripsExactly(const PlistValue& v, bool binary) {
    if (v.isString() && !cleanText(v.stringValue())) return false;
    if (v.isReal() && v.realValue() != v.realValue()) return false;
    if (v.isDate() && !std::isfinite(v.dateValue())) return false;
    if (!binary && v.isDate() &&
        (std::floor(v.dateValue()) != v.dateValue() || v.dateValue() < -31588531200.0 || v.dateValue() > 252423993599.0))
        return false;
    if (!binary && v.isUid()) return false;
    for (const auto& item : v.items())
        if (!roundTripsExactly(item, binary)) return false;
    for (const auto& e : v.entries())
        if (!cleanText(e.first) || !roundTripsExactly(e.second, binary)) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    auto value = Plist::parse(data, size, nullptr);
    if (!value || hasNull(*value)) return 0;
    auto xml = Plist::toXml(*value);
    auto bin = Plist::toBinary(*value);
    if (bin.empty() || xml.empty() != holdsTextXmlCannot(*value)) std::abort();
    auto fromBin = Plist::parse(bin.data(), bin.size(), nullptr);
    if (!fromBin) std::abort();
    if (roundTripsExactly(*value, true) && !(*fromBin == *value)) std::abort();
    if (!xml.empty()) {
        auto fromXml = Plist::parse(xml.data(), xml.size(), nullptr);
        if (!fromXml) std::abort();
        if (roundTripsExactly(*value, false) && !(*fromXml == *value)) std::abort();
    }
    if (Plist::toBinary(*fromBin) != bin) std::abort();
    return 0;
}
