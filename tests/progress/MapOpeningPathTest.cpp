// The map opening path: the unlock rule over a small level order, copying and comparison, and
// its keyed-archive coding including damaged archives.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "platform/KeyedArchive.h"
#include "progress/SavedStats.h"
#include "worldmap/MapOpeningPath.h"

namespace {

// Progress that knows only which locked areas were opened.
class UnlockedAreas : public SavedStats {
public:
    std::set<std::string> unlockedAreas() override { return areas; }
    std::set<std::string> areas;
};

struct Node {
    std::string level, area, nextOnBronze, additionalOnBronze, nextOnSecret;
};

RefPtr<SpriteData> nodeRecord(const Node& n) {
    auto entry = [](const char* key, const std::string& v) {
        return v.empty() ? std::string() : "<key>" + std::string(key) + "</key><string>" + v + "</string>";
    };
    return SpriteData::initWithData(
        parsePlist(plistDoc("<dict><key>id</key><string>node_" + n.level + "</string><key>custom_data</key><dict>" +
                            entry("levelFile", n.level) + entry("levelNodeArea", n.area) +
                            entry("nextLevelOnBronze", n.nextOnBronze.empty() ? "" : "node_" + n.nextOnBronze) +
                            entry("addiotionalNextLevelOnBronze",
                                  n.additionalOnBronze.empty() ? "" : "node_" + n.additionalOnBronze) +
                            entry("nextLevelOnGold", n.nextOnSecret.empty() ? "" : "node_" + n.nextOnSecret) +
                            "</dict></dict>")),
        nullptr);
}

class MapOpeningPathTest : public testing::Test {
protected:
    void SetUp() override {
        SavedStats::setInstance(&progress);
        // j_tutorial_01 (T) leads to t2 (T); t2 to c1 (C) and, on bronze too, f1 (F, locked);
        // c1's secret leads to m1 (M); c1's bronze to s1 (S, locked).
        const std::vector<Node> nodes = {
            {"j_tutorial_01", "T", "t2", "", ""},
            {"t2", "T", "c1", "m2", ""},
            {"m2", "M", "", "", ""},
            {"c1", "C", "s1", "", "m1"},
            {"m1", "M", "", "", ""},
            {"s1", "S", "", "", ""},
            {"f0", "F", "", "", ""},
            {"t3", "T", "f0", "c1", ""},
        };
        std::vector<SpriteData*> raw;
        for (const Node& n : nodes) {
            records.push_back(nodeRecord(n));
            raw.push_back(records.back().get());
        }
        order = LevelOrder2::initWithLevelData(raw, {}, {}, {});
    }
    void TearDown() override {
        order = nullptr;
        SavedStats::setInstance(nullptr);
    }

    static std::vector<std::string> parts(const MapOpeningPath& p) { return p.openedParts; }

    UnlockedAreas progress;
    std::vector<RefPtr<SpriteData>> records;
    RefPtr<LevelOrder2> order;
};

TEST_F(MapOpeningPathTest, ANewGameGetsItsFirstAreaFromTheFirstLevelOnly) {
    MapOpeningPath path;
    path.updatePathFromLevel("t2", 0);  // T is not open yet and t2 is not the first level
    EXPECT_TRUE(path.openedParts.empty());

    path.updatePathFromLevel("j_tutorial_01", 0);
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T"}));
    path.updatePathFromLevel("j_tutorial_01", 0);  // repeated goals change nothing
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T"}));
}

TEST_F(MapOpeningPathTest, GoalColoursOpenTheirNextNodesAreasInOrder) {
    MapOpeningPath path;
    path.unsafeAddPart("T");
    path.updatePathFromLevel("t2", 2);  // gold never opens anything
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T"}));
    path.updatePathFromLevel("t2", 7);
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T"}));

    path.updatePathFromLevel("t2", 0);  // bronze: next node's area, then the additional one's
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T", "C", "M"}));

    MapOpeningPath secret;
    secret.unsafeAddPart("C");
    secret.updatePathFromLevel("c1", 1);  // silver opens only the secret node's area
    EXPECT_EQ(parts(secret), (std::vector<std::string>{"C", "M"}));

    path.updatePathFromLevel("no_such_level", 0);
    path.updatePathFromLevel("m1", 0);  // a node without successors
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T", "C", "M"}));
    path.addUnlocksOf(nullptr);
    EXPECT_EQ(path.openSet(), (std::set<std::string>{"T", "C", "M"}));
}

TEST_F(MapOpeningPathTest, LockedAreasOpenOnlyThroughTheirLock) {
    MapOpeningPath path;
    path.unsafeAddPart("T");
    EXPECT_TRUE(path.worldLocked("F"));
    EXPECT_FALSE(path.worldLocked("C"));
    EXPECT_FALSE(path.worldLocked("unknown"));

    path.updatePathFromLevel("t3", 0);  // F is still locked: only the additional node's C opens
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T", "C"}));

    // The lock opens: the progress store appends F itself; a repeated goal adds nothing more.
    progress.areas.insert("F");
    EXPECT_FALSE(path.worldLocked("F"));
    path.unsafeAddPart("F");
    path.updatePathFromLevel("t3", 0);
    EXPECT_EQ(parts(path), (std::vector<std::string>{"T", "C", "F"}));

    SavedStats::setInstance(nullptr);  // without progress every area that starts locked is locked
    EXPECT_TRUE(path.worldLocked("F"));
}

TEST_F(MapOpeningPathTest, CopiesComparisonAndDescription) {
    RefPtr<MapOpeningPath> path = MapOpeningPath::initWithFirstLevelUnlocked(true);
    EXPECT_EQ(path->description(), "");
    EXPECT_TRUE(path->samePathAs(makeRef<MapOpeningPath>().get()));
    EXPECT_TRUE(path->samePathAs(nullptr));
    EXPECT_FALSE(path->removeLastPathPart());

    path->unsafeAddPart("T");
    EXPECT_EQ(path->description(), "T");
    path->unsafeAddPart("C");
    RefPtr<MapOpeningPath> copy = path->clonedPath();
    RefPtr<MapOpeningPath> longer = path->pathAddingPart("F");
    EXPECT_TRUE(copy->samePathAs(path.get()));
    EXPECT_EQ(longer->description(), "T_C_F");
    EXPECT_EQ(path->description(), "T_C");  // the receiver is unchanged
    EXPECT_FALSE(longer->samePathAs(path.get()));

    MapOpeningPath reversed;
    reversed.unsafeAddPart("C");
    reversed.unsafeAddPart("T");
    EXPECT_FALSE(reversed.samePathAs(path.get()));

    copy->unsafeAddPart("M");  // independent lists
    EXPECT_EQ(path->openedParts.size(), 2u);
    EXPECT_EQ(copy->removeLastPathPart(), "M");
    EXPECT_FALSE(copy->worldAllreadyOpen("M"));

    // The unchecked append may repeat a name; the set keeps it once.
    path->unsafeAddPart("T");
    EXPECT_EQ(path->description(), "T_C_T");
    EXPECT_EQ(path->openSet(), (std::set<std::string>{"T", "C"}));
    path->reset();
    EXPECT_TRUE(path->openSet().empty());
}

// ---- coding ----

std::vector<uint8_t> archived(const ArchiveRef& root) { return KeyedArchive::archivedDataWithRootObject(root); }

RefPtr<MapOpeningPath> readBack(const std::vector<uint8_t>& bytes) {
    return MapOpeningPath::decode(KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size()));
}

TEST(MapOpeningPathCoding, RoundTripKeepsTheOrderAndDuplicates) {
    MapOpeningPath path;
    for (const char* p : {"T", "C", "F", "M", "T"}) path.unsafeAddPart(p);
    RefPtr<MapOpeningPath> back = readBack(archived(ArchiveObject::encode(path)));
    EXPECT_EQ(back->openedParts, path.openedParts);
    EXPECT_EQ(back->openSet(), (std::set<std::string>{"T", "C", "F", "M"}));

    // Written as the class with its one list entry.
    ArchiveRef node = ArchiveObject::encode(path);
    EXPECT_EQ(node->className(), "MapOpeningPath");
    ASSERT_EQ(node->fields().size(), 1u);
    EXPECT_EQ(node->fields()[0].key, "map_opening_order");

    EXPECT_TRUE(readBack(archived(ArchiveObject::encode(MapOpeningPath())))->openedParts.empty());
}

TEST(MapOpeningPathCoding, DamagedArchivesReadAsEmptyOrDropBadEntries) {
    testing::internal::CaptureStderr();
    auto object = [](ArchiveRef list) {
        ArchiveRef o = ArchiveObject::object("MapOpeningPath");
        KeyedEncoder coder(o);
        if (list) coder.encodeObject("map_opening_order", list);
        return o;
    };
    // No list at all: an empty path, silently (an older archive).
    EXPECT_TRUE(readBack(archived(object(nullptr)))->openedParts.empty());
    // A list of the wrong type, the wrong class, a plain value: empty paths.
    EXPECT_TRUE(readBack(archived(object(ArchiveObject::string("T_C"))))->openedParts.empty());
    EXPECT_TRUE(readBack(archived(object(ArchiveObject::dictionary())))->openedParts.empty());
    ArchiveRef other = ArchiveObject::object("SettingsData");
    KeyedEncoder(other).encodeObject("map_opening_order", ArchiveObject::array({ArchiveObject::string("T")}));
    EXPECT_TRUE(readBack(archived(other))->openedParts.empty());
    EXPECT_TRUE(readBack(archived(ArchiveObject::number(int64_t(4))))->openedParts.empty());
    EXPECT_TRUE(MapOpeningPath::decode(nullptr)->openedParts.empty());
    // Entries that are not area names are dropped; the rest keep their order.
    ArchiveRef mixed = ArchiveObject::array({ArchiveObject::string("T"), ArchiveObject::number(int64_t(2)),
                                             ArchiveObject::string("Z"), ArchiveObject::string(""),
                                             ArchiveObject::array(), ArchiveObject::string("C")});
    EXPECT_EQ(readBack(archived(object(mixed)))->openedParts, (std::vector<std::string>{"T", "C"}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("not a list"), std::string::npos);
    EXPECT_NE(log.find("entry 1 is not a map area name"), std::string::npos);
}

}  // namespace
