/*
 * Lays out the current world's level buttons from LevelStructure's name list in up to four centred
 * rows of five. The world name sits above them, the star total at the bottom right, and an arrow
 * on each side. Each arrow moves the current world one step through the world order, wrapping
 * round, and reopens the map to show it.
 */
#include "ui/LevelSelectMenu.h"

#include "app/Defaults.h"
#include "framework/CCSprite.h"
#include "level/LevelStructure.h"
#include "scene/GameSimulationLayer.h"
#include "progress/SavedStats.h"

namespace {
constexpr const char* kFont = "existence_font.fnt";
// Reference y of each row from top to bottom, one entry per kRows.
constexpr double kRowHeights[LevelSelectMenu::kRows] = {260, 200, 140, 80};

CCPoint phone(double x, double y) { return Defaults::screenPositionFromIPhoneCoords(CCPoint(x, y)); }
}  // namespace

RefPtr<LevelSelectMenu> LevelSelectMenu::node() {
    auto m = makeRef<LevelSelectMenu>();
    m->init();
    return m;
}

bool LevelSelectMenu::init() {
    CCLayer::init();
    LevelStructure* levels = LevelStructure::instance();
    const std::string world = levels->currentWorld().value_or("");

    worldLabel_ = CCLabelBMFont::labelWithString(world, kFont);
    if (worldLabel_) {
        worldLabel_->setPosition(phone(240, 300));
        addChild(worldLabel_.get());
    }

    // With no progress store the star count shows 0; every button gets this same total.
    const int stars = SavedStats::instance() ? SavedStats::instance()->nStarsCollected() : 0;
    const std::vector<std::string>* names = levels->levelNamesForWorld(world);
    const int nLevels = names ? static_cast<int>(names->size()) : 0;
    // Rows fill until the levels run out or four rows are used. For example, 12 levels give rows
    // of 5, 5 and 2, and the loop stops at row 3 because 15 is not below 12. Levels past the
    // twentieth get no button.
    for (int r = 0; r < kRows && r * kPerRow < nLevels; ++r) {
        RefPtr<CCMenu> row = CCMenu::node();
        for (int i = r * kPerRow; i < std::min(nLevels, (r + 1) * kPerRow); ++i)
            row->addChild(LevelButton::buttonWithNdx(i, stars).get());
        row->alignItemsHorizontallyWithPadding(40);
        row->setPosition(phone(240, kRowHeights[r]));
        addChild(row.get());
        rows_.push_back(row);
    }

    if (RefPtr<CCSprite> star = CCSprite::spriteWithFile("pikkutahti1.png")) {
        star->setPosition(phone(450, 30));
        addChild(star.get());
    }
    starLabel_ = CCLabelBMFont::labelWithString(std::to_string(stars), kFont);
    if (starLabel_) {
        starLabel_->setScale(0.5);
        starLabel_->setPosition(phone(425, 30));
        addChild(starLabel_.get());
    }

    RefPtr<ZentMenuButon> next = ZentMenuButon::buttonWithDelegate(
        [this](CCMenuItem*) { switchWorld(1); }, "menu_arrow.png", "menu_arrow_bg.png");
    RefPtr<ZentMenuButon> previous = ZentMenuButon::buttonWithDelegate(
        [this](CCMenuItem*) { switchWorld(-1); }, "menu_arrow_left.png", "menu_arrow_bg_left.png");
    next->setPosition(phone(450, 170));
    previous->setPosition(phone(30, 170));
    nextArrow_ = next.get();
    previousArrow_ = previous.get();
    RefPtr<CCMenu> arrows = CCMenu::menuWithItems({previous.get(), next.get()});
    // A menu at the origin leaves its items' own positions as the screen positions set above.
    arrows->setPosition(0, 0);
    addChild(arrows.get());
    return true;
}

std::vector<LevelButton*> LevelSelectMenu::levelButtons() const {
    std::vector<LevelButton*> out;
    // Only children that are LevelButtons are collected, row by row in order.
    for (auto& row : rows_)
        for (auto& child : row->children())
            if (auto* b = dynamic_cast<LevelButton*>(child.get())) out.push_back(b);
    return out;
}

std::optional<std::string> LevelSelectMenu::worldAfter(int step) {
    LevelStructure* levels = LevelStructure::instance();
    const std::vector<std::string>& order = levels->worldOrder();
    if (order.empty()) return std::nullopt;
    const int n = static_cast<int>(order.size());
    // at is -1 without a current world, and any negative at picks the first world whatever the
    // step.
    const int at = levels->currentWorld() ? levels->ndxOfWorld(*levels->currentWorld()) : -1;
    // Adding n after % turns a negative remainder positive: with 3 worlds, at 0 and step -1 give
    // (-1 % 3 + 3) % 3 = 2, the last world.
    const int next = ((at < 0 ? 0 : at + step) % n + n) % n;
    return order[static_cast<size_t>(next)];
}

void LevelSelectMenu::switchWorld(int step) {
    std::optional<std::string> world = worldAfter(step);
    // With no worlds at all nothing changes and the map is not reopened.
    if (!world) return;
    LevelStructure::instance()->setCurrentWorld(world);
    GameSimulationLayer::showWorldMap();
}
