/*
 * Reads the scalar values of level records (integers, decimals and two kinds of flag) from text or
 * from typed plist values. The text readers scan by hand for blanks, a sign and digits, and the
 * decimal reader then passes only the checked digit span to std::from_chars. The plist readers
 * switch on the value's type and send strings to the text readers. Float readings go through
 * floatRangeOrZero, which turns NaN and magnitudes beyond FLT_MAX into 0.
 */
#include "level/LevelValues.h"

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>

#include "level/LevelDataReader.h"
#include "platform/Log.h"

namespace {

// Returns the index of the first non-blank character at or after i, or s.size() when there is
// none.
size_t skipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && LevelValues::isBlank(s[i])) ++i;
    return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number that does not fit a 32-bit float is unreadable: it reads as the default 0, with a warning.
double floatRangeOrZero(double d) {
    // NaN is handled before the range test because fitsFloat also rejects NaN, and NaN should give
    // 0 without a warning.
    if (std::isnan(d)) return 0.0;
    if (!LevelValues::fitsFloat(d)) {
        zlog::warn("{}: the number {:g} does not fit a 32-bit float; read as 0", LevelDataReader::warningContext(), d);
        return 0.0;
    }
    return d;
}

}  // namespace

// Digits build up in 64 bits and stop once the value passes INT32_MAX + 1, so no length of digit
// string can overflow. INT32_MAX + 1 itself is still allowed so that "-2147483648" reads exactly
// as INT32_MIN, while "99999999999" saturates to INT32_MAX.
int32_t LevelValues::intFromText(std::string_view s) {
    size_t i = skipBlanks(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool saturated = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        if (!saturated) {
            value = value * 10 + (s[i] - '0');
            if (value > static_cast<int64_t>(INT32_MAX) + 1) saturated = true;
        }
    }
    if (negative) {
        value = -value;
        if (saturated || value < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(value);
    }
    if (saturated || value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Finds the extent of the number first. Integer and fraction digits count together, so ".5" and
// "5." are numbers but "." is not. The sign is removed before from_chars, which does not accept a
// leading '+', and is applied to the result.
double LevelValues::doubleFromText(std::string_view s, size_t* consumed) {
    if (consumed) *consumed = 0;
    size_t i = skipBlanks(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    // Nothing is consumed here, even when blanks or a sign were skipped.
    if (digits == 0) return 0.0;
    size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        // An exponent is kept only when it has digits, so "2e" reads as 2 and consumed stops at
        // the 'e'.
        if (expDigits > 0) end = j;
    }
    double value = 0.0;
    const char* first = s.data() + numberStart;
    const char* last = s.data() + end;
    // Only digits, one point and a checked exponent reach from_chars, so no infinity, NaN or
    // hexadecimal form can be read.
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched on this error, so it is set here. "1e400" gives HUGE_VAL,
    // which the float readers then reject, and "1e-400" gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero; tell which by the exponent's sign.
        bool tiny = false;
        for (const char* p = first; p < last; ++p)
            if ((*p == 'e' || *p == 'E') && p + 1 < last && p[1] == '-') tiny = true;
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    // consumed counts from the start of s, including the blanks and the sign.
    if (consumed) *consumed = end;
    return negative ? -value : value;
}

float LevelValues::floatFromText(std::string_view s) { return static_cast<float>(floatRangeOrZero(doubleFromText(s))); }

// consumed is still set when the result is none, so callers can step past a number that does not
// fit.
std::optional<float> LevelValues::checkedFloatFromText(std::string_view s, size_t* consumed) {
    double d = doubleFromText(s, consumed);
    if (!fitsFloat(d)) return std::nullopt;
    return static_cast<float>(d);
}

// "-007" skips the sign and zeros to reach '7' and reads true. "000" reads false. "0.5" stops at
// '.' and reads false. "yes" reads true.
bool LevelValues::looseFlagFromText(std::string_view s) {
    size_t i = skipBlanks(s, 0);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The limits are one past each end of the range, so -2147483648.9 still truncates to INT32_MIN
// without being held. NaN fails both comparisons, so held stays false.
int32_t LevelValues::truncatedInt(double d, bool* held) {
    const bool out = d >= 2147483648.0 || d <= -2147483649.0;
    if (held) *held = out;
    if (std::isnan(d)) return 0;
    if (out) return d > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(d);
}

int32_t LevelValues::intValue(const PlistValue* v) {
    if (!v) return 0;
    switch (v->type()) {
    // Integers are clamped to the 32-bit range, reals are truncated toward zero, booleans give 1
    // or 0, and other types give 0.
    case PlistValue::Type::String: return intFromText(v->stringValue());
    case PlistValue::Type::Integer: {
        int64_t n = v->integerValue();
        if (n > INT32_MAX) return INT32_MAX;
        if (n < INT32_MIN) return INT32_MIN;
        return static_cast<int32_t>(n);
    }
    case PlistValue::Type::Real: return truncatedInt(v->realValue());
    case PlistValue::Type::Bool: return v->asBool() ? 1 : 0;
    default: return 0;
    }
}

double LevelValues::doubleValue(const PlistValue* v) {
    if (!v) return 0.0;
    switch (v->type()) {
    case PlistValue::Type::String: return floatRangeOrZero(doubleFromText(v->stringValue()));
    // Plist integers are converted without the float range check that strings and reals go
    // through.
    case PlistValue::Type::Integer: return static_cast<double>(v->integerValue());
    case PlistValue::Type::Real: return floatRangeOrZero(v->realValue());
    case PlistValue::Type::Bool: return v->asBool() ? 1.0 : 0.0;
    default: return 0.0;
    }
}

// The cast is reached only with values within ±FLT_MAX, so the conversion to float is defined.
float LevelValues::floatValue(const PlistValue* v) { return static_cast<float>(floatRangeOrZero(doubleValue(v))); }

bool LevelValues::looseFlag(const PlistValue* v) {
    if (!v) return false;
    if (v->isString()) return looseFlagFromText(v->stringValue());
    if (v->isBool()) return v->asBool();
    if (v->isInteger()) return v->integerValue() != 0;
    if (v->isReal()) {
        double d = v->realValue();
        // A NaN real is false even though NaN compares unequal to 0.
        return !std::isnan(d) && d != 0.0;
    }
    return false;
}

bool LevelValues::exactFlag(const PlistValue* v) {
    if (!v) return false;
    // The comparison is case-sensitive: "True", "1" and the integer 1 all read false.
    if (v->isString()) return v->stringValue() == "true";
    if (v->isBool()) return v->asBool();
    return false;
}

std::optional<std::string> LevelValues::text(const PlistValue* v) {
    if (!v || !v->isString()) return std::nullopt;
    return v->stringValue();
}

std::optional<std::string> LevelValues::nonEmptyText(const PlistValue* v) {
    if (!v || !v->isString() || v->stringValue().empty()) return std::nullopt;
    return v->stringValue();
}
