// Map opening path decoder: arbitrary bytes give a path of map area names (empty when the archive
// is not a path), never a crash; a decoded path writes and reads back the same.
#include <cstdint>
#include <string>

#include "level/ZLEnumTypeDefinition.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "worldmap/MapOpeningPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string error;
    RefPtr<MapOpeningPath> path = MapOpeningPath::decode(KeyedArchive::unarchiveObjectWithData(data, size, &error));
    if (!path) __builtin_trap();
    for (const std::string& part : path->openedParts)
        if (ZLMapAreaTypeDef::instance()->enumForString(part) < 0) __builtin_trap();
    if (path->openSet().size() > path->openedParts.size()) __builtin_trap();
    const auto bytes = KeyedArchive::archivedDataWithRootObject(ArchiveObject::encode(*path));
    RefPtr<MapOpeningPath> back = MapOpeningPath::decode(KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size()));
    if (!back || !back->samePathAs(path.get())) __builtin_trap();
    return 0;
}
