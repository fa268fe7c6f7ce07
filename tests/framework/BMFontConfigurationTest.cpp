// Reading bitmap-font descriptions in the AngelCode text format.
#include <gtest/gtest.h>

#include "framework/CCBMFontConfiguration.h"

// Lines end in CRLF and fields may be separated by runs of spaces; the glyphs are 'A' (65) and 'V'
// (86) with one kerning pair between them.
TEST(BMFontConfiguration, ReadsGlyphsPagesAndKerning) {
    const char* text =
        "info face=\"Test Font\" size=16 bold=0 italic=0 padding=1,2,3,4 spacing=1,1\r\n"
        "common lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1 packed=0\r\n"
        "page id=0 file=\"test font.png\"\r\n"
        "chars count=2\r\n"
        "char id=65   x=1 y=2 width=7 height=9 xoffset=-1 yoffset=3 xadvance=8 page=0 chnl=15\r\n"
        "char id=86 x=10 y=2 width=7 height=9 xoffset=0 yoffset=3 xadvance=7 page=0 chnl=15\r\n"
        "kernings count=1\r\n"
        "kerning first=65 second=86 amount=-2\r\n";
    std::string why;
    // parse gives a result that tests false on failure and writes the reason into why.
    auto conf = CCBMFontConfiguration::parse(text, &why);
    ASSERT_TRUE(conf) << why;
    EXPECT_EQ(conf->commonHeight, 18);
    EXPECT_EQ(conf->base, 14);
    EXPECT_EQ(conf->atlasName, "test font.png");
    // The first of the four padding values is top and the last is left.
    EXPECT_EQ(conf->padding.top, 1);
    EXPECT_EQ(conf->padding.left, 4);
    const ccBMFontDef* a = conf->definition('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect, CCRect(1, 2, 7, 9));
    EXPECT_EQ(a->xOffset, -1);
    EXPECT_EQ(a->yOffset, 3);
    EXPECT_EQ(a->xAdvance, 8);
    // Kerning belongs to the ordered pair only: A then V gives -2, V then A gives 0.
    EXPECT_EQ(conf->kerningAmount('A', 'V'), -2);
    EXPECT_EQ(conf->kerningAmount('V', 'A'), 0);
    // A character with no char line has no definition.
    EXPECT_EQ(conf->definition('B'), nullptr);
}

TEST(BMFontConfiguration, MalformedFilesAreRejectedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no 'common' line"},
        {"page id=0 file=\"a.png\"\n", "no 'common' line"},
        {"common lineHeight=10 base=8\n", "no page 0"},
        {"common base=8\npage id=0 file=\"a.png\"\n", "without lineHeight"},
        {"common lineHeight=abc\npage id=0 file=\"a.png\"\n", "bad value 'abc' for lineHeight"},
        {"common lineHeight=10\npage id=0 file=\"a.png\"\nchar id=65 x=-4\n", "bad value '-4' for x"},
        {"common lineHeight=10\npage id=0 file=\"a.png\"\nchar id=65 width=99999999999\n", "for width"},
        {"common lineHeight=10\npage id=0 file=\"a.png\"\nchar id=2000000\n", "for id"},
        {"common lineHeight=10\npage id=0 file=\"a.png\"\nchar x=1\n", "without id"},
        {"common lineHeight=10\npage id=900 file=\"a.png\"\n", "for id"},
        {"common lineHeight=10\npage id=0\n", "without id or file"},
        {"common lineHeight=10\npage id=0 file=\"a.png\"\nkerning first=1 amount=2\n", "without first or second"},
    };
    // Each case must fail, and its reason must contain the given phrase; the cases cover missing
    // lines and fields, non-numeric, negative, too large and out-of-range values.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(CCBMFontConfiguration::parse(c.text, &why)) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
    }
}

TEST(BMFontConfiguration, Utf8Decoding) {
    EXPECT_EQ(ccUTF8ToCodepoints("A\xC3\xA4\xE2\x82\xAC"), (std::vector<uint32_t>{'A', 0xE4, 0x20AC}));
    // Truncated, overlong and stray continuation bytes become replacement characters.
    EXPECT_EQ(ccUTF8ToCodepoints("\xE2\x82"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
    EXPECT_EQ(ccUTF8ToCodepoints("\xC0\x80"), (std::vector<uint32_t>{0xFFFD}));
    // Decoding goes on after a bad byte: the letter that follows is read normally.
    EXPECT_EQ(ccUTF8ToCodepoints("\x80Z"), (std::vector<uint32_t>{0xFFFD, 'Z'}));
}
