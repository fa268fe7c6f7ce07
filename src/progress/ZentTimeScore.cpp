/*
 * Builds and compares level times held as hundredths of a second. Each maker converts its input to
 * hundredths, saturating into the 32-bit range, and then calls limit() to cap the value at 99999.
 * The leaderboard maker is the exception and keeps the raw value.
 */
#include "progress/ZentTimeScore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Saturates a whole number into the 32-bit range.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Seconds to hundredths: widened to double, times 100, truncated. NaN is no time (-1).
int32_t truncatedHundredths(float seconds) {
    // The product is taken in double. Clamping before trunc keeps the conversion to int32_t
    // defined for infinities and for values beyond its range.
    const double h = double(seconds) * 100.0;
    if (std::isnan(h)) return -1;
    const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return int32_t(std::trunc(std::clamp(h, lo, hi)));
}
}  // namespace

void ZentTimeScore::limit() { hundredsOfSec_ = std::min(hundredsOfSec_, kMaxHundredths); }

ZentTimeScore ZentTimeScore::initWithFloat(float seconds) {
    ZentTimeScore t(truncatedHundredths(seconds));
    t.limit();
    return t;
}

ZentTimeScore ZentTimeScore::initWithFloatRounding(float seconds) {
    int32_t h = truncatedHundredths(seconds);
    // Rounds to a whole tenth by the last digit: 2.125 s gives 212, r = 2, so 210; 1.25 s gives
    // 125, r = 5, so 130. Near the 32-bit maximum, where adding would overflow, it rounds down
    // instead.
    const int32_t r = h % 10;
    // Negative values (no time) keep their value; only a time is rounded.
    if (h >= 0 && r != 0) {
        if (r < 5) h -= r;
        else h = h > std::numeric_limits<int32_t>::max() - 10 ? h - r : h + (10 - r);
    }
    ZentTimeScore t(h);
    t.limit();
    return t;
}

ZentTimeScore ZentTimeScore::initWithNumber(std::optional<int64_t> number) {
    ZentTimeScore t(number ? saturate(*number) : -1);
    t.limit();
    return t;
}

ZentTimeScore ZentTimeScore::initWithMillis(int32_t millis) {
    ZentTimeScore t(millis / 10);
    t.limit();
    return t;
}

ZentTimeScore ZentTimeScore::initWithGameCenterCore(int64_t value) { return ZentTimeScore(saturate(value)); }

ZentTimeScore ZentTimeScore::zeroTime() { return initWithMillis(0); }

// -9999 ms truncates to -999 hundredths; limit() never raises it, so it stays negative and
// invalid.
ZentTimeScore ZentTimeScore::timeNotFound() { return initWithMillis(-9999); }

std::string ZentTimeScore::formatTime() const {
    if (!isValid()) return "Not Available";
    // Whole seconds, then the remainder padded to two digits: 905 prints 9.05, and 99999 prints
    // 999.99.
    return fmt::format("{}.{:02}", hundredsOfSec_ / 100, hundredsOfSec_ % 100);
}

bool ZentTimeScore::betterThan(const std::optional<ZentTimeScore>& other) const {
    if (!other || !other->isValid()) return true;
    return hundredsOfSec_ < other->hundredsOfSec_;
}

bool ZentTimeScore::betterThanOrEqual(const std::optional<ZentTimeScore>& other) const {
    if (!other || !other->isValid()) return true;
    return other->hundredsOfSec_ >= hundredsOfSec_;
}

bool ZentTimeScore::lesserOrEqualThanFloat(float seconds) const { return betterThanOrEqual(initWithFloat(seconds)); }

bool ZentTimeScore::greaterOrEqualThanFloat(float seconds) const { return !betterThan(initWithFloat(seconds)); }
