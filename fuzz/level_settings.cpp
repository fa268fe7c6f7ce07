// Reads arbitrary bytes as the level settings markup and, when they parse as a property list,
// as the level list; the results must be writable and the list queries must end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "level/LevelStructure.h"
#include "level/ZMLReader.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlistValue settings = ZMLReader::toDict(text);
    if (!settings.isDict()) __builtin_trap();
    (void)Plist::toBinary(settings);

    std::optional<PlistValue> list = Plist::parse(data, size);
    if (!list) return 0;
    LevelStructure structure;
    structure.readFrom(*list, text);
    for (const std::string& level : structure.levelOrder()) {
        (void)structure.nStarsNeededForLevel(level);
        (void)structure.nextLevelOf(level);
        (void)structure.levelNdxString(level);
    }
    for (const std::string& world : structure.worldOrder()) (void)structure.actualLevelNamesForWorld(world);
    return 0;
}
