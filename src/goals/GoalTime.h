#pragma once
// Goal and run times in whole hundredths of a second, capped at 99999 (999.99 s).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace goaltime {

constexpr int32_t kMaxHundredths = 99999;

// A run time: truncated to hundredths. NaN counts as not valid (-100, i.e. -1 s).
inline int32_t runHundredths(double seconds) {
    if (std::isnan(seconds)) return -100;
    double h = std::trunc(seconds * 100.0);
    return static_cast<int32_t>(std::clamp(h, -100.0, static_cast<double>(kMaxHundredths)));
}

// A target time: truncated to hundredths, then to tenths, a last digit of 5 to 9 rounding up.
inline int32_t targetHundredths(double seconds) {
    int32_t h = runHundredths(seconds);
    if (h < 0) return 0;
    int32_t digit = h % 10;
    h -= digit;
    if (digit >= 5) h += 10;
    return std::min(h, kMaxHundredths);
}

// "12.30": seconds and hundredths.
inline std::string text(int32_t hundredths) {
    if (hundredths < 0) return "-" + text(-hundredths);
    std::string cents = std::to_string(hundredths % 100);
    if (cents.size() < 2) cents = "0" + cents;
    return std::to_string(hundredths / 100) + "." + cents;
}

}  // namespace goaltime
