// The replay menu over the level-end menu's replay button: its rows grow out of the button while it
// fades, which rows may be pressed (gold run, upload started), the labels' colours following their
// buttons, the translated labels, closing that tells the host once, and the upload rows opening the
// service's views at once when the run's video already exists.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Localisations.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCMenu.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "replay/ReplayMenu.h"
#include "scene/DelayedReplaceSceneCommand.h"
#include "services/VideoService.h"
#include "ui/MenuButtonSupport.h"

using menutest::MenuFixture;

namespace {

// The level-end menu as the replay menu sees it.
class TestHost : public MenuOverlayHost, public ReplayMenuHost {
public:
    // Counts the close notifications; a tap outside must leave it at exactly 1, and opening the
    // video service must leave it at 0.
    void onReplayMenuHidden() override { ++hidden; }
    // Empty until a test sets it; the upload test sets it to the level named in the run data.
    std::string currentLevel() override { return level; }
    std::vector<RefPtr<GestureCommand>> previousGestures() override { return {}; }
    int hidden = 0;
    std::string level;
};

// Puts a host menu in the scene holding the replay button and a second button, installs a local
// video service, and clears the upload flag and run data that are shared between tests.
class ReplayMenuFixture : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // When the base fixture skipped the test, nothing else is built, and TearDown mirrors this
        // by only cleaning up when not skipped.
        if (skipped) return;
        auto video = std::make_unique<LocalVideoService>("/nonexistent/top_videos.json");
        // A raw pointer is kept before ownership moves to VideoService, so tests can later read
        // which views were asked for.
        service = video.get();
        VideoService::setInstance(std::move(video));
        // Both are process-wide. Without this reset, an upload started or run data set by an
        // earlier test would disable rows here.
        EveryplayIntegration::resetState();
        EveryplayRunData::clearRunData();
        opener = ZentMenuButon::buttonWithDelegate(nullptr, "xxx_nappi_replay.png", "musta_nappi_kk.png");
        next = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_next.png", "musta_nappi_kk.png");
        hostMenu = CCMenu::menuWithItems({opener.get(), next.get()});
        // The opener ends up at (400, 100) + (30, 20) = (430, 120) on screen, which is the base
        // the growth test expects.
        hostMenu->setPosition(30, 20);
        opener->setPosition(400, 100);
        next->setPosition(600, 100);
        scene->addChild(hostMenu.get());
    }
    void TearDown() override {
        if (!skipped) {
            // The menu is released before the singletons it may still refer to are cleared.
            menu.reset();
            EveryplayRunData::clearRunData();
            EveryplayIntegration::resetState();
            VideoService::setInstance(nullptr);
            Localisations::setInstance(nullptr);
        }
        MenuFixture::TearDown();
    }
    // Builds the menu without adding it to the scene, with &host as its host, so tests can inspect
    // its initial state.
    RefPtr<ReplayMenu> make(bool gold, bool ep, bool local) {
        RefPtr<ReplayMenu> m = makeRef<ReplayMenu>();
        m->initFrom(opener.get(), {}, hostMenu.get(), &host, gold, ep, local);
        return m;
    }
    // Opens the menu in the scene and ticks until the fade timer turns negative. The cap of 40
    // steps keeps a stuck fade from looping forever, and the assert then fails instead.
    void open(bool gold = true, bool ep = true, bool local = true) {
        menu = make(gold, ep, local);
        scene->addChild(menu.get());
        menu->openOverlay();
        for (int i = 0; i < 40 && menu->fadeTimer() >= 0; ++i) menu->tick(GameRunner::timeStep());
        ASSERT_LT(menu->fadeTimer(), 0);
    }
    // A click at a point of the game's screen (y up).
    void clickAt(CCPoint p) { click(int(std::lround(p.x)), kH - int(std::lround(p.y))); }
    // Treats dark, equal channels as disabled: (100,100,100) counts, while (128,128,128) and any
    // tinted colour do not.
    static bool grey(const ccColor3B& c) { return c.r < 128 && c.r == c.g && c.g == c.b; }
    // Assumes the node implements CCRGBAProtocol; otherwise dynamic_cast yields null and the call
    // crashes.
    static ccColor3B colorOf(CCNode* n) { return dynamic_cast<CCRGBAProtocol*>(n)->color(); }

    // Non-owning; VideoService owns the object.
    LocalVideoService* service = nullptr;
    TestHost host;
    RefPtr<ZentMenuButon> opener, next;
    RefPtr<CCMenu> hostMenu;
    RefPtr<ReplayMenu> menu;
};

}  // namespace

// Drives updateOverlay with fixed timers and checks where each row and label sits and how it
// looks. A timer of 0.3 or more is k = 0, 0.15 is k = 0.5, and 0 or less is k = 1.
TEST_F(ReplayMenuFixture, RowsGrowOutOfTheReplayButton) {
    menu = make(true, true, true);
    ASSERT_EQ(menu->rowMenus().size(), 3u);
    ASSERT_EQ(menu->labels().size(), 3u);
    const float h = menu->buttonHeight();
    EXPECT_EQ(h, float(opener->contentSize().height));
    EXPECT_GT(h, 0);
    const CCPoint base(430, 120);  // the button's place plus its menu's
    struct Case {
        float time, k;
        int opacity;
        // Scale runs linearly from 0.4 to 0.8, but opacity reaches only 63 at k = 0.5, not 127.
        float scale;
    } cases[] = {{0.3f, 0, 0, 0.4f}, {0.15f, 0.5f, 63, 0.6f}, {0.0f, 1, 255, 0.8f}, {-0.1f, 1, 255, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        menu->updateOverlay(c.time);
        for (int i = 0; i < 3; ++i) {
            CCMenu* row = menu->rowMenus()[i].get();
            EXPECT_NEAR(row->position().x, base.x, 1e-3);
            // Row i rises (h+25) + i(h+20) at k = 1. For example, row 2 sits at y = 120 + 3h + 65.
            EXPECT_NEAR(row->position().y, base.y + c.k * ((h + 25) + i * (h + 20)), 1e-3);
            for (const RefPtr<CCNode>& child : row->children()) {
                EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(child.get())->opacity(), c.opacity);
                EXPECT_NEAR(child->scale(), c.scale, 1e-5);
            }
            CCNode* label = menu->labels()[i].get();
            EXPECT_NEAR(label->position().x, base.x + c.k * 80, 1e-3);
            // Labels lead their rows by 0.4h - 20 and sit 80 to the right at k = 1.
            EXPECT_NEAR(label->position().y, base.y + c.k * (1.4f * h + i * (h + 20) - 20), 1e-3);
            EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(label)->opacity(), c.opacity);
            EXPECT_NEAR(label->scale(), c.scale, 1e-5);
        }
    }
    // Rows stack upwards, their labels to the right of them; the camera-roll row is not shown.
    EXPECT_LT(menu->rowMenus()[0]->position().y, menu->rowMenus()[2]->position().y);
    // The record row's button and label are created and stay reachable through accessors, but they
    // are never attached to the overlay.
    EXPECT_EQ(menu->recordReplay()->parent()->parent(), nullptr);
    EXPECT_EQ(menu->recordLabel()->parent(), nullptr);
}

// From the table: row 0 is gold and not uploaded, row 1 is ep and not uploaded, row 2 is local,
// and the record row is local. Gold is independent of ep (see the fourth case).
TEST_F(ReplayMenuFixture, WhichRowsMayBePressed) {
    struct Case {
        bool gold, ep, local, uploaded;
        bool row0, row1, row2;
    } cases[] = {
        {true, true, true, false, true, true, true},    {false, true, true, false, false, true, true},
        {true, true, true, true, false, false, true},   {true, false, false, false, true, false, false},
        {false, false, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gold << c.ep << c.local << c.uploaded);
        // The upload flag persists across cases, so each case starts from a cleared state.
        EveryplayIntegration::resetState();
        if (c.uploaded) EveryplayIntegration::uploadStarted();
        RefPtr<ReplayMenu> m = make(c.gold, c.ep, c.local);
        EXPECT_EQ(m->goldReplay()->isEnabled(), c.row0);
        EXPECT_EQ(m->epReplay()->isEnabled(), c.row1);
        EXPECT_EQ(m->localReplay()->isEnabled(), c.row2);
        EXPECT_EQ(m->recordReplay()->isEnabled(), c.local);
        const std::pair<ZentMenuButon*, CCNode*> rows[] = {{m->goldReplay(), m->goldLabel()},
                                                           {m->epReplay(), m->epLabel()},
                                                           {m->localReplay(), m->localLabel()},
                                                           {m->recordReplay(), m->recordLabel()}};
        // Covers all four rows, including the hidden record row. A disabled button must be grey,
        // and each label copies its button's colour exactly.
        for (const auto& [button, label] : rows) {
            EXPECT_EQ(grey(button->color()), !button->isEnabled());
            const ccColor3B b = button->color(), l = colorOf(label);
            EXPECT_TRUE(b.r == l.r && b.g == l.g && b.b == l.b) << "the label takes its button's colour";
        }
    }
}

// The menu re-reads the upload flag on each tick, so no reopening is needed. The local row is
// unaffected.
TEST_F(ReplayMenuFixture, AnUploadGreysTheUploadRowsWithinOneTickWhileOpen) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(menu->goldReplay()->isEnabled());
    EveryplayIntegration::uploadStarted();
    menu->tick(GameRunner::timeStep());
    EXPECT_FALSE(menu->goldReplay()->isEnabled());
    EXPECT_FALSE(menu->epReplay()->isEnabled());
    EXPECT_TRUE(menu->localReplay()->isEnabled());
    EXPECT_TRUE(grey(colorOf(menu->goldLabel())));
    EXPECT_TRUE(grey(colorOf(menu->epLabel())));
    EXPECT_FALSE(grey(colorOf(menu->localLabel())));
}

// (900, 700) lies far above and to the right of the rows at x ≈ 430. The close starts at once,
// with one closing sound, and 60 ticks let the fade-out finish before the host is checked.
TEST_F(ReplayMenuFixture, ATapOutsideTheRowsClosesItAndTellsTheHostOnce) {
    ASSERT_NO_FATAL_FAILURE(open());
    clickAt(CCPoint(900, 700));
    EXPECT_FALSE(menu->fadingIn());
    EXPECT_EQ(sounds->count("SUB_MENU_CLOSING"), 1);
    for (int i = 0; i < 60; ++i) menu->tick(GameRunner::timeStep());
    EXPECT_EQ(host.hidden, 1);
    EXPECT_EQ(next->opacity(), 255) << "the host's other buttons are back";
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr) << "closing replays nothing";
}

// The run is marked recorded, so the two upload rows open the service's sharing and player views
// directly instead of starting a replay.
TEST_F(ReplayMenuFixture, WithItsVideoRecordedTheUploadRowsOpenTheServiceAtOnce) {
    RefPtr<EveryplayRunData> data =
        EveryplayRunData::runDataWith(ZentTimeScore::initWithMillis(9000), "level01", true, true, false);
    EveryplayRunData::setCurrentRunData(data.get());
    data->setRunRecorded(true);
    ASSERT_NO_FATAL_FAILURE(open());
    // Set after opening but before the clicks, so the level matches the run data when a row is
    // pressed.
    host.level = "level01";

    // Ten points above each row's origin falls inside its button.
    clickAt(menu->rowMenus()[0]->position() + CCPoint(0, 10));
    clickAt(menu->rowMenus()[1]->position() + CCPoint(0, 10));
    EXPECT_EQ(service->viewsAsked(), (std::vector<std::string>{"sharing", "player"}));
    EXPECT_EQ(service->sessionDeveloperData().value("gold_time", -1), 0) << "the player's metadata came last";
    EXPECT_FALSE(menu->buttonPressed()) << "no replay was started";
    EXPECT_EQ(DelayedReplaceSceneCommand::pending(), nullptr);
    // The service's view has returned control, and the menu stays open, since hidden is still 0.
    EXPECT_FALSE(director->isPaused()) << "the service's view closed and gave the game back";
    EXPECT_EQ(host.hidden, 0);
}

// Index 3 selects French from the shipped table. Translated labels become CCLabelTTF sized by
// translate's font size, while English keeps bitmap-font labels.
TEST_F(ReplayMenuFixture, LabelsInAnotherLanguage) {
    std::ifstream in(std::filesystem::path(ZENT_SOURCE_DIR) / "content/localisations_escaped.csv");
    std::stringstream table;
    table << in.rdbuf();
    Localisations::setInstance(makeRef<Localisations>(3, table.str()));  // French
    ASSERT_FALSE(Localisations::instance()->inEnglish());
    menu = make(true, true, true);
    for (CCNode* label : {menu->goldLabel(), menu->epLabel(), menu->localLabel()}) {
        auto* ttf = dynamic_cast<CCLabelTTF*>(label);
        ASSERT_NE(ttf, nullptr) << "translated rows use the system font";
        EXPECT_EQ(ttf->fontSize(), Localisations::instance()->translate(ReplayMenu::kWatchText, 22).fontSize);
    }
    Localisations* texts = Localisations::instance();
    EXPECT_EQ(dynamic_cast<CCLabelTTF*>(menu->localLabel())->string(), texts->translate("Watch replay"));
    EXPECT_NE(texts->translate("Watch replay"), "Watch replay");
    // The gold label has three lines, and its middle line must be the translated text.
    EXPECT_NE(dynamic_cast<CCLabelTTF*>(menu->goldLabel())->string().find("\n" + texts->translate("Requires gold star.") + "\n"),
              std::string::npos)
        << "each line of the three-line label is translated";
    EXPECT_NE(dynamic_cast<CCLabelBMFont*>(menu->recordLabel()), nullptr) << "the hidden label stays English";

    // The same table at index 0 is English, so the labels go back to CCLabelBMFont.
    Localisations::setInstance(makeRef<Localisations>(0, table.str()));
    RefPtr<ReplayMenu> english = make(true, true, true);
    for (CCNode* label : {english->goldLabel(), english->epLabel(), english->localLabel()})
        EXPECT_NE(dynamic_cast<CCLabelBMFont*>(label), nullptr);
}
