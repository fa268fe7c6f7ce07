// The end credits: hidden and still until "SHOW_CREDITS", then a column of sections moving up one step
// per drawn frame; the layout of the column and of its team and thanks sections; the end after 5000
// pixels, the second's wait and the fade to black; the texts through the text table; and a picture of
// the column on its way at 1024x768. Run with ZENT_UPDATE_GOLDEN=1 to (re)write the picture in
// tests/ui/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCScene.h"
#include "framework/CCSprite.h"
#include "platform/Files.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"
#include "ui/CreditsScreen.h"
#include "ui/FadeController.h"

namespace {

// Fixture: a 1024x768 headless view and a scene with the credits screen at z 1000002. fade_ is
// filled only by the test that needs a fade layer.
class CreditsTest : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        // The view is made before the content check, so a skipped test still has one; the bundle
        // and display setup come only after the check.
        if (!std::filesystem::exists(testsupport::contentDir() / "latauskuvat_dw_08.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        EventSystem::initializeEventSystem();
        root_ = CCScene::node();
        credits_ = CreditsScreen::node();
        root_->addChild(credits_.get(), 1000002);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        if (root_) root_->removeAllChildrenWithCleanup(true);
        root_.reset();
        credits_.reset();
        fade_.reset();
        EventSystem::teardown();
        Defaults::clearDisplaySize();
        bundle_.reset();
    }

    std::vector<uint8_t> draw() { return testsupport::drawOnBlack(view_, root_.get(), kW, kH); }
    // Only red, green and blue are checked; alpha is ignored.
    static bool allBlack(const std::vector<uint8_t>& px) {
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] || px[i + 1] || px[i + 2]) return false;
        return true;
    }
    // Calls the screen's tick directly, n times, without drawing, so the column moves as in drawn
    // frames without rendering.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) credits_->tick();
    }
    // The y of each scrolling section, in column order, for comparing whole-column moves.
    std::vector<double> positions() const {
        std::vector<double> ys;
        for (const RefPtr<CreditsSection>& s : credits_->scrollingItems()) ys.push_back(s->positionInPixels().y);
        return ys;
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<CCScene> root_;
    RefPtr<CreditsScreen> credits_;
    RefPtr<FadeController> fade_;
};

// Before SHOW_CREDITS, draws leave the column still. After it, each draw moves it one step: three
// draws move 5.5, so kStep works out to 11/6.
TEST_F(CreditsTest, HiddenAndStillUntilShowCreditsThenMovesOneStepPerDrawnFrame) {
    const std::vector<double> start = positions();
    EXPECT_FALSE(credits_->enabled());
    EXPECT_TRUE(allBlack(draw()));
    EXPECT_TRUE(allBlack(draw()));
    EXPECT_EQ(positions(), start);
    EXPECT_EQ(credits_->totalOffset(), 0);

    // Only SHOW_CREDITS enables the screen; other events leave it off.
    EventSystem::fire("OTHER_EVENT");
    EXPECT_FALSE(credits_->enabled());
    EventSystem::fire("SHOW_CREDITS");
    EXPECT_TRUE(credits_->enabled());
    for (int i = 0; i < 3; ++i) draw();
    EXPECT_FLOAT_EQ(credits_->totalOffset(), 3 * CreditsScreen::kStep);
    for (size_t i = 0; i < start.size(); ++i) EXPECT_NEAR(positions()[i], start[i] + 5.5, 1e-4) << "section " << i;

    // A second event changes nothing.
    EventSystem::fire("SHOW_CREDITS");
    EXPECT_TRUE(credits_->enabled());
    EXPECT_FLOAT_EQ(credits_->totalOffset(), 3 * CreditsScreen::kStep);

    // While the game is inactive (its director paused) the column stands still.
    CCDirector::sharedDirector()->pause();
    draw();
    draw();
    CCDirector::sharedDirector()->resume();
    EXPECT_FLOAT_EQ(credits_->totalOffset(), 3 * CreditsScreen::kStep);
    draw();
    EXPECT_FLOAT_EQ(credits_->totalOffset(), 4 * CreditsScreen::kStep);
}

// Twelve sections alternate text and picture, starting at text. Each hangs at minus the running
// offset o, which starts at 20 and grows by each section's height plus its bottom padding.
TEST_F(CreditsTest, ColumnHangsBelowTheScreenSectionAfterSection) {
    const auto& items = credits_->scrollingItems();
    ASSERT_EQ(items.size(), 12u);
    const bool isImage[12] = {false, true, false, true, false, true, false, true, false, true, false, true};
    // Text sections get these paddings plus 100, picture sections 100. For example, section 0 at
    // -20 gives section 1 the offset -(20 + height0 + 70).
    const float padding[12] = {-30, 0, -40, 0, -70, 0, 0, 0, 0, 0, 170, 0};
    float o = 20;
    for (size_t i = 0; i < items.size(); ++i) {
        CreditsSection* s = items[i].get();
        EXPECT_EQ(dynamic_cast<ImageSection*>(s) != nullptr, isImage[i]) << "section " << i;
        EXPECT_EQ(s->parent(), credits_.get());
        EXPECT_FLOAT_EQ(s->startOffset(), -o) << "section " << i;
        EXPECT_FLOAT_EQ(s->positionInPixels().y, -o);
        EXPECT_GT(s->sectionHeight(), 0) << "section " << i;
        EXPECT_FLOAT_EQ(s->bottomPadding(), isImage[i] ? 100 : padding[i] + 100) << "section " << i;
        o += s->sectionHeight() + s->bottomPadding();
    }
    auto* picture = dynamic_cast<ImageSection*>(items[1].get());
    ASSERT_TRUE(picture && picture->sprite());
    // A picture section is as tall as its sprite, and the sprite is centred across the screen.
    EXPECT_FLOAT_EQ(picture->sectionHeight(), picture->sprite()->contentSizeInPixels().height);
    EXPECT_FLOAT_EQ(picture->sprite()->positionInPixels().x, kW / 2.0f);
    EXPECT_TRUE(dynamic_cast<TitleSection*>(items[0].get()));
    EXPECT_TRUE(dynamic_cast<TeamSection*>(items[2].get()));
    EXPECT_TRUE(dynamic_cast<TeamSection*>(items[4].get()));
    // The three thanks sections hold 5, 19 and 3 names.
    for (size_t i : {6u, 8u, 10u}) EXPECT_TRUE(dynamic_cast<ThanksSection*>(items[i].get())) << "section " << i;
    EXPECT_EQ(dynamic_cast<ThanksSection*>(items[6].get())->nameLabels().size(), 5u);
    EXPECT_EQ(dynamic_cast<ThanksSection*>(items[8].get())->nameLabels().size(), 19u);
    EXPECT_EQ(dynamic_cast<ThanksSection*>(items[10].get())->nameLabels().size(), 3u);
}

// Three members are spread at a quarter, half and three quarters of the width, with names one
// title height plus 46 down. Their roles come in order: A's at 0 and 1, B's at 2 and 3, C's at 4.
TEST_F(CreditsTest, TeamMembersStandSideBySideWithTheirRolesBelow) {
    RefPtr<TeamSection> team = TeamSection::initWithTitle("Team");
    team->addName("A", "one", "two");
    team->addName("B", "three", "four");
    team->addName("C", "five");
    team->makeReady();
    const float w = kW;
    ASSERT_EQ(team->nameLabels().size(), 3u);
    ASSERT_EQ(team->descriptionLabels().size(), 5u);
    const float f = float(team->titleLabel()->contentSizeInPixels().height) + 46;
    const float xs[3] = {w / 4, w / 2, 3 * w / 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(team->nameLabels()[i]->positionInPixels().x, xs[i]);
        EXPECT_FLOAT_EQ(team->nameLabels()[i]->positionInPixels().y, -f);
        EXPECT_FLOAT_EQ(team->nameLabels()[i]->fontSize(), 32);
    }
    const float h = float(team->nameLabels()[0]->contentSizeInPixels().height);
    // Each member's own descriptions: B's two, C's one.
    EXPECT_FLOAT_EQ(team->descriptionLabels()[2]->positionInPixels().x, w / 2);
    // A member's first role sits 20 below the name and the second 52 below it, each in a 20-point
    // font under the 32-point names.
    EXPECT_FLOAT_EQ(team->descriptionLabels()[2]->positionInPixels().y, -f - h - 20);
    EXPECT_FLOAT_EQ(team->descriptionLabels()[3]->positionInPixels().y, -f - h - 52);
    EXPECT_FLOAT_EQ(team->descriptionLabels()[4]->positionInPixels().x, 3 * w / 4);
    EXPECT_FLOAT_EQ(team->descriptionLabels()[4]->fontSize(), 20);
    const float d = float(team->descriptionLabels()[0]->contentSizeInPixels().height);
    EXPECT_NEAR(team->sectionHeight(), f + h + d + 20 + d + 52, 1e-3);

    RefPtr<TeamSection> empty = TeamSection::initWithTitle("Nobody");
    empty->makeReady();
    // With no members, the height is the title's height plus 46.
    EXPECT_FLOAT_EQ(empty->sectionHeight(), float(empty->titleLabel()->contentSizeInPixels().height) + 46);
}

TEST_F(CreditsTest, ThanksLinesHaveTheNameLeftAndTheReasonRight) {
    RefPtr<ThanksSection> thanks = ThanksSection::initWithTitle("Thanks");
    thanks->addName("First", "(one)");
    thanks->addName("Second", "");
    thanks->makeReady();
    // c is iPad x 100 on this screen. Names are anchored left at c, reasons right at kW - c, and
    // lines are one line height plus 8 apart.
    const float c = float(Defaults::screenPosFromIpadCoords(CCPoint(100, 0)).x);
    const float title = float(thanks->titleLabel()->contentSizeInPixels().height);
    const float line = float(thanks->nameLabels()[0]->contentSizeInPixels().height);
    EXPECT_FLOAT_EQ(thanks->nameLabels()[0]->positionInPixels().x, c);
    EXPECT_FLOAT_EQ(thanks->nameLabels()[0]->positionInPixels().y, -(title + 46));
    EXPECT_FLOAT_EQ(thanks->nameLabels()[0]->anchorPoint().x, 0);
    ASSERT_TRUE(thanks->descriptionLabels()[0]);
    EXPECT_FLOAT_EQ(thanks->descriptionLabels()[0]->positionInPixels().x, kW - c);
    EXPECT_FLOAT_EQ(thanks->descriptionLabels()[0]->anchorPoint().x, 1);
    // An empty reason leaves a null slot, so descriptionLabels stays index-aligned with
    // nameLabels.
    EXPECT_FALSE(thanks->descriptionLabels()[1]) << "a line without a reason shows none";
    EXPECT_FLOAT_EQ(thanks->nameLabels()[1]->positionInPixels().y, -(title + 46 + line + 8));
    EXPECT_NEAR(thanks->sectionHeight(), title + 46 + 2 * (line + 8), 1e-3);
}

TEST_F(CreditsTest, EndsAfter5000PixelsWaitsASecondAndFadesToBlackOnce) {
    fade_ = FadeController::initNormal();
    root_->addChild(fade_.get(), 99999);
    const std::vector<double> start = positions();
    EventSystem::fire("SHOW_CREDITS");
    // With kStep = 11/6, 2727 ticks reach 4999.5, short of 5000; the 2728th reaches it, and every
    // section then sits exactly at its start offset plus 5000.
    ticks(2727);
    EXPECT_FALSE(credits_->endReached());
    EXPECT_LT(positions()[0], start[0] + 5000);
    ticks(1);
    EXPECT_TRUE(credits_->endReached());
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(positions()[i], credits_->scrollingItems()[i]->startOffset() + 5000.0) << "section " << i;

    // After the end, 59 ticks are not enough for the wait, while 61 are: the fade starts about a
    // second later and the fade layer goes straight to opacity 1.
    ticks(59);
    EXPECT_FALSE(credits_->fadeCalled());
    EXPECT_FALSE(fade_->fadingOut());
    ticks(2);
    EXPECT_TRUE(credits_->fadeCalled());
    EXPECT_TRUE(fade_->fadingOut());
    EXPECT_FLOAT_EQ(fade_->opacity(), 1);

    // Still from then on.
    const std::vector<double> end = positions();
    // Once the fade has been called, further ticks change neither the positions nor the wait
    // timer.
    const float wait = credits_->endWaitTimer();
    ticks(100);
    EXPECT_EQ(positions(), end);
    EXPECT_EQ(credits_->endWaitTimer(), wait);
}

TEST_F(CreditsTest, WithoutAFadeLayerTheScreenStopsAfterTheWaitAndStays) {
    ASSERT_EQ(FadeController::instance(), nullptr);
    EventSystem::fire("SHOW_CREDITS");
    // 2728 ticks reach the end and 61 more cover the wait; with no fade layer, the fade still
    // counts as called.
    ticks(2728 + 61);
    EXPECT_TRUE(credits_->fadeCalled());
    const std::vector<double> end = positions();
    ticks(10);
    EXPECT_EQ(positions(), end);
    // Without a fade layer nothing blacks the screen, so the last section stays drawn.
    EXPECT_FALSE(allBlack(draw())) << "the last section stays on screen";
}

TEST_F(CreditsTest, TextsComeFromTheTextTableAndATextItLacksShowsAsWritten) {
    RefPtr<Localisations> previous(Localisations::instance());
    // Under language 4, a title found in the table becomes its upper-cased translation, while a
    // name the table lacks shows as written. The table is restored once the section is built.
    Localisations::setInstance(makeRef<Localisations>(
        4, std::string("id===en===it===pt===fr===de***0===Special Thanks===a===b===c===besonderer dank")));
    RefPtr<ThanksSection> s = ThanksSection::initWithTitle("Special Thanks");
    s->addName("Our friends", "(for the ideas)");
    Localisations::setInstance(previous);
    EXPECT_EQ(s->titleLabel()->string(), "BESONDERER DANK");
    EXPECT_EQ(s->nameLabels()[0]->string(), "Our friends");
    EXPECT_EQ(s->titleLabel()->fontName(), "Thonburi");
    EXPECT_FLOAT_EQ(s->titleLabel()->fontSize(), 48);
}

TEST_F(CreditsTest, EveryTextOfTheCreditsIsInTheBundlesTextTable) {
    // In another language a text from the table shows as its upper-case translation; one the table
    // lacks would show as written, in mixed case.
    const std::optional<std::string> table = Files::readText(testsupport::contentDir() / "localisations_escaped.csv");
    ASSERT_TRUE(table);
    RefPtr<Localisations> previous(Localisations::instance());
    Localisations::setInstance(makeRef<Localisations>(4, table));
    // The whole credits screen is built under the bundle's table in language 4, then the previous
    // table is restored; its labels keep the texts chosen at build time.
    RefPtr<CreditsScreen> german = CreditsScreen::node();
    Localisations::setInstance(previous);
    int texts = 0;
    for (const RefPtr<CreditsSection>& section : german->scrollingItems()) {
        auto* text = dynamic_cast<TextSection*>(section.get());
        if (!text) continue;
        std::vector<CCLabelTTF*> labels{text->titleLabel()};
        for (const auto& l : text->nameLabels()) labels.push_back(l.get());
        for (const auto& l : text->descriptionLabels()) labels.push_back(l.get());
        for (CCLabelTTF* l : labels) {
            if (!l) continue;
            ++texts;
            // A text found in the table comes out upper-cased, so it equals its upper-case form; a
            // text the table lacks keeps its mixed case and fails here.
            EXPECT_EQ(l->string(), Localisations::toUpper(l->string())) << "not in the table: " << l->string();
        }
    }
    // More than 60 labels must be checked, so the loop cannot pass with an empty column.
    EXPECT_GT(texts, 60);
}

TEST_F(CreditsTest, ColumnOnItsWayPicture) {
    EventSystem::fire("SHOW_CREDITS");
    // 560 ticks move the column 560 × 11/6, about 1027 pixels, into view before the picture is
    // taken.
    ticks(560);
    const std::vector<uint8_t> px = draw();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/ui/golden/credits_on_its_way.png", kW, kH,
                              px, 8);
}

}  // namespace
