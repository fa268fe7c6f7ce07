// Tile states: picture names, the states the developer tool builds from the strokes of each unlock,
// merging them, the unlock orders, the file's round trip and the damaged files it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "worldmap/BrushTestSupport.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTileStateStore.h"
#include "worldmap/brush/MapHijackLayer.h"

using namespace brushtest;

namespace {

// Adds the areas in the order given, so pathOf({"T", "C"}) and pathOf({"C", "T"}) are different
// paths; the store's lookups compare that order, as the C-then-T case in MarkingUnlocksAndMerging
// shows.
RefPtr<MapOpeningPath> pathOf(std::initializer_list<const char*> areas) {
    RefPtr<MapOpeningPath> p = makeRef<MapOpeningPath>();
    for (const char* a : areas) p->unsafeAddPart(a);
    return p;
}

// A stroke that has stamped once at the point (its box: 128 x 0.25 units around it).
RefPtr<BrushFill> strokeAt(const std::string& id, cpVect at) {
    // The fill is attached to a layer before it stamps, since spawnBrushAt takes the layer. The
    // single stamp at `at` with direction (1, 0) decides which tile boxes the stroke touches: the
    // test below reads (500, 500) as tile 0 and (1500, 300) as tile 2.
    RefPtr<BrushFill> b = BrushFill::initWithSettings(plainStroke({at}), id, false, BRUSH_LINE_TAG);
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {b}}}, BRUSH_FILL);
    b->spawnBrushAt(at, cpv(1, 0), layer.get());
    return b;
}

std::vector<BrushBox> mapTileBoxes() {
    // Box i spans 1024 x 1024 units from tile i's offset, so each box's index in the vector is its
    // tile number for markAdditionalUnlocks.
    std::vector<BrushBox> boxes;
    for (int i = 0; i < MapHijackLayer::kMapTiles; ++i) {
        const cpVect o = MapHijackLayer::mapTileOffset(i);
        boxes.push_back(BrushBox::of(o.x, o.y, o.x + 1024, o.y + 1024));
    }
    return boxes;
}

// What a store says, in one text per tile state, for comparing stores.
std::vector<std::string> summary(const BrushTileStateStore& store) {
    // Each line joins the tile key, the state's own tileNdx, its picture name, its stroke
    // description and every path's description. Two stores therefore compare equal only if all of
    // these match, in the same iteration order.
    std::vector<std::string> out;
    for (const auto& [tile, states] : store.allKnownTileStates)
        for (const auto& s : states) {
            std::string line = std::to_string(tile) + "/" + std::to_string(s->tileNdx) + " " + s->tileTexture + s->description() + " |";
            for (const auto& p : s->possiblePathsToState) line += " [" + p->description() + "]";
            out.push_back(line);
        }
    return out;
}

}  // namespace

// A picture name is "brush_tile_" and the tile number, then "_" and each opened area in order:
// tile 7 with {"T", "F"} gives "brush_tile_7_T_F".
TEST(TileStates, PictureNames) {
    EXPECT_EQ(TileState::textureNameForTileNdx(0, {}), "brush_tile_0");
    EXPECT_EQ(TileState::textureNameForTileNdx(7, {"T", "F"}), "brush_tile_7_T_F");
    EXPECT_EQ(TileState::initWithUnlocks(pathOf({"T", "F", "M"}).get(), 3, {})->tileTexture, "brush_tile_3_T_F_M");
    RefPtr<BrushTileStateStore> store = BrushTileStateStore::init();
    // The empty path gives the plain tile name even from a store with no states. A non-empty path
    // that no state lists falls back to the saved-file name below.
    EXPECT_EQ(store->tileTextureForCurrentState(4, pathOf({}).get()), "brush_tile_4");
    // A path no state lists gives the fallback name.
    EXPECT_EQ(store->tileTextureForCurrentState(4, pathOf({"T"}).get()), "test_brush_save_4.png");
}

TEST(TileStates, MarkingUnlocksAndMerging) {
    RefPtr<BrushTileStateStore> store = BrushTileStateStore::init();
    const std::vector<BrushBox> tiles = mapTileBoxes();
    // Opening T paints tile 0; opening C after it paints tile 0 again and tile 2; opening C first
    // (from the empty path) paints tile 2 only.
    RefPtr<BrushFill> t1 = strokeAt("t1", cpv(500, 500)), c1 = strokeAt("c1", cpv(1500, 300)), c2 = strokeAt("c2", cpv(600, 400));
    RefPtr<MapOpeningPath> none = pathOf({}), t = pathOf({"T"});
    // Each call records one unlock: the area opened, the path it was opened from, and the strokes
    // it adds. Only tiles whose boxes a stroke touches get a new state.
    store->markAdditionalUnlocks("T", tiles, none.get(), {t1.get()});
    store->markAdditionalUnlocks("C", tiles, t.get(), {c1.get(), c2.get()});
    store->markAdditionalUnlocks("C", tiles, none.get(), {c1.get()});

    EXPECT_EQ(store->tileTextureForCurrentState(0, t.get()), "brush_tile_0_T");
    EXPECT_EQ(store->tileTextureForCurrentState(0, pathOf({"T", "C"}).get()), "brush_tile_0_T_C");
    EXPECT_EQ(store->tileTextureForCurrentState(2, pathOf({"T", "C"}).get()), "brush_tile_2_T_C");
    // Untouched tiles keep their picture along every path.
    EXPECT_EQ(store->tileTextureForCurrentState(5, pathOf({"T", "C"}).get()), "brush_tile_5");
    EXPECT_EQ(store->tileTextureForCurrentState(0, pathOf({"C"}).get()), "brush_tile_0");
    // Order matters: C then T is no path of these states.
    EXPECT_EQ(store->tileTextureForCurrentState(2, pathOf({"C", "T"}).get()), "test_brush_save_2.png");
    // Tile 2 holds three states at this point, so the merge below must bring that count down by
    // exactly one.
    ASSERT_EQ(store->allKnownTileStates[2].size(), 3u);

    // Tile 2 after T, C and after C alone holds the same stroke set {c1}: the two merge into one
    // state reached by both paths, named by the shorter name.
    store->combineSimilarStates();
    ASSERT_EQ(store->allKnownTileStates[2].size(), 2u);
    // The merged state is read as the last entry, so this test relies on combineSimilarStates
    // leaving it at the back.
    const RefPtr<TileState>& merged = store->allKnownTileStates[2].back();
    EXPECT_EQ(merged->tileTexture, "brush_tile_2_C");
    // The description lists the state's strokes, each after ", ": the single stroke c1 gives ",
    // c1".
    EXPECT_EQ(merged->description(), ", c1");
    EXPECT_TRUE(merged->matchesUnlockPath(pathOf({"T", "C"}).get()));
    EXPECT_TRUE(merged->matchesUnlockPath(pathOf({"C"}).get()));
    EXPECT_EQ(store->tileTextureForCurrentState(2, pathOf({"T", "C"}).get()), "brush_tile_2_C");
}

TEST(TileStates, UnlockOrders) {
    struct Case {
        const char* area;
        std::set<std::string> open;
        bool valid;
    } cases[] = {
        {"T", {}, true},          {"F", {}, false},          {"F", {"T"}, true},           {"C", {"T"}, false},
        {"C", {"F"}, true},       {"P", {"F"}, true},        {"S", {"C"}, true},           {"S", {"F"}, false},
        {"V", {"C"}, false},      {"V", {"M"}, true},        {"B", {"S", "V", "P"}, false}, {"B", {"S", "V", "P", "F"}, true},
        {"X", {"T", "F"}, false},
    };
    // Each case checks whether `area` may open next when exactly the `open` set is already open.
    // For example, F needs T, C needs F, B needs all of S, V, P and F, and the unknown area X is
    // refused. The area name is printed on a failure.
    for (const Case& c : cases) EXPECT_EQ(MapPathPermutator::validNext(c.area, c.open), c.valid) << c.area;

    // With false, only complete orders are returned. Each must open all eight areas and begin T,
    // F.
    const auto orders = MapPathPermutator::allPossiblePaths(false);
    ASSERT_FALSE(orders.empty());
    bool sRightAfterC = false;
    for (const auto& p : orders) {
        ASSERT_EQ(p->openedParts.size(), 8u);
        EXPECT_EQ(p->openedParts[0], "T");
        EXPECT_EQ(p->openedParts[1], "F");
        auto c = std::find(p->openedParts.begin(), p->openedParts.end(), "C");
        auto m = std::find(p->openedParts.begin(), p->openedParts.end(), "M");
        // This looks for at least one order where S comes directly after C while M is still to
        // come. It shows that S does not have to wait for M.
        if (c + 1 != p->openedParts.end() && *(c + 1) == "S" && m > c) sRightAfterC = true;
    }
    EXPECT_TRUE(sRightAfterC);
    // Prefixes: distinct, every one a start of some complete order.
    const auto prefixes = MapPathPermutator::allPossiblePaths(true);
    std::set<std::string> seen;
    for (const auto& p : prefixes) EXPECT_TRUE(seen.insert(p->description()).second) << p->description();
    EXPECT_TRUE(seen.count("T"));
    EXPECT_TRUE(seen.count("T_F_C_S"));
    EXPECT_FALSE(seen.count("T_C"));
}

class TileStateFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from sharing one
        // directory. TearDown removes the directory with its contents.
        dir = std::filesystem::temp_directory_path() / ("zent-tile-states-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(TileStateFile, RoundTrip) {
    RefPtr<BrushTileStateStore> store = BrushTileStateStore::init();
    RefPtr<BrushFill> t1 = strokeAt("t1", cpv(500, 500)), c1 = strokeAt("c1", cpv(1500, 1300));
    store->markAdditionalUnlocks("T", mapTileBoxes(), pathOf({}).get(), {t1.get()});
    // The second unlock repeats t1 alongside c1. The saved file must keep each tile's states and
    // their paths exactly, which the summary comparison checks.
    store->markAdditionalUnlocks("F", mapTileBoxes(), pathOf({"T"}).get(), {c1.get(), t1.get()});
    ASSERT_TRUE(store->save(dir / "tile_states.data"));
    RefPtr<BrushTileStateStore> back = BrushTileStateStore::loadFromFile(dir / "tile_states.data");
    ASSERT_TRUE(back);
    EXPECT_EQ(summary(*back), summary(*store));
    // The lookup must work from the loaded store itself, not only match the summary of the
    // original.
    EXPECT_EQ(back->tileTextureForCurrentState(3, pathOf({"T", "F"}).get()), "brush_tile_3_T_F");
    // A missing file gives no store.
    EXPECT_FALSE(BrushTileStateStore::loadFromFile(dir / "nothing.data"));
    // The archive of another writer (the fuzz seed) reads the same way.
    RefPtr<BrushTileStateStore> seed =
        BrushTileStateStore::loadFromFile(std::filesystem::path(ZENT_SOURCE_DIR) / "fuzz/corpus/tile_states/two_tiles.bplist");
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->tileTextureForCurrentState(0, pathOf({"T", "F"}).get()), "brush_tile_0_T");
    EXPECT_EQ(seed->tileTextureForCurrentState(3, pathOf({"T", "F", "C"}).get()), "brush_tile_3");
}

namespace {

// A state object as the archive holds it, with each field given (null leaves it out).
ArchiveRef stateObject(ArchiveRef tileNdx, ArchiveRef texture, ArchiveRef brushes, ArchiveRef paths) {
    // A null argument leaves that key out of the archive. This is how the "no tile number" and "no
    // paths" cases are built.
    ArchiveRef s = ArchiveObject::object("TileState");
    KeyedEncoder coder(s);
    if (tileNdx) coder.encodeObject("tile_ndx", tileNdx);
    if (texture) coder.encodeObject("tile_texture", texture);
    if (brushes) coder.encodeObject("brush_ids", brushes);
    if (paths) coder.encodeObject("possible_paths", paths);
    return s;
}

// Passing another class name gives a path object that the loader must refuse even though its
// fields are well formed.
ArchiveRef pathObject(std::vector<std::string> names, const char* cls = "MapOpeningPath") {
    ArchiveRef p = ArchiveObject::object(cls);
    std::vector<ArchiveRef> items;
    for (auto& n : names) items.push_back(ArchiveObject::string(n));
    KeyedEncoder(p).encodeObject("map_opening_order", ArchiveObject::array(items));
    return p;
}

// A null key leaves the dictionary empty. Otherwise `states` is filed under `key` as the list for
// that tile.
ArchiveRef storeObject(ArchiveRef key, ArchiveRef states, const char* cls = "BrushTileStateStore") {
    ArchiveRef root = ArchiveObject::object(cls);
    ArchiveRef dict = ArchiveObject::dictionary();
    if (key) dict->setEntry(key, states);
    KeyedEncoder(root).encodeObject("known_tile_states", dict);
    return root;
}

// This state says tile 1, which matches the key 1 that storeObject and `one` file it under. The
// "state of another tile" case breaks exactly that match by using 2.
ArchiveRef goodState() {
    return stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("brush_tile_1_T"),
                       ArchiveObject::set({ArchiveObject::string("t1")}), ArchiveObject::array({pathObject({"T"})}));
}

}  // namespace

TEST_F(TileStateFile, DamagedFilesAreRefused) {
    // The well-formed file reads.
    std::vector<uint8_t> good = KeyedArchive::archivedDataWithRootObject(storeObject(ArchiveObject::number(int64_t(1)),
                                                                                     ArchiveObject::array({goodState()})));
    std::string why;
    // The reason fromData gives is printed only if a file that should read is refused.
    ASSERT_TRUE(BrushTileStateStore::fromData(good.data(), good.size(), &why)) << why;

    // Files a single state under tile 1, so each case below differs from a good file in one field
    // only.
    auto one = [](ArchiveRef state) { return storeObject(ArchiveObject::number(int64_t(1)), ArchiveObject::array({state})); };
    struct Case {
        const char* what;
        ArchiveRef root;
    } cases[] = {
        {"another root class", storeObject(ArchiveObject::number(int64_t(1)), ArchiveObject::array({goodState()}), "SavedStats")},
        {"root is a text", ArchiveObject::string("tile states")},
        {"tile number 10", storeObject(ArchiveObject::number(int64_t(10)), ArchiveObject::array({goodState()}))},
        {"tile number -1", storeObject(ArchiveObject::number(int64_t(-1)), ArchiveObject::array({goodState()}))},
        {"tile number as text", storeObject(ArchiveObject::string("1"), ArchiveObject::array({goodState()}))},
        {"states are no list", storeObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("x"))},
        {"state of another class", storeObject(ArchiveObject::number(int64_t(1)), ArchiveObject::array({pathObject({"T"})}))},
        {"state of another tile", one(stateObject(ArchiveObject::number(int64_t(2)), ArchiveObject::string("b"),
                                                  ArchiveObject::set({}), ArchiveObject::array({})))},
        {"no tile number", one(stateObject(nullptr, ArchiveObject::string("b"), ArchiveObject::set({}), ArchiveObject::array({})))},
        {"picture in a folder", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("../../etc/x"),
                                                ArchiveObject::set({}), ArchiveObject::array({})))},
        {"empty picture name", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string(""),
                                               ArchiveObject::set({}), ArchiveObject::array({})))},
        {"stroke ID a number", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("b"),
                                               ArchiveObject::set({ArchiveObject::number(int64_t(3))}), ArchiveObject::array({})))},
        {"no paths", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("b"), ArchiveObject::set({}), nullptr))},
        {"path names no area", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("b"), ArchiveObject::set({}),
                                               ArchiveObject::array({pathObject({"T", "Q"})})))},
        {"path of another class", one(stateObject(ArchiveObject::number(int64_t(1)), ArchiveObject::string("b"),
                                                  ArchiveObject::set({}), ArchiveObject::array({pathObject({"T"}, "TileState")})))},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(c.root);
        // `why` is cleared first, so a message left over from an earlier case cannot satisfy the
        // check that this case gave its own reason.
        why.clear();
        EXPECT_FALSE(BrushTileStateStore::fromData(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Not an archive at all, or cut short.
    const std::string text = "tile states";
    // Plain text and a file cut to half its length must both be refused. So must a null pointer
    // with length zero.
    EXPECT_FALSE(BrushTileStateStore::fromData(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why));
    EXPECT_FALSE(BrushTileStateStore::fromData(good.data(), good.size() / 2, &why));
    EXPECT_FALSE(BrushTileStateStore::fromData(nullptr, 0, &why));
    // A damaged file on disk gives no store, so the map paints from its strokes.
    ASSERT_TRUE(Files::writeAtomically(dir / "tile_states.data", good.data(), good.size() / 2));
    EXPECT_FALSE(BrushTileStateStore::loadFromFile(dir / "tile_states.data"));
}
