// The map built from saved progress whose unlocked areas are lost, damaged or disagree with the
// opening path: every area on the path is open, so the levels reached in it have their buttons,
// its lock is gone, and the mended set is said in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "level/LevelOrder2.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "progress/SavedStats.h"
#include "worldmap/MapAppFixture.h"
#include "worldmap/MapOpeningPath.h"

namespace fs = std::filesystem;

namespace {

class MapSavedAreas : public testsupport::MapAppFixture {
protected:
    MapSavedAreas() : MapAppFixture("map-saved-areas") {}

    // The progress of half the levels with the cave "F" added to its opening path, its
    // "unlockedAreas" changed by `edit` (the root object's fields); written as the saved file.
    void writeProgress(const std::function<ArchiveRef(const ArchiveRef&)>& edit) {
        auto bytes = Files::readBytes(testsupport::mapFixture("half_the_levels.data"));
        ASSERT_TRUE(bytes);
        std::unique_ptr<SavedStats> base = SavedStats::fromData(bytes->data(), bytes->size(), nullptr);
        ASSERT_TRUE(base);
        RefPtr<MapOpeningPath> path = base->currentMapPath()->clonedPath();
        ASSERT_FALSE(path->worldAllreadyOpen("F")) << "the fixture's cave is still closed";
        path->unsafeAddPart("F");
        const std::vector<uint8_t> data = base->archivedData();
        ArchiveRef root = KeyedArchive::unarchiveObjectWithData(data.data(), data.size());
        ASSERT_TRUE(root);
        KeyedEncoder(root).encodeObject("current_map_path", *path);
        ArchiveRef edited = edit(root);
        const std::vector<uint8_t> out = KeyedArchive::archivedDataWithRootObject(edited);
        fs::remove(root_ / "stats.data.bak");  // an earlier case's save
        ASSERT_TRUE(Files::writeAtomically(root_ / "stats.data", out.data(), out.size()));
    }

    // The root with "unlockedAreas" left out, every other field as it was.
    static ArchiveRef withoutAreas(const ArchiveRef& root) {
        ArchiveRef copy = ArchiveObject::object(root->className(), root->classes());
        KeyedEncoder coder(copy);
        for (const ArchiveField& f : root->fields()) {
            if (f.key == "unlockedAreas") continue;
            coder.encodeObject(f.key, f.isObject ? f.object : ArchiveObject::value(f.value));
        }
        return copy;
    }
    static ArchiveRef withAreas(const ArchiveRef& root, ArchiveRef areas) {
        KeyedEncoder(root).encodeObject("unlockedAreas", std::move(areas));
        return root;
    }
    static ArchiveRef areaSet(std::vector<const char*> names) {
        std::vector<ArchiveRef> items;
        for (const char* n : names) items.push_back(ArchiveObject::string(n));
        return ArchiveObject::set(std::move(items), "NSMutableSet");
    }

    static std::set<std::string> buttonLevels() {
        std::set<std::string> out;
        for (const RefPtr<LevelImageButton>& b : testsupport::runningMap()->imageButtons()) out.insert(b->levelName());
        return out;
    }

    fs::path root_;
};

}  // namespace

TEST_F(MapSavedAreas, EveryAreaOnThePathHasItsLevelButtons) {
    root_ = root / "docs";
    struct Case {
        const char* what;
        std::function<ArchiveRef(const ArchiveRef&)> edit;
        const char* logged;  // a part of the line that says how the set was mended; none: no line
    };
    const Case cases[] = {
        {"the set agrees with the path", [](const ArchiveRef& r) { return withAreas(r, areaSet({"F"})); }, nullptr},
        {"the set is missing", [](const ArchiveRef& r) { return withoutAreas(r); },
         "\"unlockedAreas\" is missing; rebuilt from the map path: F"},
        {"the set is a string", [](const ArchiveRef& r) { return withAreas(r, ArchiveObject::string("F")); },
         "\"unlockedAreas\" is not a set; rebuilt from the map path: F"},
        {"the set is empty", [](const ArchiveRef& r) { return withAreas(r, areaSet({})); },
         "\"unlockedAreas\" lacks F of the map path; taken as unlocked"},
        {"the set holds another area only", [](const ArchiveRef& r) { return withAreas(r, areaSet({"S"})); },
         "\"unlockedAreas\" lacks F of the map path; taken as unlocked"},
    };
    std::set<std::string> healthyButtons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(writeProgress(c.edit));
        testing::internal::CaptureStderr();
        SavedStats::setInstance(nullptr);
        SavedStats* stats = SavedStats::instance();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(stats, nullptr);
        EXPECT_TRUE(stats->unlockedAreas().count("F")) << "the cave on the path is unlocked";
        EXPECT_FALSE(stats->areaLocked("F"));
        if (c.logged) {
            const size_t at = log.find(c.logged);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "said once: " << log;
        } else {
            EXPECT_EQ(log.find("unlockedAreas"), std::string::npos) << log;
        }

        ASSERT_NO_FATAL_FAILURE(openMap(1024, 768));
        MapDrawingLayer* map = testsupport::runningMap();
        EXPECT_EQ(map->lockButtonForArea("F"), nullptr) << "the cave's lock is gone";
        const std::set<std::string> buttons = buttonLevels();
        EXPECT_TRUE(buttons.count("j_tutorial_10")) << "the cave's first level can be played";
        EXPECT_TRUE(buttons.count("level05"));
        if (healthyButtons.empty()) healthyButtons = buttons;
        else EXPECT_EQ(buttons, healthyButtons) << "the same levels as with a sound set";
        closeApp();
    }
}
