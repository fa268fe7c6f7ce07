#pragma once
// Property-list values as one line of text, the same as the scripts that dump what Python's
// plistlib reads: "b1"/"b0", "i<n>", "r<the 64 bits in hex>" ("rnan"), "s<UTF-8 in hex>",
// "x<hex>", "d<microseconds since 2001>" (plistlib keeps dates to the microsecond), "u<n>" UIDs,
// "[a,b]" arrays and "{k:v,...}" dictionaries.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/PropertyList.h"

namespace testsupport {

inline std::string hexOf(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) out += fmt::format("{:02x}", c);
    return out;
}

inline std::string dumped(const PlistValue& v) {
    using T = PlistValue::Type;
    switch (v.type()) {
    case T::Bool: return v.asBool() ? "b1" : "b0";
    case T::Integer:
        return v.isLargeUnsigned() ? fmt::format("i{}", uint64_t(v.integerValue())) : fmt::format("i{}", v.integerValue());
    case T::Real: {
        if (std::isnan(v.realValue())) return "rnan";
        uint64_t bits;
        const double r = v.realValue();
        std::memcpy(&bits, &r, sizeof bits);
        return fmt::format("r{:016x}", bits);
    }
    case T::String: return "s" + hexOf(v.stringValue());
    case T::Data: return "x" + hexOf(v.dataBytes());
    case T::Date: {
        const double whole = std::floor(v.dateValue());
        return fmt::format("d{}", int64_t(whole) * 1000000 + std::llround((v.dateValue() - whole) * 1e6));
    }
    case T::Uid: return fmt::format("u{}", v.uidValue());
    case T::Array: {
        std::string out = "[";
        for (const auto& item : v.items()) out += (out.size() > 1 ? "," : "") + dumped(item);
        return out + "]";
    }
    case T::Dict: {
        std::string out = "{";
        for (const auto& [key, item] : v.entries())
            out += (out.size() > 1 ? "," : "") + dumped(PlistValue(key)) + ":" + dumped(item);
        return out + "}";
    }
    case T::Null: break;
    }
    return "?";
}

}  // namespace testsupport
