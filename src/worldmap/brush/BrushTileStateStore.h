#pragma once
// The pre-rendered states of the world map's ten tiles. The map's picture after a sequence of area
// unlocks is the sum of the strokes drawn for them; rather than replaying every earlier stroke, the
// map starts each tile from the picture of its state for the current unlock path and animates only
// the newest strokes on top.
//
// A TileState is one state of one tile: the strokes that have painted into the tile, the unlock
// paths that lead to it and the name of its picture ("brush_tile_<n>" plus "_<area>" per opened
// area). BrushTileStateStore holds the states of all tiles, answers the picture for a path, reads
// and writes the file "tile_states.data", and builds the states in the map's developer tool;
// MapPathPermutator lists the orders in which the areas can be opened.
//
// The file is a keyed archive whose root is a "BrushTileStateStore": "known_tile_states", a
// dictionary from tile number to an array of "TileState" objects with "possible_paths" (array of
// "MapOpeningPath"), "tile_texture" (text), "brush_ids" (set of texts) and "tile_ndx" (integer).
// Reading it is reading outside input: anything else (another class or type, a tile number outside
// 0..9 or not matching its entry, a name that is no area or no plain file name, counts beyond the
// limits) refuses the whole file with one logged line, and the map paints from its strokes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"
#include "platform/Ref.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/brush/BrushBox.h"

class BrushFill;
class MapHijackLayer;

class TileState : public Ref, public Archivable {
public:
    static constexpr const char* kClassName = "TileState";

    static RefPtr<TileState> init() { return makeRef<TileState>(); }
    // One path, the tile, the strokes and the picture name of the tile and the path's areas.
    static RefPtr<TileState> initWithUnlocks(const MapOpeningPath* unlocks, int textureNdx, std::set<std::string> brushes);
    // "brush_tile_<n>" and "_<area>" for each area in order.
    static std::string textureNameForTileNdx(int tileNdx, const std::vector<std::string>& unlocks);
    // One state of both: a's strokes and tile, a's paths then b's new ones, the shorter picture name
    // (b's on a tie).
    static RefPtr<TileState> combineStates(const TileState* a, const TileState* b);

    bool matchesUnlockPath(const MapOpeningPath* path) const;
    bool changedWithBrushes(const std::set<std::string>& brushes) const { return brushes != brushIDsAffectingTile; }
    // A new state for the path plus the area, with the strokes of both.
    RefPtr<TileState> markChange(const std::set<std::string>& brushes, const std::string& newState,
                                 const MapOpeningPath* currentPath) const;
    void addSimilarState(const std::string& newState, const MapOpeningPath* currentPath);
    // ", <id>" for each stroke.
    std::string description() const;

    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;

    std::set<std::string> brushIDsAffectingTile;
    int tileNdx = 0;
    std::vector<RefPtr<MapOpeningPath>> possiblePathsToState;
    std::string tileTexture;
};

class BrushTileStateStore : public Ref, public Archivable {
public:
    static constexpr const char* kClassName = "BrushTileStateStore";
    static constexpr const char* kStatesKey = "known_tile_states";
    static constexpr int kTiles = 10;
    // Limits of a readable file: well above what the eight areas can give.
    static constexpr size_t kMaxStatesPerTile = 4096;
    static constexpr size_t kMaxPathsPerState = 200000;
    static constexpr size_t kMaxBrushesPerState = 100000;
    static constexpr size_t kMaxNameLength = 256;

    // The store of the bundle's file; none when it is missing or damaged (one logged line).
    static RefPtr<BrushTileStateStore> loadSavedStates();
    static RefPtr<BrushTileStateStore> loadFromFile(const std::filesystem::path& path);
    // Reads an archive; none with the reason in `why` when it is damaged.
    static RefPtr<BrushTileStateStore> fromData(const uint8_t* data, size_t size, std::string* why);
    // The file's path in the bundle; none when it is not there.
    static std::optional<std::string> fileName();

    // The developer tool's starting store: each tile one state of the empty path.
    static RefPtr<BrushTileStateStore> init();

    // The picture of the tile for the path: the first matching state's, else "test_brush_save_<n>.png".
    std::string tileTextureForCurrentState(int tileNdx, const MapOpeningPath* currentUnlocks) const;
    // Marks the strokes drawn for opening `area` after `currentUnlocks` in every tile their boxes touch.
    void markAdditionalUnlocks(const std::string& area, const std::vector<MapHijackLayer*>& hijackLayers,
                               const MapOpeningPath* currentUnlocks, const std::vector<BrushFill*>& activeBrushes);
    // The same with the tiles given by their boxes (tile number = position).
    void markAdditionalUnlocks(const std::string& area, const std::vector<BrushBox>& tileBoxes,
                               const MapOpeningPath* currentUnlocks, const std::vector<BrushFill*>& activeBrushes);
    // Merges the first pair of states with equal strokes; YES when it merged one.
    static bool combineStates(std::vector<RefPtr<TileState>>& states);
    void combineSimilarStates();
    // Writes the store (developer tool); NO when it cannot be written.
    bool save(const std::filesystem::path& path) const;
    void printDescription() const {}

    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;

    std::map<int, std::vector<RefPtr<TileState>>> allKnownTileStates;
};

// The orders in which the map's areas can be opened, for the developer tool.
class MapPathPermutator {
public:
    // Whether `area` may be opened after the areas of `visited`.
    static bool validNext(const std::string& area, const std::set<std::string>& visited);
    static void permutationsOf(std::vector<std::vector<std::string>>& result, const std::set<std::string>& currentSet,
                               const std::vector<std::string>& currentPermutation, const std::vector<std::string>& remainingValues);
    // Every complete order (NO), or every distinct prefix of every order (YES), as paths.
    static std::vector<RefPtr<MapOpeningPath>> allPossiblePaths(bool prefixes);
    static std::vector<RefPtr<MapOpeningPath>> convertArraysToPaths(const std::vector<std::vector<std::string>>& arrays);
};
