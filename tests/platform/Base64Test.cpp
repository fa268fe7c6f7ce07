// The base64 decoder the property lists' <data> and the particle files' embedded pictures share:
// the same digits and blanks for both, and each caller's rule for the padding and for text that is
// not base64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Base64.h"

namespace {

// The bytes decoded, or "refused".
std::string decoded(std::string_view text, Base64::Padding padding) {
    std::string out;
    return Base64::decode(text, out, padding) ? out : "refused";
}

}  // namespace

TEST(Base64, DigitsAreTheAlphabetAndNothingElse) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int c = 0; c < 256; ++c) {
        const size_t at = alphabet.find(char(c));
        EXPECT_EQ(Base64::digit(static_cast<unsigned char>(c)), at == std::string::npos ? -1 : int(at)) << c;
    }
}

// Both rules read the same digits, blanks anywhere; they differ only past the first '=' and in a
// lone last digit: a plist's <data> allows nothing but padding and blanks after it and refuses the
// lone digit, a particle file's picture ends at the first '=' and drops the lone digit.
TEST(Base64, EachCallerKeepsItsRuleForPaddingAndBadText) {
    using P = Base64::Padding;
    const struct {
        const char* text;
        const char* closes;  // what a plist's <data> reads
        const char* stops;   // what a particle file's picture reads
    } cases[] = {
        {"", "", ""},
        {"SGVsbG8=", "Hello", "Hello"},
        {"SGVsbG8", "Hello", "Hello"},
        {" SG\tVs\r\nbG8 = = \n", "Hello", "Hello"},
        {"QUJD", "ABC", "ABC"},
        {"QUI=", "AB", "AB"},
        {"QQ==", "A", "A"},
        {"QUFC====", "AAB", "AAB"},
        {"SGVsbG8=!!", "refused", "Hello"},
        {"QQ==QQ==", "refused", "A"},
        {"QUJDR", "refused", "ABC"},
        {"Q", "refused", ""},
        {"AA!A", "refused", "refused"},
        {"###", "refused", "refused"},
        {"QU-C", "refused", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decoded(c.text, P::Closes), c.closes);
        EXPECT_EQ(decoded(c.text, P::Stops), c.stops);
    }
    // Every byte value comes through, into either kind of buffer.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Base64::decode("AAEC/f7/", bytes, P::Stops));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2, 0xFD, 0xFE, 0xFF}));
}
