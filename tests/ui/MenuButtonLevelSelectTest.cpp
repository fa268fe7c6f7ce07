// The early level-select screen: its rows of level buttons from the older level list, locked
// buttons for levels the list is missing, and the world order its arrows walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/Defaults.h"
#include "level/LevelStructure.h"
#include "platform/PropertyList.h"
#include "support/ContentBundle.h"
#include "ui/LevelSelectMenu.h"

namespace {

// Builds one world entry in the shape the level list reads: a dict with a "name" string and a
// "levels" array holding the given names in order.
PlistValue world(const std::string& name, const std::vector<std::string>& levels) {
    PlistValue w = PlistValue::dict();
    w.set("name", PlistValue(name));
    PlistValue list = PlistValue::array();
    for (auto& l : levels) list.push(PlistValue(l));
    w.set("levels", std::move(list));
    return w;
}

class LevelSelect : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture skips when the generated images are absent; skipped_ lets TearDown leave
        // alone what SetUp never set.
        if (!std::filesystem::exists(testsupport::contentDir() / "existence_font.png")) {
            skipped_ = true;
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        }
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        bundle_.emplace();
        PlistValue worlds = PlistValue::array();
        // One entry of the forest is not a level name: the list reads it as a missing level.
        PlistValue forest = world("forest", {"f1", "f2", "f3", "f4", "f5", "f6"});
        // Appends the number 7 after the six names, so the forest has seven entries and only the
        // seventh is not a string; the first test expects it as the locked seventh button.
        forest.findMutable("levels")->push(PlistValue(7));
        worlds.push(std::move(forest));
        worlds.push(world("caves", {"c1", "c2"}));
        worlds.push(world("moon", {"m1"}));
        // Replaces the level structure with forest, caves and moon in that order; the first test
        // shows forest as the current world afterwards.
        LevelStructure::instance()->readFrom(worlds, "");
    }
    void TearDown() override {
        if (skipped_) return;
        // Rereads the level structure so later tests do not see these three worlds.
        LevelStructure::reread();
        bundle_.reset();
        Defaults::clearDisplaySize();
    }
    std::optional<testsupport::ContentBundle> bundle_;
    bool skipped_ = false;
};

}  // namespace

TEST_F(LevelSelect, RowsOfFiveWithTheMissingLevelLocked) {
    auto menu = LevelSelectMenu::node();
    // Seven forest buttons fill rows of five: 5 in the first row and 2 in the second, with the
    // first row higher on screen.
    ASSERT_EQ(menu->rows().size(), 2u);
    EXPECT_EQ(menu->rows()[0]->children().size(), 5u);
    EXPECT_EQ(menu->rows()[1]->children().size(), 2u);
    EXPECT_GT(menu->rows()[0]->position().y, menu->rows()[1]->position().y);
    ASSERT_TRUE(menu->worldLabel());
    EXPECT_EQ(menu->worldLabel()->string(), "forest");

    std::vector<LevelButton*> buttons = menu->levelButtons();
    ASSERT_EQ(buttons.size(), 7u);
    const char* names[] = {"f1", "f2", "f3", "f4", "f5", "f6"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buttons[i]->levelName(), names[i]);
        EXPECT_FALSE(buttons[i]->locked());
        EXPECT_TRUE(buttons[i]->isEnabled());
        EXPECT_EQ(buttons[i]->imageFile(), "keha0.png");
        ASSERT_TRUE(buttons[i]->label());
        EXPECT_EQ(buttons[i]->label()->string(), std::to_string(i + 1));
    }
    LevelButton* missing = buttons[6];
    EXPECT_TRUE(missing->locked());
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_EQ(missing->imageFile(), "kehalukko.png");
    // The locked button is tinted with red 76, the same grey the disabled menu button's sprite
    // gets.
    EXPECT_EQ(missing->color().r, 76);
    EXPECT_EQ(missing->label(), nullptr);  // no star count can open it
}

TEST_F(LevelSelect, ArrowsWalkTheWorldOrderAndWrap) {
    // From forest, +1 steps to the next world and -1 wraps from the first world to the last.
    EXPECT_EQ(LevelSelectMenu::worldAfter(1), "caves");
    EXPECT_EQ(LevelSelectMenu::worldAfter(-1), "moon");
    LevelStructure::instance()->setCurrentWorld("moon");
    // From moon, the last world, +1 wraps back to forest.
    EXPECT_EQ(LevelSelectMenu::worldAfter(1), "forest");
    auto menu = LevelSelectMenu::node();
    EXPECT_EQ(menu->levelButtons().size(), 1u);
    ASSERT_TRUE(menu->nextArrow() && menu->previousArrow());

    // With an empty world list, worldAfter has no world to give and the menu builds no buttons.
    LevelStructure::instance()->readFrom(PlistValue::array(), "");
    EXPECT_FALSE(LevelSelectMenu::worldAfter(1));
    EXPECT_TRUE(LevelSelectMenu::node()->levelButtons().empty());
}
