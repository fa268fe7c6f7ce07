// The sprite and labels that carry an overlay animation's data.
#include <filesystem>

#include "app/Localisations.h"
#include "framework/GLTestSupport.h"
#include "platform/Files.h"
#include "ui/CCLabelBMFonWithAnimData.h"
#include "ui/CCLabelTTFWithAnimData.h"
#include "ui/CCSpriteWithAnimData.h"
#include "support/ContentBundle.h"

// Fixture whose SetUp skips the test when the content bundle is absent, then points the bundle
// folder at the source tree's content so the named images and fonts below are found; TearDown puts
// the earlier folder back.
class AnimatedLabel : public GLDrawTest {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        GLDrawTest::SetUp();
        // The previous bundle folder is kept so TearDown can restore it and later tests look up
        // files where they did before.
        previousBundle_ = Files::bundleDir();
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    }
    void TearDown() override {
        // When content is missing, SetUp skipped before GLDrawTest::SetUp and before the bundle
        // folder changed, so there is nothing to undo.
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        Files::setBundleDir(previousBundle_);
        GLDrawTest::TearDown();
    }
    std::filesystem::path previousBundle_;
};

// A node that has not been animated yet has opacity 255 and both its final and original positions
// at (0, 0); `what` names the node in any failure message.
template <class Node>
void expectFreshAnimData(const Node& node, const char* what) {
    EXPECT_EQ(node.finalOpacity(), 255) << what;
    EXPECT_EQ(node.finalPos().x, 0) << what;
    EXPECT_EQ(node.finalPos().y, 0) << what;
    EXPECT_EQ(node.originalPos().x, 0) << what;
    EXPECT_EQ(node.originalPos().y, 0) << what;
}

TEST_F(AnimatedLabel, FreshNodesRestAtTheOriginFullyOpaque) {
    auto sprite = CCSpriteWithAnimData::spriteWithFile("FIX_miina.png");
    ASSERT_TRUE(sprite);
    expectFreshAnimData(*sprite, "sprite");
    EXPECT_GT(sprite->contentSize().width, 0);

    auto bitmap = CCLabelBMFonWithAnimData::labelWithString("RETRY", "existence_20_b1.fnt");
    ASSERT_TRUE(bitmap);
    expectFreshAnimData(*bitmap, "bitmap-font label");
    // With no width given, the bitmap-font label keeps automatic width and left alignment.
    EXPECT_EQ(bitmap->width(), kCCLabelAutomaticWidth);
    EXPECT_EQ(bitmap->alignment(), kCCTextAlignmentLeft);
    EXPECT_GT(bitmap->contentSize().width, 0);

    auto system = CCLabelTTFWithAnimData::labelWithString("Tap to restart", "Thonburi", 20);
    ASSERT_TRUE(system);
    expectFreshAnimData(*system, "system-font label");
}

TEST_F(AnimatedLabel, MissingFilesGiveNoNode) {
    // A file that cannot be loaded gives a null node instead of an empty one.
    EXPECT_FALSE(CCSpriteWithAnimData::spriteWithFile("no_such_image.png"));
    EXPECT_FALSE(CCLabelBMFonWithAnimData::labelWithString("x", "no_such_font.fnt"));
}

TEST_F(AnimatedLabel, SystemFontLabelKeepsTheBoxItsTextTook) {
    auto label = CCLabelTTFWithAnimData::labelWithString("new record", "Thonburi", 14);
    ASSERT_TRUE(label);
    const CCSize size = label->contentSizeInPixels();
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    // The label's dimensions are fixed to the size its first text took, which is why the longer
    // text below keeps the same width.
    EXPECT_EQ(label->dimensions().width, size.width);
    EXPECT_EQ(label->dimensions().height, size.height);
    EXPECT_EQ(label->horizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(label->verticalAlignment(), kCCVerticalTextAlignmentTop);
    // A longer text later is laid out in the same box instead of growing the label.
    label->setString("new record new record new record");
    EXPECT_EQ(label->contentSizeInPixels().width, size.width);
}

TEST_F(AnimatedLabel, TranslatedLabelShowsTheTableText) {
    // The current table is kept and put back at the end. With language 4 the label takes the row's
    // last column, "neuer rekord", and shows it upper-cased.
    RefPtr<Localisations> previous(Localisations::instance());
    Localisations::setInstance(makeRef<Localisations>(
        4, std::string("id===en===it===pt===fr===de***0===new record===a===b===c===neuer rekord")));
    auto label = CCLabelTTFWithAnimData::translated("new record", 14);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), "NEUER REKORD");
    EXPECT_EQ(label->fontName(), "Thonburi");
    expectFreshAnimData(*label, "translated label");
    Localisations::setInstance(previous);
}
