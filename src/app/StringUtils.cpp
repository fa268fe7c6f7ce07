/*
 * Splits a name into its trailing run of ASCII decimal digits and the part before it, scanning
 * back from the end.
 */
#include "app/StringUtils.h"

#include <limits>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t StringUtils::numberOfName(std::string_view name) {
    size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1])) --start;
    if (start == name.size()) return -1;
    int64_t value = 0;
    for (size_t i = start; i < name.size(); ++i) {
        value = value * 10 + (name[i] - '0');
        // Stops as soon as the value passes INT32_MAX, so long digit runs cannot overflow;
        // "x99999999999" reads as 2147483647.
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

std::string StringUtils::nameStrippingNumber(std::string_view name) {
    size_t end = name.size();
    while (end > 0 && isDigit(name[end - 1])) --end;
    if (end > 0 && name[end - 1] == '_') --end;
    return std::string(name.substr(0, end));
}
