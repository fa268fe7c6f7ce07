// The map's tile-state file from outside: arbitrary bytes give a store whose every state belongs to
// its tile (0 to 9), names plain pictures and lists paths of area names, or no store, never a
// crash; a store that reads writes and reads back the same.
#include <cstdint>
#include <string>

#include "level/ZLEnumTypeDefinition.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "worldmap/brush/BrushTileStateStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string why;
    RefPtr<BrushTileStateStore> store = BrushTileStateStore::fromData(data, size, &why);
    if (!store) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& [tile, states] : store->allKnownTileStates) {
        if (tile < 0 || tile >= BrushTileStateStore::kTiles) __builtin_trap();
        for (const auto& s : states) {
            if (s->tileNdx != tile || s->tileTexture.empty() || s->tileTexture.find('/') != std::string::npos) __builtin_trap();
            for (const auto& p : s->possiblePathsToState)
                for (const std::string& a : p->openedParts)
                    if (ZLMapAreaTypeDef::instance()->enumForString(a) < 0) __builtin_trap();
        }
        (void)store->tileTextureForCurrentState(tile, nullptr);
    }
    const auto bytes = KeyedArchive::archivedDataWithRootObject(ArchiveObject::encode(*store));
    RefPtr<BrushTileStateStore> back = BrushTileStateStore::fromData(bytes.data(), bytes.size(), &why);
    if (!back || back->allKnownTileStates.size() != store->allKnownTileStates.size()) __builtin_trap();
    for (const auto& [tile, states] : store->allKnownTileStates) {
        const auto& other = back->allKnownTileStates[tile];
        if (other.size() != states.size()) __builtin_trap();
        for (size_t i = 0; i < states.size(); ++i)
            if (other[i]->tileTexture != states[i]->tileTexture ||
                other[i]->brushIDsAffectingTile != states[i]->brushIDsAffectingTile ||
                other[i]->possiblePathsToState.size() != states[i]->possiblePathsToState.size())
                __builtin_trap();
    }
    return 0;
}
