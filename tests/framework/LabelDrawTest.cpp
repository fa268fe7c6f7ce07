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
