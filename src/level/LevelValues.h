#pragma once
// Readings of the scalar values of level records. Values are normally texts written by the level
// editor; plist numbers and booleans read the same way. Absent values (nullptr) read as 0, false
// or nothing.
//
// - integer: leading blanks, optional sign, decimal digits up to the first other character; 0 when
//   there are none; saturated to the signed 32-bit range.
// - decimal: the same with a fraction and an exponent; no hexadecimal, "inf" or "nan" forms, so a
//   reading is always finite. A number too large for a 32-bit float is unreadable: the plain
//   readings give 0 (the value of an absent key) with a warning; vertices use the checked form and
//   the reader leaves out the outline that holds one.
// - loose flag: true when, after blanks, an optional sign and leading zeros, the text starts with
//   Y, y, T, t or a digit 1 to 9.
// - exact flag: true only for the text "true" (or a plist boolean true).
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PropertyList.h"

class LevelValues {
public:
    static int32_t intValue(const PlistValue* v);
    static float floatValue(const PlistValue* v);
    static double doubleValue(const PlistValue* v);
    static bool looseFlag(const PlistValue* v);
    static bool exactFlag(const PlistValue* v);
    // The text of a string value; none for an absent value or another type.
    static std::optional<std::string> text(const PlistValue* v);
    // A text that is present and not empty.
    static std::optional<std::string> nonEmptyText(const PlistValue* v);

    // The text forms on their own.
    static int32_t intFromText(std::string_view s);
    // Reads the leading decimal number of `s`; `consumed` (when given) receives the number of
    // characters read, 0 when there was no number.
    static double doubleFromText(std::string_view s, size_t* consumed = nullptr);
    static float floatFromText(std::string_view s);
    // The leading number of `s` as a float; none when it does not fit a 32-bit float. A text without
    // a number reads as 0 (and `consumed`, when given, as 0).
    static std::optional<float> checkedFloatFromText(std::string_view s, size_t* consumed = nullptr);
    static bool fitsFloat(double d) { return d >= -FLT_MAX && d <= FLT_MAX; }  // false for NaN too
    static bool looseFlagFromText(std::string_view s);
    // A number truncated toward zero to a 32-bit integer; outside that range it is held at the
    // nearest end (and `held`, when given, is set), NaN gives 0. Casting such a number directly is
    // undefined.
    static int32_t truncatedInt(double d, bool* held = nullptr);

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
};
