/*
 * Reads and writes replay text pieces with std::from_chars and fmt, neither of which follows the C
 * locale. Readers trim blanks, accept one leading '+' and fail unless the whole trimmed piece is
 * consumed.
 */
#include "replay/ReplayLineText.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace ReplayLineText {

namespace {

std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    // Trailing CR and LF go too, so a piece ending a "\r\n" line still reads.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
        t.remove_suffix(1);
    return t;
}

}  // namespace

size_t split(std::string_view text, char sep, std::string_view* out, size_t max) {
    size_t n = 0;
    forEachPiece(text, sep, [&](std::string_view piece) {
        // Pieces past max are counted but not stored. Example: "a,b,c" with max 2 fills two slots
        // and answers 3.
        if (n < max) out[n] = piece;
        ++n;
        return true;
    });
    return n;
}

std::optional<int> readInt(std::string_view text) {
    text = trim(text);
    // from_chars takes only '-' as a sign, so one '+' is removed here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // An empty piece, a value outside int range, or trailing text such as "12x" gives no value.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::optional<float> readFloat(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const char* end = text.data() + text.size();
    // Parses as a double, then narrows. "1e39" fits a double but turns infinite as a float and is
    // refused; "inf" and "nan" parse but fail the same check.
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

std::optional<cpVect> readVect(std::string_view text) {
    text = trim(text);
    // "{1.5, 2}" loses its braces and splits at the first comma. readFloat then trims the blank
    // after the comma.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::optional<float> x = readFloat(text.substr(0, comma));
    std::optional<float> y = readFloat(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return cpv(*x, *y);
}

// {:f} writes six decimals: 1.5 becomes "1.500000".
void appendFloat(std::string& out, double v) { fmt::format_to(std::back_inserter(out), "{:f}", v); }

void appendInt(std::string& out, long long v) { fmt::format_to(std::back_inserter(out), "{}", v); }

// The doubled braces write literal braces: (1.5, 2) becomes "{1.500000, 2.000000}".
void appendVect(std::string& out, cpVect v) { fmt::format_to(std::back_inserter(out), "{{{:f}, {:f}}}", v.x, v.y); }

}  // namespace ReplayLineText
