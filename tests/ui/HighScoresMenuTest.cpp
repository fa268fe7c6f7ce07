// The rankings menu filled from the local leaderboard service and from answers of the video
// query: the top ten and the player's own line, lines with only their rank, long and right-to-left
// names kept in their box, the video lines with their play buttons and active area, malformed
// video answers and failures showing the error text, the service buttons, and the host told once
// when the menu has closed.
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "MenuButtonSupport.h"
#include "app/Localisations.h"
#include "platform/Files.h"
#include "services/LocalGameCenter.h"
#include "services/VideoService.h"
#include "ui/HighScoresMenu.h"

namespace fs = std::filesystem;
using menutest::MenuFixture;
using nlohmann::json;

namespace {

// Counts onHighScoresHidden calls so ClosingTellsTheHostOnce can check that the menu reports
// closing exactly once.
class CountingHost : public MenuOverlayHost {
public:
    void onHighScoresHidden() override { ++hidden; }
    int hidden = 0;
};

// Builds one video entry in the shape the menu reads; millis is a json value so tests can pass
// text, lists, huge or negative numbers as the time.
json video(const std::string& name, const json& millis, const std::string& url) {
    return json{{"user", {{"username", name}, {"id", 7}}},
                {"metadata", {{"level_time", millis}, {"level", "level01"}}},
                {"video_url", url},
                {"thumbnail_url", "t.jpg"}};
}

json videos(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(video("Runner" + std::to_string(i), 12345 + 1000 * i, "https://v/" + std::to_string(i)));
    return list;
}

// A missing node counts as hidden.
bool shown(CCNode* n) { return n && n->isVisible(); }

}  // namespace

class HighScoresMenuTest : public MenuFixture {
protected:
    static constexpr const char* kBoard = "lb_level01";

    void SetUp() override {
        MenuFixture::SetUp();
        // MenuFixture sets skipped when it cannot run, and then nothing below is built.
        if (skipped) return;
        // The counter gives every SetUp its own folder, needed because the table test calls
        // TearDown and SetUp repeatedly within one process; remove_all then clears any folder left
        // over from an earlier run.
        static int n = 0;
        oldDocuments = Files::documentsDir();
        docs = fs::temp_directory_path() / ("zent_rankings_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(docs);
        fs::create_directories(docs);
        Files::setDocumentsDir(docs);
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        auto s = std::make_unique<LocalGameCenter>(docs / "leaderboards.json", "Me");
        service = s.get();
        GameCenterService::setInstance(std::move(s));
        gc = GameCenterWrapper::initInstanceAuthenticating(nullptr, nullptr);

        opener = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_rankings.png", "musta_nappi_kk.png");
        hostMenu = CCMenu::menuWithItems({opener.get()});
        hostMenu->setPosition(0, 0);
        opener->setAnchorPoint(ccp(0, 0));
        opener->setPosition(300, 60);
        scene->addChild(hostMenu.get());
        menu = makeRef<HighScoresMenu>();
        // Passing &host is what lets closing reach CountingHost.
        ASSERT_TRUE(menu->initFrom(opener.get(), {}, hostMenu.get(), &host));
    }
    void TearDown() override {
        if (skipped) return;
        if (gc) gc->teardownLevel();
        // The menu is released before MenuFixture::TearDown and before the services it refers to
        // are cleared.
        menu.reset();
        MenuFixture::TearDown();
        GameCenterService::setInstance(nullptr);
        Localisations::setInstance(nullptr);
        Files::setDocumentsDir(oldDocuments);
        fs::remove_all(docs);
    }

    // Other players' times on the board: P0 10.00, P1 11.00, ...
    void seed(int players) {
        // Lower times rank higher; for example, with seed(14) a local time of 1150 sorts after P0
        // (1000) and P1 (1100), so it lands on the third line (index 2).
        for (int i = 0; i < players; ++i) service->store().report(kBoard, "P" + std::to_string(i), 1000 + 100 * i);
    }
    // The level-end menu's load of the top ten, with the menu as the receiver.
    void loadBoard() { gc->loadNScores(10, kBoard, menu.get()); }

    // The menu joins the scene only here, so tests that never call open() check its lines without
    // it being drawn.
    void open() {
        scene->addChild(menu.get());
        menu->openOverlay();
        for (int i = 0; i < 30; ++i) menu->tick(GameRunner::timeStep());
    }
    // Tests give points in scene coordinates, with y growing upward; click takes y growing
    // downward, so y 100 becomes kH − 100.
    void clickAt(double x, double y) { click(int(x), kH - int(y)); }

    // at() throws when the index is past the lines the menu holds, instead of reading past the
    // end.
    GCRecord* line(int i) { return menu->gcRecords().at(size_t(i)).get(); }
    EPRecord* videoLine(int i) { return menu->epRecords().at(size_t(i)).get(); }

    fs::path oldDocuments, docs;
    LocalGameCenter* service = nullptr;
    GameCenterWrapper* gc = nullptr;
    RefPtr<ZentMenuButon> opener;
    RefPtr<CCMenu> hostMenu;
    RefPtr<HighScoresMenu> menu;
    CountingHost host;
};

// The state right after initFrom, before any answer has come.
TEST_F(HighScoresMenuTest, BothColumnsWaitWithSpinnersAndHiddenServiceButtons) {
    EXPECT_TRUE(shown(menu->gcLoading()->loadingIcon()));
    EXPECT_TRUE(shown(menu->epLoading()->loadingIcon()));
    EXPECT_FALSE(menu->gcError()->visible());
    EXPECT_FALSE(menu->epError()->visible());
    EXPECT_FALSE(shown(menu->gameCenterButton()->menu()));
    EXPECT_FALSE(shown(menu->everyplayButton()->menu()));
    for (auto& r : menu->gcRecords()) EXPECT_FALSE(shown(r->ndxLabel()));
    EXPECT_EQ(menu->activeArea(), nullptr);
    // The menus whose priority the overlay switches: four play buttons, then the two services.
    std::vector<CCMenu*> b = menu->buttons();
    // Six menus: the four video lines' play buttons first, then the two service buttons.
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0], videoLine(0)->watchButton());
    EXPECT_EQ(b[4], menu->gameCenterButton()->menu());
    EXPECT_EQ(b[5], menu->everyplayButton()->menu());
}

TEST_F(HighScoresMenuTest, TheTopTenAndThePlayersOwnLineFromTheLocalBoard) {
    struct Case {
        const char* what;
        int others;
        int myScore;  // -1: no time of the player
        int ownLineRank;  // 0: no own line below the ten
        int highlightedLine;  // -1: none
    };
    // Worked cases: 14 others run from 1000 to 2300, so 2250 beats only P13 and ranks 14th; 40
    // others end at 4900, so 9000 is 41st; 9 others end at 1800, so 5000 is exactly tenth and is
    // highlighted on line index 9 with no separate own line.
    const Case cases[] = {
        {"own time among the ten", 14, 1150, 0, 2},
        {"own time beyond the ten", 14, 2250, 14, -1},
        {"last of a long board", 40, 9000, 41, -1},
        {"no own time", 14, -1, 0, -1},
        {"tenth exactly", 9, 5000, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown then SetUp gives each case a fresh leaderboard file and a fresh menu.
        TearDown();
        SetUp();
        seed(c.others);
        if (c.myScore >= 0) service->store().report(kBoard, "Me", c.myScore);
        loadBoard();
        ASSERT_TRUE(gc->currentLBData());
        EXPECT_FALSE(shown(menu->gcLoading()->loadingIcon()));
        EXPECT_FALSE(menu->gcError()->visible());
        EXPECT_TRUE(shown(menu->gameCenterButton()->menu()));
        const auto& scores = gc->currentLBData()->loadedScores();
        // Every case holds at least ten times, so exactly ten are loaded.
        ASSERT_EQ(scores.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(shown(line(i)->playerName()));
            EXPECT_EQ(line(i)->ndxLabel()->string(), std::to_string(i + 1) + ".");
            EXPECT_EQ(line(i)->playerName()->string(), scores[size_t(i)].playerName);
            EXPECT_EQ(line(i)->runTime()->string(), ZentTimeScore::initWithGameCenterCore(scores[size_t(i)].score).formatTime());
            const bool own = i == c.highlightedLine;
            // A blue component of 110 marks the player's own line; every other name keeps 255.
            EXPECT_EQ(line(i)->playerName()->color().b, own ? 110 : 255) << "line " << i + 1;
        }
        GCRecord* own = menu->ownRecord();
        if (c.ownLineRank) {
            EXPECT_TRUE(shown(own->ndxLabel()));
            EXPECT_EQ(own->ndxLabel()->string(), std::to_string(c.ownLineRank) + ".");
            EXPECT_EQ(own->playerName()->string(), "Me");
            EXPECT_EQ(own->runTime()->string(), ZentTimeScore::initWithGameCenterCore(c.myScore).formatTime());
        } else {
            EXPECT_FALSE(shown(own->ndxLabel()));
            EXPECT_FALSE(shown(own->playerName()));
        }
    }
}

TEST_F(HighScoresMenuTest, AShortBoardShowsOnlyRanksOnTheRemainingLines) {
    seed(3);
    loadBoard();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown(line(i)->ndxLabel()));
        EXPECT_EQ(shown(line(i)->playerName()), i < 3);
        EXPECT_EQ(shown(line(i)->runTime()), i < 3);
    }
    // The third player, P2, has 1000 + 200 = 1200, shown as 12.00.
    EXPECT_EQ(line(2)->runTime()->string(), "12.00");
    EXPECT_EQ(line(9)->ndxLabel()->string(), "10.");
    // The service button flashes 0.1 s after the load.
    ButtonFlashSequence* flash = menu->lastFlashSequence();
    ASSERT_TRUE(flash);
    ASSERT_EQ(flash->buttons().size(), 1u);
    EXPECT_EQ(flash->buttons()[0].get(), menu->gameCenterButton()->button());
    EXPECT_FLOAT_EQ(flash->delays()[0], 0.1f);
}

TEST_F(HighScoresMenuTest, LongAndRightToLeftNamesStayInTheirBox) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string longName(300, 'W');
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";  // two words
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    std::string longHebrew;
    for (int i = 0; i < 40; ++i) longHebrew += "\xD7\xA9";
    std::string manyWords;
    for (int i = 0; i < 40; ++i) manyWords += "word ";
    // The plain long name, the forty words and the forty repeated letters are wider than the name
    // box; the other three fit.
    const std::string names[] = {longName, hebrew, arabic, "Ann\nMarie", manyWords, longHebrew};
    for (int i = 0; i < 6; ++i) service->store().report(kBoard, names[i], 1000 + 100 * i);
    loadBoard();
    // Names that fit are shown whole, on one line.
    EXPECT_EQ(line(1)->playerName()->string(), hebrew);
    EXPECT_EQ(line(2)->playerName()->string(), arabic);
    // The line break inside the name is shown as a space.
    EXPECT_EQ(line(3)->playerName()->string(), "Ann Marie");
    // Wider ones are cut to a start that fits, whole characters only, and an ellipsis.
    const std::string font = CCLabelTTF::fontPathForName(GCRecord::kFont);
    for (int i : {0, 4, 5}) {
        SCOPED_TRACE(i);
        const std::string shownText = line(i)->playerName()->string();
        ASSERT_GT(shownText.size(), ellipsis.size());
        EXPECT_EQ(shownText.substr(shownText.size() - ellipsis.size()), ellipsis);
        const std::string start = shownText.substr(0, shownText.size() - ellipsis.size());
        EXPECT_EQ(names[i].compare(0, start.size(), start), 0) << "a start of the name";
        CCTextBitmap bm;
        // Renders the shown text in the line's own font and size, with no size limit, to measure
        // its real width.
        ASSERT_TRUE(ccRenderText(shownText, font, GCRecord::kFontSize, CCSize(0, 0), kCCTextAlignmentLeft,
                                 kCCVerticalTextAlignmentTop, bm));
        EXPECT_LE(bm.width, GCRecord::kNameWidth);
        // Requiring more than kNameWidth − 30 checks that the cut keeps as much of the name as
        // fits.
        EXPECT_GT(bm.width, GCRecord::kNameWidth - 30) << "no more cut than needed";
    }
    // The name is 40 copies of one two-byte sequence; keeping only whole pairs plus the three-byte
    // ellipsis always gives an odd size.
    EXPECT_EQ(line(5)->playerName()->string().size() % 2, 1u) << "two-byte letters stay whole";
    for (int i = 0; i < 6; ++i) {
        // The label box stays 235 × 28 whether the name was cut or not.
        EXPECT_EQ(line(i)->playerName()->contentSize().width, 235) << i;
        EXPECT_EQ(line(i)->playerName()->contentSize().height, 28) << i;
        EXPECT_TRUE(shown(line(i)->runTime()));
    }
}

TEST_F(HighScoresMenuTest, ALeaderboardThatCannotBeLoadedShowsTheErrorAndNoLines) {
    seed(5);
    loadBoard();
    // A later load that fails: the service answers nothing.
    gc->setCurrentLBData(nullptr);
    menu->onScoresLoaded();
    EXPECT_TRUE(menu->gcError()->visible());
    EXPECT_FALSE(shown(menu->gcLoading()->loadingIcon()));
    for (auto& r : menu->gcRecords()) {
        EXPECT_FALSE(shown(r->ndxLabel()));
        EXPECT_FALSE(shown(r->playerName()));
    }
    EXPECT_FALSE(shown(menu->ownRecord()->ndxLabel()));
}

TEST_F(HighScoresMenuTest, TheFirstFourVideosFillTheVideoLines) {
    menu->onTopVideosLoaded(videos(6));
    EXPECT_FALSE(menu->epError()->visible());
    EXPECT_FALSE(shown(menu->epLoading()->loadingIcon()));
    EXPECT_TRUE(shown(menu->everyplayButton()->menu()));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown(videoLine(i)->watchButton()));
        EXPECT_EQ(videoLine(i)->playerName()->string(), "Runner" + std::to_string(i));
        EXPECT_EQ(videoLine(i)->videoURL(), "https://v/" + std::to_string(i));
        EXPECT_EQ(videoLine(i)->videoData()["thumbnail_url"], "t.jpg") << "the whole entry is kept";
        EXPECT_EQ(videoLine(i)->ndxLabel()->string(), std::to_string(i + 1) + ".");
    }
    // 12345 ms shows as 12.34.
    EXPECT_EQ(videoLine(0)->runTime()->string(), "12.34");
    // The active area covers the four play buttons ± 70.
    ASSERT_TRUE(menu->activeArea());
    // Only the left, top and bottom edges are checked.
    const cpBB a = menu->activeArea()->bb();
    EXPECT_NEAR(a.l, videoLine(0)->buttonCenterPos().x - 70, 1e-6);
    EXPECT_NEAR(a.t, videoLine(0)->buttonCenterPos().y + 70, 1e-6);
    EXPECT_NEAR(a.b, videoLine(3)->buttonCenterPos().y - 70, 1e-6);
    // The service button, then the play buttons flash: 0.1, 0.4 and 0.07 s apart.
    ButtonFlashSequence* flash = menu->lastFlashSequence();
    ASSERT_TRUE(flash);
    ASSERT_EQ(flash->buttons().size(), 5u);
    EXPECT_EQ(flash->buttons()[1].get(), videoLine(0)->button());
    // Five delays: 0.1 s before the service button, 0.4 s before the first play button, then 0.07
    // s before each of the other three.
    EXPECT_EQ(flash->delays(), (std::vector<float>{0.1f, 0.4f, 0.07f, 0.07f, 0.07f}));

    // Entries past the fourth are not shown, so not looked at.
    json withJunk = videos(4);
    withJunk.push_back("not a video");
    menu->onTopVideosLoaded(withJunk);
    EXPECT_FALSE(menu->epError()->visible());
    EXPECT_TRUE(shown(videoLine(3)->watchButton()));

    // Fewer videos than lines: the rest show only their rank.
    menu->onTopVideosLoaded(videos(2));
    EXPECT_TRUE(shown(videoLine(1)->watchButton()));
    EXPECT_FALSE(shown(videoLine(2)->watchButton()));
    EXPECT_FALSE(shown(videoLine(2)->playerName()));
    EXPECT_TRUE(shown(videoLine(2)->ndxLabel()));
}

TEST_F(HighScoresMenuTest, MalformedVideoAnswersShowTheErrorWithNoLines) {
    auto without = [](const char* key) {
        json v = videos(3);
        v[1].erase(key);
        return v;
    };
    auto with = [](const json& entry) {
        json v = videos(1);
        v.push_back(entry);
        return v;
    };
    const std::pair<const char*, json> cases[] = {
        {"not a list", json{{"videos", videos(2)}}},
        {"null", json()},
        {"a list of texts", json::array({"a", "b"})},
        {"an entry lacking metadata", without("metadata")},
        {"an entry lacking its user", without("user")},
        {"an entry lacking its address", without("video_url")},
        {"a name that is a number",
         with(json{{"user", {{"username", 5}}}, {"metadata", {{"level_time", 100}}}, {"video_url", "u"}})},
        {"a time that is text", with(video("x", "12.5", "u"))},
        {"a time that is a list", with(video("x", json::array({1}), "u"))},
        {"metadata that is a list", with(json{{"user", {{"username", "x"}}}, {"metadata", json::array()}, {"video_url", "u"}})},
    };
    for (const auto& [what, answer] : cases) {
        SCOPED_TRACE(what);
        // The good answer fills every line first, so any line left over from it would fail the
        // checks below.
        menu->onTopVideosLoaded(videos(4));  // a good answer first: its lines must go
        menu->onTopVideosLoaded(answer);
        EXPECT_TRUE(menu->epError()->visible());
        EXPECT_FALSE(shown(menu->epLoading()->loadingIcon()));
        for (auto& r : menu->epRecords()) {
            EXPECT_FALSE(shown(r->watchButton()));
            EXPECT_FALSE(shown(r->playerName()));
            EXPECT_FALSE(shown(r->ndxLabel()));
        }
        EXPECT_EQ(menu->activeArea(), nullptr) << "hidden play buttons keep no area";
    }
}

TEST_F(HighScoresMenuTest, OutOfRangeTimesAreShownAsTheLongestTime) {
    const std::pair<json, const char*> cases[] = {
        {json(1e30), "999.99"},     {json(uint64_t(1) << 63), "999.99"}, {json(int64_t(1) << 40), "999.99"},
        {json(12345.9), "12.34"},   {json(0), "0.00"},                   {json(-5000), "Not Available"},
    };
    for (const auto& [millis, text] : cases) {
        SCOPED_TRACE(millis.dump());
        json list = json::array({video("x", millis, "u")});
        menu->onTopVideosLoaded(list);
        EXPECT_FALSE(menu->epError()->visible());
        EXPECT_EQ(videoLine(0)->runTime()->string(), text);
    }
}

TEST_F(HighScoresMenuTest, AnEmptyVideoListShowsNoLinesNoErrorAndKeepsNoArea) {
    open();
    menu->onTopVideosLoaded(json::array());
    EXPECT_FALSE(menu->epError()->visible());
    EXPECT_FALSE(shown(menu->epLoading()->loadingIcon()));
    for (auto& r : menu->epRecords()) EXPECT_FALSE(shown(r->watchButton()));
    EXPECT_EQ(menu->activeArea(), nullptr);
    // The service button flashes after 0.1 s of tick time.
    ZentMenuButon* b = menu->everyplayButton()->button();
    // The eighth tick takes the time past the 0.1 s delay, so the flash should start only then.
    for (int i = 0; i < 7; ++i) world->tick(0, true);  // 0.099 s
    EXPECT_EQ(b->flashTimer(), 0);
    world->tick(0, true);
    EXPECT_GT(b->flashTimer(), 0);
    // Any tap that misses the buttons closes the menu.
    clickAt(700, 400);
    EXPECT_FALSE(menu->fadingIn());
}

TEST_F(HighScoresMenuTest, ADownloadFailureHidesTheLinesAndIsNeverMixedWithAReading) {
    menu->onTopVideosLoaded(videos(4));
    menu->onLoadFailed();
    EXPECT_TRUE(menu->epError()->visible());
    for (auto& r : menu->epRecords()) EXPECT_FALSE(shown(r->playerName()));

    // A failure on another thread while a good answer is read: one of the two wins whole.
    const json good = videos(4);
    // Fifty rounds make it likely that the failure and the reading overlap; in each round every
    // line must agree with the error flag, never showing a mix of the two.
    for (int round = 0; round < 50; ++round) {
        std::thread download([this] { menu->onLoadFailed(); });
        menu->readVideoResults(good);
        download.join();
        const bool error = menu->epError()->visible();
        for (auto& r : menu->epRecords()) ASSERT_EQ(shown(r->playerName()), !error) << "round " << round;
    }
}

TEST_F(HighScoresMenuTest, PlayAndServiceButtonsOpenTheServicesScreensWithoutClosingTheMenu) {
    auto v = std::make_unique<LocalVideoService>(docs / "top_videos.json");
    LocalVideoService* videoService = v.get();
    VideoService::setInstance(std::move(v));
    seed(2);
    loadBoard();
    open();
    menu->onTopVideosLoaded(videos(2));
    // A play button plays its video in the service's player, the game paused meanwhile; the local
    // service's player closes at once and the game goes on.
    const CCPoint p = videoLine(1)->buttonCenterPos();
    clickAt(p.x + 20, p.y + 20);
    EXPECT_EQ(videoLine(1)->nPlayRequests(), 1);
    EXPECT_EQ(videoService->viewsAsked(), (std::vector<std::string>{"video"}));
    // The local service's player closes at once, so the director is no longer paused when control
    // returns.
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(menu->fadingIn());
    // The video service's button opens its own view.
    const CCPoint e = menu->everyplayButton()->button()->convertToWorldSpace(CCPoint(48, 48));
    clickAt(e.x, e.y);
    EXPECT_EQ(videoService->viewsAsked().back(), "service view");
    // The leaderboard service's button opens its screen over the scene.
    const CCPoint g = menu->gameCenterButton()->button()->convertToWorldSpace(CCPoint(48, 48));
    clickAt(g.x, g.y);
    EXPECT_TRUE(gc->gcViewShown());
    EXPECT_TRUE(menu->fadingIn());
    // Closes the leaderboard screen before TearDown and removes the video service so later tests
    // do not see it.
    gc->gameCenterViewControllerDidFinish();
    VideoService::setInstance(nullptr);
}

TEST_F(HighScoresMenuTest, ClosingTellsTheHostOnce) {
    open();
    clickAt(700, 100);
    EXPECT_FALSE(menu->fadingIn());
    // Forty more ticks run well past the close; the host must still have been told only once.
    for (int i = 0; i < 40; ++i) menu->tick(GameRunner::timeStep());
    EXPECT_EQ(host.hidden, 1);
}
