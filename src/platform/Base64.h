#pragma once
// Base64 text decoded: the one decoder of the property lists' <data> (PlistXml.cpp) and of the
// pictures particle files embed (CCParticleSystem.cpp). The two differ only in what the padding
// '=' means, which each names.
#include <cstdint>
#include <string_view>

namespace Base64 {

// The value of a base64 digit ('A'-'Z', 'a'-'z', '0'-'9', '+', '/'); -1 for any other byte.
constexpr int digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Space, tab, line feed and carriage return: skipped wherever they stand.
constexpr bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

enum class Padding {
    // '=' closes the digits: only '=' and blanks may follow it. The digits may not end with a lone
    // one (six bits, no whole byte). The padding itself is optional. (A property list's <data>.)
    Closes,
    // Decoding stops at the first '=', whatever follows it; a lone last digit is dropped. (A
    // particle file's textureImageData.)
    Stops,
};

// Appends the bytes of base64 `text` to `out` (a std::string or a std::vector<uint8_t>; reserving
// is the caller's: at most text.size() / 4 * 3 + 2 bytes are appended). False when the text holds
// a byte that is neither a digit, a blank nor '=', or breaks the padding rule: `out` then holds
// some of the bytes before it.
template <class Bytes>
bool decode(std::string_view text, Bytes& out, Padding padding) {
    uint32_t group = 0;
    int held = 0;
    bool padded = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isBlank(c)) continue;
        if (c == '=') {
            if (padding == Padding::Stops) break;
            padded = true;
            continue;
        }
        const int d = digit(c);
        if (d < 0 || padded) return false;
        group = group << 6 | uint32_t(d);
        if (++held == 4) {
            out.push_back(static_cast<typename Bytes::value_type>(group >> 16));
            out.push_back(static_cast<typename Bytes::value_type>(group >> 8));
            out.push_back(static_cast<typename Bytes::value_type>(group));
            group = 0;
            held = 0;
        }
    }
    if (held == 1 && padding == Padding::Closes) return false;
    if (held == 2) out.push_back(static_cast<typename Bytes::value_type>(group >> 4));
    if (held == 3) {
        out.push_back(static_cast<typename Bytes::value_type>(group >> 10));
        out.push_back(static_cast<typename Bytes::value_type>(group >> 2));
    }
    return true;
}

}  // namespace Base64
