// The world map's tile pre-render tool (MapDrawingLayer's developer side): the pictures the map
// starts each visit from, one per tile and per combination of opened areas that changes the tile.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/SimulationTimer.h"
#include "platform/Log.h"
#include "worldmap/MapDrawingLayer.h"

namespace {

// Ticks the layers by the map's step until every one answers finished in the same pass (or the
// limit is reached); `afterTick` runs after each pass's ticks, before the queues are emptied.
template <typename AfterTick>
bool runLayersToTheirEnd(const std::vector<RefPtr<BrushLayer>>& layers, SimulationTimer* timer, AfterTick afterTick) {
    for (int n = 0; n < MapDrawingLayer::kMaxGenerationTicks; ++n) {
        if (timer) timer->tick(MapDrawingLayer::timeStep());
        bool all = true;
        for (const RefPtr<BrushLayer>& l : layers) all = l->tick(MapDrawingLayer::timeStep()) && all;
        afterTick();
        for (const RefPtr<BrushLayer>& l : layers) l->cleanUpAfterDraw();
        if (all) return true;
    }
    return false;
}

}  // namespace

RefPtr<BrushTileStateStore> MapDrawingLayer::generateBrushImages() {
    drawingEnabled_ = false;
    tilesSwapped_ = true;
    currentNode_ = nullptr;  // the strokes of a state, not of a visit
    // Every tile paints into its own pool texture, whatever picture the visit started from.
    for (size_t i = 0; i < hijackLayers_.size(); ++i) hijackLayers_[i]->setTextureToNdx(int(i));
    std::vector<RefPtr<MapOpeningPath>> paths = MapPathPermutator::allPossiblePaths(false);
    std::stable_sort(paths.begin(), paths.end(), [](const RefPtr<MapOpeningPath>& a, const RefPtr<MapOpeningPath>& b) {
        return a->description().size() < b->description().size();
    });
    RefPtr<BrushTileStateStore> store = BrushTileStateStore::init();
    std::set<std::string> done;
    std::vector<MapHijackLayer*> tiles;
    for (const RefPtr<MapHijackLayer>& t : hijackLayers_) tiles.push_back(t.get());
    // The same unlock with the same strokes paints the same places whatever came before it (every
    // stroke draws from its own seeds), so the strokes of such an unlock are painted once and their
    // bounding boxes kept for the later paths that reach it.
    std::map<std::string, std::vector<RefPtr<BrushFill>>> paintedUnlocks;
    for (const RefPtr<MapOpeningPath>& path : paths) {
        RefPtr<MapOpeningPath> current = MapOpeningPath::initWithFirstLevelUnlocked(false);
        for (const std::string& part : path->openedParts) {
            const std::string description = current->pathAddingPart(part)->description();
            if (done.insert(description).second) {
                SimulationTimer::initializeLevel();
                timer_ = SimulationTimer::instance();
                std::vector<BrushFill*> active = initBrushes(current.get(), part, true);
                std::vector<std::string> names;
                for (BrushFill* b : active) names.push_back(b->uniqueName());
                std::sort(names.begin(), names.end());
                std::string key = part;
                for (const std::string& n : names) key += "|" + n;
                auto painted = paintedUnlocks.find(key);
                if (painted == paintedUnlocks.end()) {
                    for (BrushFill* b : active) b->setBrushStarted(true);
                    if (!runLayersToTheirEnd(brushLayers_, timer_, [] {}))
                        zlog::error("map tiles: the strokes after {} + {} did not finish", current->description(), part);
                    painted = paintedUnlocks.emplace(key, std::vector<RefPtr<BrushFill>>(active.begin(), active.end())).first;
                }
                std::vector<BrushFill*> strokes;
                for (const RefPtr<BrushFill>& b : painted->second) strokes.push_back(b.get());
                store->markAdditionalUnlocks(part, tiles, current.get(), strokes);
            }
            current->unsafeAddPart(part);
        }
    }
    store->combineSimilarStates();
    store->printDescription();
    const bool saved = drawBrushesToFileWithTileStore(store.get());
    drawingEnabled_ = true;
    return saved ? store : nullptr;
}

std::vector<BrushFill*> MapDrawingLayer::updateBrushesToPath(const MapOpeningPath* path, const std::optional<std::string>& unlock) {
    SimulationTimer::initializeLevel();
    timer_ = SimulationTimer::instance();
    std::vector<BrushFill*> active = initBrushes(path, unlock, true);
    for (BrushFill* b : active) b->setBrushStarted(true);
    if (!runLayersToTheirEnd(brushLayers_, timer_, [] {}))
        zlog::error("map tiles: the strokes after {} + {} did not finish", path ? path->description() : "", unlock.value_or(""));
    return active;
}

void MapDrawingLayer::activateBrushes(const MapOpeningPath* path, const std::string& unlock) {
    LevelData* node = currentNode_;
    currentNode_ = nullptr;
    initBrushes(path, unlock, true, false);
    currentNode_ = node;
}

bool MapDrawingLayer::drawBrushesToFileWithTileStore(const BrushTileStateStore* store) {
    tilesSwapped_ = true;
    bool ok = true;
    // The states to paint, grouped by the path each is painted from: the tiles of one group take
    // their strokes from a single replay of that path.
    struct Group {
        const MapOpeningPath* path = nullptr;
        std::vector<std::pair<MapHijackLayer*, const TileState*>> states;
    };
    std::map<std::string, Group> groups;
    for (size_t ndx = 0; ndx < hijackLayers_.size(); ++ndx) {
        MapHijackLayer* tile = hijackLayers_[ndx].get();
        auto states = store->allKnownTileStates.find(int(ndx));
        if (states == store->allKnownTileStates.end()) continue;
        for (const RefPtr<TileState>& state : states->second) {
            if (state->possiblePathsToState.empty()) continue;
            const MapOpeningPath* first = state->possiblePathsToState.front().get();
            Group& g = groups[first->description()];
            g.path = first;
            g.states.emplace_back(tile, state.get());
        }
    }
    for (const auto& [description, group] : groups) {
        std::vector<MapHijackLayer*> tiles;
        for (const auto& [tile, state] : group.states) {
            tile->clean();
            tiles.push_back(tile);
        }
        RefPtr<MapOpeningPath> current = MapOpeningPath::initWithFirstLevelUnlocked(false);
        for (const std::string& part : group.path->openedParts) {
            SimulationTimer::initializeLevel();
            timer_ = SimulationTimer::instance();
            if (EventSystem* bus = EventSystem::instance()) bus->removeAllListeners();
            activateBrushes(current.get(), part);
            if (!runLayersToTheirEnd(brushLayers_, nullptr, [&] { drawBrushesOnly(tiles); }))
                zlog::error("map tiles: the strokes of {} did not finish", description);
            current->unsafeAddPart(part);
        }
        for (const auto& [tile, state] : group.states) ok = saveBrushesOf(tile, state) && ok;
    }
    return ok;
}

void MapDrawingLayer::drawBrushesOnly(const std::vector<MapHijackLayer*>& tiles) {
    std::vector<BrushLayer*> layers;
    for (const RefPtr<BrushLayer>& l : brushLayers_) layers.push_back(l.get());
    BrushLayer::paintIntoTiles(layers, tiles, this);
}

bool MapDrawingLayer::saveBrushesOf(MapHijackLayer* tile, const TileState* state) {
    return tile && state && tile->saveCurrentScreenToFile(state->tileTexture, false);
}
