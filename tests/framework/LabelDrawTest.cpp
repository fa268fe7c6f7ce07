// Bitmap-font and FreeType labels drawn on the headless GL context.
#include "GLTestSupport.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"

class LabelDraw : public GLDrawTest {};

TEST_F(LabelDraw, BitmapFontLayoutAndPicture) {
    auto label = CCLabelBMFont::labelWithString("AB 1\nBA", fixture("test_font.fnt"));
    ASSERT_TRUE(label);
    label->texture()->setAliasTexParameters();
    // Line one advances: A (6), kerned -1 to B (6), blank (4), 1 (6) -> 21; two lines of 9.
    EXPECT_EQ(label->contentSize(), CCSize(21, 18));
    EXPECT_EQ(label->childrenCount(), 5u);  // blanks make no sprite
    label->setScale(2);
    label->setPosition(ccp(24, 44));
    label->setColor({255, 200, 0});

    auto centred = CCLabelBMFont::labelWithString("1 A1 B1", fixture("test_font.fnt"), 20, kCCTextAlignmentCenter);
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->contentSize().height, 27);  // wrapped at blanks into three lines
    centred->setAnchorPoint(ccp(0, 0));
    centred->setPosition(ccp(60, 4));

    label->visit();
    centred->visit();
    expectGolden("label_bmfont", grab());
}

TEST_F(LabelDraw, BitmapFontErrors) {
    EXPECT_FALSE(CCLabelBMFont::labelWithString("A", "no_such_font.fnt"));
    EXPECT_FALSE(CCLabelBMFont::labelWithString("A", fixture("test_sheet.plist")));  // not a font
    // Characters the font lacks are left out.
    auto label = CCLabelBMFont::labelWithString("AzA", fixture("test_font.fnt"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->childrenCount(), 2u);
    label->setString("");
    EXPECT_EQ(label->childrenCount(), 0u);
}

TEST_F(LabelDraw, SystemFontLabel) {
    EXPECT_NE(CCLabelTTF::fontPathForName("Thonburi").find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(CCLabelTTF::fontPathForName("Helvetica-Bold").find("DejaVuSans-Bold.ttf"), std::string::npos);

    auto free = CCLabelTTF::labelWithString("Zent", "Thonburi", 20);
    ASSERT_TRUE(free);
    EXPECT_GT(free->contentSize().width, 30);
    EXPECT_LT(free->contentSize().width, 60);
    free->setAnchorPoint(ccp(0, 1));
    free->setPosition(ccp(2, 62));
    free->setColor({120, 255, 120});

    auto boxed = CCLabelTTF::labelWithString("one two", CCSize(44, 36), kCCTextAlignmentRight,
                                             kCCVerticalTextAlignmentBottom, "Thonburi", 11);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->contentSize(), CCSize(44, 36));
    boxed->setAnchorPoint(ccp(0, 0));
    boxed->setPosition(ccp(50, 2));

    free->visit();
    boxed->visit();
    auto px = grab();
    // Right and bottom alignment: the box's lower-right corner region has ink, its top-left none.
    int inkBottomRight = 0, inkTopLeft = 0;
    for (int y = 2; y < 12; ++y)
        for (int x = 80; x < 94; ++x) inkBottomRight += at(px, x, y)[0] > 100;
    for (int y = 30; y < 38; ++y)
        for (int x = 50; x < 60; ++x) inkTopLeft += at(px, x, y)[0] > 100;
    EXPECT_GT(inkBottomRight, 0);
    EXPECT_EQ(inkTopLeft, 0);
    expectGolden("label_ttf", px, 2);
}

TEST_F(LabelDraw, DimensionsFollowRerendering) {
    auto label = CCLabelTTF::labelWithString("abc", "Thonburi", 16);
    ASSERT_TRUE(label);
    const CCSize natural = label->contentSize();
    label->setDimensions(natural);
    EXPECT_EQ(label->contentSize(), natural);
    label->setString("abcdef");
    EXPECT_EQ(label->contentSize(), natural);  // fixed dimensions stay
    label->setDimensions(CCSizeZero);
    EXPECT_GT(label->contentSize().width, natural.width);
    EXPECT_FALSE(CCLabelTTF::labelWithString("x", "Thonburi", 0));
}

namespace {

struct Ink {
    int columns = 0, rows = 0;      // columns and rows with any ink
    int right = -1;                 // rightmost inked column
};
Ink inkOf(const CCTextBitmap& bm, int rowFrom = 0, int rowTo = -1) {
    Ink ink;
    if (rowTo < 0) rowTo = bm.height;
    std::vector<bool> col(size_t(bm.width), false);
    for (int y = rowFrom; y < rowTo; ++y) {
        bool any = false;
        for (int x = 0; x < bm.width; ++x)
            if (bm.alpha[size_t(y) * bm.width + x] > 80) {
                col[size_t(x)] = any = true;
                ink.right = std::max(ink.right, x);
            }
        ink.rows += any;
    }
    for (bool c : col) ink.columns += c;
    return ink;
}

bool cjkFontInstalled() {
    return std::filesystem::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc") ||
           std::filesystem::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
}

}  // namespace

TEST(LabelText, RightToLeftRunsShowInReadingOrder) {
    struct Case {
        const char* text;
        std::u32string shown;
    };
    const Case cases[] = {
        {"Zent 12", U"Zent 12"},
        {"\u05e9\u05dc\u05d5\u05dd", U"\u05dd\u05d5\u05dc\u05e9"},                 // a Hebrew name, reversed
        {"Zent \u05d0\u05d1 go", U"Zent \u05d1\u05d0 go"},                          // only the Hebrew run turns
        {"\u05d0\u05d1\n\u05d2\u05d3", U"\u05d1\u05d0\n\u05d3\u05d2"},            // line by line
    };
    for (const Case& c : cases) EXPECT_EQ(ccVisualOrder(c.text), c.shown) << c.text;
    // Arabic letters take their joined forms and no joining filler is left behind.
    const std::u32string arabic = ccVisualOrder("\u0633\u0644\u0627\u0645");
    ASSERT_FALSE(arabic.empty());
    for (char32_t cp : arabic) {
        EXPECT_NE(cp, U'\uFEFF');
        EXPECT_TRUE(cp >= 0xFE70 && cp <= 0xFEFF) << std::hex << uint32_t(cp);
    }
}

TEST(LabelText, ChineseJapaneseAndKoreanTextsAreDrawnAndWrapped) {
    if (!cjkFontInstalled()) GTEST_SKIP() << "no CJK font installed (scripts/setup installs fonts-wqy-microhei)";
    const std::string font = CCLabelTTF::fontPathForName("Thonburi");
    for (const char* text : {"\u7ee7\u7eed", "\u30ea\u30c8\u30e9\u30a4", "\uacc4\uc18d"}) {
        CCTextBitmap bm;
        ASSERT_TRUE(ccRenderText(text, font, 24, CCSize(0, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, bm));
        const Ink ink = inkOf(bm);
        EXPECT_GT(ink.columns, 24) << text;  // each character drawn, none left as an empty box
        EXPECT_GT(ink.rows, 12) << text;
    }
    // Text without blanks wraps between its characters in a narrow box.
    CCTextBitmap one, wrapped;
    ASSERT_TRUE(ccRenderText("\u7ee7\u7eed\u7ee7\u7eed", font, 24, CCSize(0, 0), kCCTextAlignmentLeft,
                             kCCVerticalTextAlignmentTop, one));
    ASSERT_TRUE(ccRenderText("\u7ee7\u7eed\u7ee7\u7eed", font, 24, CCSize(one.width * 0.6f, 0), kCCTextAlignmentLeft,
                             kCCVerticalTextAlignmentTop, wrapped));
    const int lineRows = inkOf(one).rows;
    EXPECT_GT(inkOf(wrapped).rows, lineRows * 3 / 2);
}

TEST(LabelText, WrappedLinesAlignByWhatStaysOnThem) {
    // "aaa bbb" in a box that holds only one word: right alignment puts each word at the right edge,
    // the first line measured without the word that moved to the next.
    const std::string font = CCLabelTTF::fontPathForName("Thonburi");
    CCTextBitmap word;
    ASSERT_TRUE(ccRenderText("bbb", font, 20, CCSize(0, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, word));
    const int box = word.width + 6;
    CCTextBitmap bm;
    ASSERT_TRUE(ccRenderText("aaa bbb", font, 20, CCSize(float(box), 0), kCCTextAlignmentRight,
                             kCCVerticalTextAlignmentTop, bm));
    const int half = bm.height / 2;
    ASSERT_GT(half, 0);
    EXPECT_GE(inkOf(bm, 0, half).right, box - 4);
    EXPECT_GE(inkOf(bm, half, bm.height).right, box - 4);
}
