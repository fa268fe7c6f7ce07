// Level-order graphs built from records that share an ID: the later record replaces the earlier in
// every table, nothing keeps pointing at the replaced one, and the log names both.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"

namespace {

RefPtr<SpriteData> sprite(const std::string& id, const std::vector<std::pair<std::string, std::string>>& custom) {
    std::string entries;
    for (const auto& [k, v] : custom) entries += "<key>" + k + "</key><string>" + v + "</string>";
    return SpriteData::initWithData(parsePlist(plistDoc("<dict><key>id</key><string>" + id +
                                                        "</string><key>pos</key><string>{0, 0}</string>"
                                                        "<key>custom_data</key><dict>" + entries + "</dict></dict>")),
                                    nullptr);
}

std::vector<SpriteData*> raw(const std::vector<RefPtr<SpriteData>>& records) {
    std::vector<SpriteData*> out;
    for (const auto& r : records) out.push_back(r.get());
    return out;
}

// Every raw pointer of the graph is a node or lock the graph holds under its ID.
void expectOnlyHeldRecords(const LevelOrder2& g) {
    for (const auto& [file, node] : g.nodesByLevelName) {
        auto held = g.nodesByID.find(node->nodeName);
        ASSERT_NE(held, g.nodesByID.end()) << file;
        EXPECT_EQ(held->second.get(), node) << file;
    }
    for (const auto& [name, node] : g.allLevelNodes) EXPECT_EQ(g.nodesByID.at(name).get(), node) << name;
    for (const auto& [area, lock] : g.locksByArea) EXPECT_EQ(g.locksByID.at(lock->nodeName).get(), lock) << area;
    for (const auto& [name, node] : g.nodesByID)
        for (LevelData* next : {node->nextNodeOnBronze, node->nextNodeOnSecret, node->additionalNextNodeOnBronze})
            if (next) { EXPECT_EQ(g.nodesByID.at(next->nodeName).get(), next) << name; }
}

TEST(LevelOrderDuplicateIDs, ACopiedNodeWithAnotherLevelFileReplacesTheFirst) {
    // A map node copied with its level file changed, between a node that leads to it and one it leads to.
    std::vector<RefPtr<SpriteData>> nodes = {
        sprite("node_a", {{"levelFile", "level_a"}, {"nextLevelOnBronze", "node_b"}}),
        sprite("node_b", {{"levelFile", "level_b"}, {"levelScreenName", "First B"}, {"leaderboardID", "LB_FIRST"},
                          {"dwLevelFile", "dw_first"}, {"leadsToLock", "lock_1"}, {"nextLevelOnBronze", "node_c"}}),
        sprite("node_c", {{"levelFile", "level_c"}}),
        sprite("node_b", {{"levelFile", "level_b2"}, {"levelScreenName", "Second B"}, {"leaderboardID", "LB_SECOND"},
                          {"nextLevelOnBronze", "node_c"}}),
    };
    std::vector<RefPtr<SpriteData>> locks = {sprite("lock_1", {{"worldKey", "F"}, {"nStarsRequired", "3"}})};
    StderrCapture log;
    RefPtr<LevelOrder2> g = LevelOrder2::initWithLevelData(raw(nodes), {}, {}, raw(locks));
    const std::string text = log.text();
    EXPECT_NE(text.find("node_b"), std::string::npos) << text;
    EXPECT_NE(text.find("\"level_b\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"level_b2\""), std::string::npos) << text;

    ASSERT_EQ(g->nodesByID.size(), 3u);
    EXPECT_EQ(g->nodesByID.at("node_b")->levelFile, "level_b2");
    EXPECT_EQ(g->allLevelNodes.size(), 3u);
    EXPECT_EQ(g->nodesByLevelName.count("level_b"), 0u);
    expectOnlyHeldRecords(*g);
    // Nothing of the replaced record is left: its level, its twin and its lock.
    EXPECT_EQ(g->allLevels, (std::set<std::string>{"level_a", "level_b2", "level_c"}));
    EXPECT_TRUE(g->dwToLW.empty());
    EXPECT_TRUE(g->lwToDW.empty());
    EXPECT_TRUE(g->locksByID.at("lock_1")->opensFromLevelNodes.empty());

    // Every question by level file reads the kept node, or answers as for an unknown level.
    EXPECT_EQ(g->levelCleanName("level_b2"), "Second B");
    EXPECT_EQ(g->leaderBoardOfLevel("level_b2"), "LB_SECOND");
    EXPECT_EQ(g->levelCleanName("level_b"), "?");
    EXPECT_EQ(g->levelNdxString("level_b"), "?");
    EXPECT_EQ(g->leaderBoardOfLevel("level_b"), std::nullopt);
    EXPECT_EQ(g->levelNodeForDWORLW("dw_first"), nullptr);
    EXPECT_FALSE(g->levelUnlocked("level_b"));
    g->updateOpenLevelNames(nullptr, 0, "level_a");
    g->updateOpenLevelNames(nullptr, 0, "level_b");
    EXPECT_EQ(g->resentlyUnlockedNodes, (std::set<std::string>{"node_b"}));
    // The links run through the kept node.
    LevelData* a = g->nodesByLevelName.at("level_a");
    ASSERT_TRUE(a->nextNodeOnBronze);
    EXPECT_EQ(a->nextNodeOnBronze->levelFile, "level_b2");
    EXPECT_EQ(g->nodesByID.at("node_c")->bronzeLinesIn.count("node_b"), 1u);
    EXPECT_EQ(g->nodesByID.at("node_c")->bronzeLinesIn.at("node_b"), g->nodesByID.at("node_b").get());
}

TEST(LevelOrderDuplicateIDs, TwoLocksWithOneIDKeepTheLaterAndItsAreaOnly) {
    std::vector<RefPtr<SpriteData>> locks = {sprite("lock", {{"worldKey", "F"}, {"nStarsRequired", "3"}}),
                                             sprite("lock", {{"worldKey", "C"}, {"nStarsRequired", "9"}})};
    std::vector<RefPtr<SpriteData>> nodes = {sprite("n", {{"levelFile", "l"}, {"leadsToLock", "lock"}})};
    StderrCapture log;
    RefPtr<LevelOrder2> g = LevelOrder2::initWithLevelData(raw(nodes), {}, {}, raw(locks));
    const std::string text = log.text();
    EXPECT_NE(text.find("\"F\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"C\""), std::string::npos) << text;
    ASSERT_EQ(g->locksByID.size(), 1u);
    EXPECT_EQ(g->locksByArea.count("F"), 0u);
    ASSERT_EQ(g->locksByArea.count("C"), 1u);
    EXPECT_EQ(g->locksByArea.at("C")->nStarsRequired, 9);
    EXPECT_EQ(g->locksByArea.at("C")->opensFromLevelNodes, (std::set<std::string>{"n"}));
    expectOnlyHeldRecords(*g);
}

TEST(LevelOrderDuplicateIDs, DistinctIDsSharingALevelFileStayAsBefore) {
    // Not a duplicate ID: both nodes are kept and the later one answers for the shared level file.
    std::vector<RefPtr<SpriteData>> nodes = {sprite("one", {{"levelFile", "shared"}, {"levelScreenName", "One"}}),
                                             sprite("two", {{"levelFile", "shared"}, {"levelScreenName", "Two"}})};
    StderrCapture log;
    RefPtr<LevelOrder2> g = LevelOrder2::initWithLevelData(raw(nodes), {}, {}, {});
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(g->nodesByID.size(), 2u);
    EXPECT_EQ(g->levelCleanName("shared"), "Two");
    expectOnlyHeldRecords(*g);
}

}  // namespace
