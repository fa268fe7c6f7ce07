#pragma once
// The small text pieces of a visual replay line: fields split at one separator character, whole
// integers, finite single-precision numbers and vector text "{x, y}", read strictly (a piece that is
// not wholly a number is not read as one) and written with six decimals.
#include <chipmunk/chipmunk.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ReplayLineText {

// Calls f(piece) for every piece of `text` split at `sep` (an empty text is one empty piece) and
// stops early when f answers false. Answers whether every call answered true.
template <class F>
bool forEachPiece(std::string_view text, char sep, F&& f) {
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        if (!f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The first up to `max` pieces of `text` split at `sep` into `out`; answers how many there are in
// all (which may be more than `max`).
size_t split(std::string_view text, char sep, std::string_view* out, size_t max);

std::optional<int> readInt(std::string_view text);
// A finite number, rounded to single precision.
std::optional<float> readFloat(std::string_view text);
// "{x, y}": the first and last characters are the braces, the rest splits at its first comma.
std::optional<cpVect> readVect(std::string_view text);

// "%f" of the number, "%d" of the integer, "{%f, %f}" of the vector.
void appendFloat(std::string& out, double v);
void appendInt(std::string& out, long long v);
void appendVect(std::string& out, cpVect v);

}  // namespace ReplayLineText
