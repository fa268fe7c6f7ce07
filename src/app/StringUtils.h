#pragma once
// Operations on names that end in a number ("saved_run_12").
#include <cstdint>
#include <string>
#include <string_view>

class StringUtils {
public:
    // The value of the decimal digits at the end of the name (leading zeros allowed), or -1 when
    // the name does not end in a digit. Values beyond the 32-bit range read as INT32_MAX.
    static int32_t numberOfName(std::string_view name);
    // The name without its trailing digits and without one "_" right before them (a name that
    // ends in "_" loses it even without digits).
    static std::string nameStrippingNumber(std::string_view name);
};
