/*
 * Keeps, for each map tile, the known pictures of that tile and the unlock orders that lead to
 * each picture. A TileState holds a picture name, the ids of the strokes that touched the tile and
 * a list of MapOpeningPath orders. When an area opens, markAdditionalUnlocks extends or branches
 * the states matching the current order, and combineSimilarStates merges states with equal stroke
 * sets. The store is saved as a keyed archive and read back through readStore, readState and
 * readPath, which throw Damaged at the first bad field; fromData catches it and returns null.
 * MapPathPermutator lists the orders in which areas may open.
 */
#include "worldmap/brush/BrushTileStateStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "level/ZLEnumTypeDefinition.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/MapHijackLayer.h"

namespace {

const char* const kPathsKey = "possible_paths";
const char* const kTextureKey = "tile_texture";
const char* const kBrushesKey = "brush_ids";
const char* const kTileKey = "tile_ndx";

// Thrown while reading a damaged file; caught where the file is read.
struct Damaged {
    // The readers throwing this are reached only through readStore, and fromData calls that only
    // inside its try block, so the throw always ends there.
    std::string why;
};

[[noreturn]] void damaged(std::string why) { throw Damaged{std::move(why)}; }

// A negative enum value means the name is no map area.
bool isAreaName(const std::string& s) { return ZLMapAreaTypeDef::instance()->enumForString(s) >= 0; }

// A picture name is a plain file name: no folders, no control characters.
bool isPlainName(const std::string& s) {
    // Example: "a/b" and ".." fail, while "brush_tile_3_T" passes.
    if (s.empty() || s.size() > BrushTileStateStore::kMaxNameLength || s == "." || s == "..") return false;
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32; });
}

// A whole number held by a plain value (integer, or a real without fraction), in the int range.
std::optional<int64_t> wholeNumber(const ArchiveRef& v) {
    if (!v || !v->isValue()) return std::nullopt;
    const PlistValue& p = v->value();
    // Integers are returned as they are. Reals must be finite, whole and under 1e9 in size.
    // Example: 3.0 gives 3, while 3.5 and 1e10 give none.
    if (p.isInteger()) return p.integerValue();
    if (p.isReal()) {
        const double d = p.realValue();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e9) return int64_t(d);
    }
    return std::nullopt;
}

// `where` is used only to build the message of a Damaged throw.
RefPtr<MapOpeningPath> readPath(const ArchiveRef& object, const std::string& where) {
    if (!object || !object->isObject() || object->className() != MapOpeningPath::kClassName)
        damaged(where + " is not a map opening path");
    ArchiveRef list = KeyedDecoder(object).decodeObjectForKey(MapOpeningPath::kOrderKey);
    if (!list || !list->isArray()) damaged(where + " has no list of areas");
    // A list of more than 64 areas counts as damage.
    if (list->size() > 64) damaged(where + " holds " + std::to_string(list->size()) + " areas");
    RefPtr<MapOpeningPath> path = makeRef<MapOpeningPath>();
    for (const ArchiveRef& item : list->items()) {
        // Each entry must name a known area; the list's order is kept as the unlock order.
        if (!item || !item->isString() || !isAreaName(item->stringValue())) damaged(where + " names something that is no area");
        path->openedParts.push_back(item->stringValue());
    }
    return path;
}

RefPtr<TileState> readState(const ArchiveRef& object, int tile, size_t ndx) {
    const std::string where = fmt::format("state {} of tile {}", ndx, tile);
    if (!object || !object->isObject() || object->className() != TileState::kClassName) damaged(where + " is not a tile state");
    KeyedDecoder coder(object);
    RefPtr<TileState> s = TileState::init();

    std::optional<int64_t> n = wholeNumber(coder.decodeObjectForKey(kTileKey));
    if (!n) damaged(where + " has no tile number");
    // A state must name the tile it is listed under, so a state moved into another tile's list is
    // rejected.
    if (*n != tile) damaged(fmt::format("{} says it belongs to tile {}", where, *n));
    s->tileNdx = tile;

    ArchiveRef texture = coder.decodeObjectForKey(kTextureKey);
    if (!texture || !texture->isString() || !isPlainName(texture->stringValue())) damaged(where + " has no usable picture name");
    s->tileTexture = texture->stringValue();

    ArchiveRef brushes = coder.decodeObjectForKey(kBrushesKey);
    if (!brushes || !(brushes->isSet() || brushes->isArray())) damaged(where + " has no set of strokes");
    if (brushes->size() > BrushTileStateStore::kMaxBrushesPerState) damaged(where + " names too many strokes");
    for (const ArchiveRef& id : brushes->items()) {
        if (!id || !id->isString() || id->stringValue().size() > BrushTileStateStore::kMaxNameLength)
            damaged(where + " names a stroke by something that is no name");
        // Repeated ids collapse into one, since they go into a set.
        s->brushIDsAffectingTile.insert(id->stringValue());
    }

    ArchiveRef paths = coder.decodeObjectForKey(kPathsKey);
    if (!paths || !paths->isArray()) damaged(where + " has no list of paths");
    if (paths->size() > BrushTileStateStore::kMaxPathsPerState) damaged(where + " lists too many paths");
    for (size_t i = 0; i < paths->size(); ++i)
        s->possiblePathsToState.push_back(readPath(paths->items()[i], fmt::format("path {} of {}", i, where)));
    return s;
}

RefPtr<BrushTileStateStore> readStore(const ArchiveRef& root) {
    if (!root) damaged("it holds no root object");
    if (!root->isObject() || root->className() != BrushTileStateStore::kClassName)
        damaged("its root is " + (root->className().empty() ? std::string("a plain value") : root->className()) +
                ", not the tile states");
    ArchiveRef states = KeyedDecoder(root).decodeObjectForKey(BrushTileStateStore::kStatesKey);
    if (!states || !states->isDictionary()) damaged("it has no dictionary of tile states");
    RefPtr<BrushTileStateStore> store = makeRef<BrushTileStateStore>();
    const auto& keys = states->keys();
    const auto& values = states->items();
    // Keys and values are read as parallel lists; any surplus on the longer list is ignored.
    for (size_t k = 0; k < keys.size() && k < values.size(); ++k) {
        std::optional<int64_t> tile = wholeNumber(keys[k]);
        if (!tile || *tile < 0 || *tile >= BrushTileStateStore::kTiles) damaged("a tile number is not one of 0 to 9");
        // Checked before operator[] below, which would otherwise create the entry. Keys 3 and 3.0
        // both read as 3, so that repeat is caught too.
        if (store->allKnownTileStates.count(int(*tile))) damaged(fmt::format("tile {} is listed twice", *tile));
        const ArchiveRef& list = values[k];
        if (!list || !list->isArray()) damaged(fmt::format("the states of tile {} are no list", *tile));
        if (list->size() > BrushTileStateStore::kMaxStatesPerTile) damaged(fmt::format("tile {} has too many states", *tile));
        // A tile listed with an empty list still gets an entry with no states, unlike a tile
        // missing from the file.
        std::vector<RefPtr<TileState>>& out = store->allKnownTileStates[int(*tile)];
        for (size_t i = 0; i < list->size(); ++i) out.push_back(readState(list->items()[i], int(*tile), i));
    }
    return store;
}

}  // namespace

// ---- one state -----------------------------------------------------------------------------------------

RefPtr<TileState> TileState::initWithUnlocks(const MapOpeningPath* unlocks, int textureNdx, std::set<std::string> brushes) {
    RefPtr<TileState> s = init();
    // A null unlocks stands for no areas opened.
    s->possiblePathsToState.push_back(unlocks ? unlocks->clonedPath() : makeRef<MapOpeningPath>());
    s->tileNdx = textureNdx;
    s->brushIDsAffectingTile = std::move(brushes);
    // Example: tile 3 with opened parts T and F gives "brush_tile_3_T_F"; with no parts it gives
    // "brush_tile_3".
    s->tileTexture = textureNameForTileNdx(textureNdx, unlocks ? unlocks->openedParts : std::vector<std::string>());
    return s;
}

std::string TileState::textureNameForTileNdx(int tileNdx, const std::vector<std::string>& unlocks) {
    std::string name = fmt::format("brush_tile_{}", tileNdx);
    for (const std::string& a : unlocks) name += "_" + a;
    return name;
}

// A state may be reached by several orders; it matches when any of them is the same path.
bool TileState::matchesUnlockPath(const MapOpeningPath* path) const {
    return std::any_of(possiblePathsToState.begin(), possiblePathsToState.end(),
                       [&](const RefPtr<MapOpeningPath>& p) { return p->samePathAs(path); });
}

// Builds a new state and leaves this one unchanged. Its strokes are the union of both sets. Its
// single path is the current order followed by newState, which also names its picture.
RefPtr<TileState> TileState::markChange(const std::set<std::string>& brushes, const std::string& newState,
                                        const MapOpeningPath* currentPath) const {
    std::set<std::string> all = brushIDsAffectingTile;
    all.insert(brushes.begin(), brushes.end());
    RefPtr<MapOpeningPath> next = currentPath ? currentPath->pathAddingPart(newState) : makeRef<MapOpeningPath>()->pathAddingPart(newState);
    return initWithUnlocks(next.get(), tileNdx, std::move(all));
}

// Used when an unlock leaves the tile as it was: this state also becomes the picture for the
// extended order.
void TileState::addSimilarState(const std::string& newState, const MapOpeningPath* currentPath) {
    possiblePathsToState.push_back(currentPath ? currentPath->pathAddingPart(newState)
                                               : makeRef<MapOpeningPath>()->pathAddingPart(newState));
}

// combineStates below calls this only for states with equal stroke sets, so a's set stands for
// both.
RefPtr<TileState> TileState::combineStates(const TileState* a, const TileState* b) {
    RefPtr<TileState> s = init();
    s->brushIDsAffectingTile = a->brushIDsAffectingTile;
    for (const TileState* from : {a, b})
        for (const RefPtr<MapOpeningPath>& p : from->possiblePathsToState)
            if (!s->matchesUnlockPath(p.get())) s->possiblePathsToState.push_back(p);
    s->tileNdx = a->tileNdx;
    // The shorter picture name wins, and b wins a tie. Example: "brush_tile_3_T" is kept over
    // "brush_tile_3_T_F".
    s->tileTexture = a->tileTexture.size() < b->tileTexture.size() ? a->tileTexture : b->tileTexture;
    return s;
}

std::string TileState::description() const {
    std::string out;
    // Each id is prefixed with ", ", so an empty set gives an empty string.
    for (const std::string& id : brushIDsAffectingTile) out += ", " + id;
    return out;
}

// The keys are the ones readState reads, so a saved store can be loaded back; the tile number is
// written as an integer, which wholeNumber accepts.
void TileState::encodeWithCoder(KeyedEncoder& coder) const {
    std::vector<ArchiveRef> paths, ids;
    for (const RefPtr<MapOpeningPath>& p : possiblePathsToState) paths.push_back(ArchiveObject::encode(*p));
    for (const std::string& id : brushIDsAffectingTile) ids.push_back(ArchiveObject::string(id));
    coder.encodeObject(kPathsKey, ArchiveObject::array(std::move(paths), "NSMutableArray"));
    coder.encodeString(kTextureKey, tileTexture);
    coder.encodeObject(kBrushesKey, ArchiveObject::set(std::move(ids), "NSMutableSet"));
    coder.encodeInt(kTileKey, tileNdx);
}

// ---- the store ------------------------------------------------------------------------------------------

std::optional<std::string> BrushTileStateStore::fileName() {
    return CrossPlatformPaths::crossplatformPathFor("tile_states", "data", "../config");
}

RefPtr<BrushTileStateStore> BrushTileStateStore::loadSavedStates() {
    std::optional<std::string> path = fileName();
    // No path means null, returned without a log line.
    if (!path) return nullptr;
    return loadFromFile(*path);
}

// An unreadable or damaged file is logged and gives null.
RefPtr<BrushTileStateStore> BrushTileStateStore::loadFromFile(const std::filesystem::path& path) {
    Files::ReadError error;
    std::optional<std::vector<uint8_t>> bytes = Files::readBytes(path, &error);
    if (!bytes) {
        zlog::error("tile states: {} cannot be read ({}); the map is painted from its strokes", path.string(), error.why);
        return nullptr;
    }
    std::string why;
    RefPtr<BrushTileStateStore> store = fromData(bytes->data(), bytes->size(), &why);
    if (!store) zlog::error("tile states: {} is damaged ({}); the map is painted from its strokes", path.string(), why);
    return store;
}

RefPtr<BrushTileStateStore> BrushTileStateStore::fromData(const uint8_t* data, size_t size, std::string* why) {
    std::string error;
    ArchiveRef top = KeyedArchive::unarchiveTopWithData(data, size, &error);
    if (!top) {
        // An empty error text from the unarchiver is replaced by a generic reason.
        if (why) *why = error.empty() ? "not a keyed archive" : error;
        return nullptr;
    }
    try {
        const ArchiveField* root = top->field("root");
        // A missing or non-object "root" field becomes null, which readStore reports as damage.
        return readStore(root && root->isObject ? root->object : nullptr);
    } catch (const Damaged& d) {
        if (why) *why = d.why;
        return nullptr;
    }
}

RefPtr<BrushTileStateStore> BrushTileStateStore::init() {
    RefPtr<BrushTileStateStore> store = makeRef<BrushTileStateStore>();
    RefPtr<MapOpeningPath> empty = makeRef<MapOpeningPath>();
    // Every tile starts with one state: no areas opened, no strokes, and the picture
    // "brush_tile_i".
    for (int i = 0; i < kTiles; ++i) store->allKnownTileStates[i].push_back(TileState::initWithUnlocks(empty.get(), i, {}));
    return store;
}

std::string BrushTileStateStore::tileTextureForCurrentState(int tileNdx, const MapOpeningPath* currentUnlocks) const {
    auto it = allKnownTileStates.find(tileNdx);
    if (it != allKnownTileStates.end())
        for (const RefPtr<TileState>& s : it->second)
            if (s->matchesUnlockPath(currentUnlocks)) return s->tileTexture;
    // Used when the tile has no entry or no state matches the order.
    return fmt::format("test_brush_save_{}.png", tileNdx);
}

void BrushTileStateStore::markAdditionalUnlocks(const std::string& area, const std::vector<MapHijackLayer*>& hijackLayers,
                                                const MapOpeningPath* currentUnlocks,
                                                const std::vector<BrushFill*>& activeBrushes) {
    std::vector<BrushBox> boxes;
    // A null tile keeps its slot with an empty box, so box i stays tile i.
    for (MapHijackLayer* t : hijackLayers) boxes.push_back(t ? t->boundingBox() : BrushBox::none());
    markAdditionalUnlocks(area, boxes, currentUnlocks, activeBrushes);
}

void BrushTileStateStore::markAdditionalUnlocks(const std::string& area, const std::vector<BrushBox>& tileBoxes,
                                                const MapOpeningPath* currentUnlocks,
                                                const std::vector<BrushFill*>& activeBrushes) {
    // The tile number is the box's position in the list; operator[] below adds an entry for a tile
    // the store did not know.
    for (size_t tile = 0; tile < tileBoxes.size(); ++tile) {
        std::set<std::string> touching;
        for (BrushFill* b : activeBrushes)
            if (b)
                if (std::optional<BrushBox> box = b->boundingBox(); box && box->intersects(tileBoxes[tile]))
                    touching.insert(b->uniqueName());
        std::vector<RefPtr<TileState>>& states = allKnownTileStates[int(tile)];
        RefPtr<TileState> made;
        // Each state reachable by the current order either stays the picture after the new area or
        // yields a new state with the touching strokes added; changedWithBrushes decides which.
        for (const RefPtr<TileState>& s : states) {
            if (!s->matchesUnlockPath(currentUnlocks)) continue;
            if (s->changedWithBrushes(touching))
                made = s->markChange(touching, area, currentUnlocks);
            else
                s->addSimilarState(area, currentUnlocks);
        }
        // Appended after the loop so the vector does not grow while it is being iterated.
        if (made) states.push_back(made);
    }
}

// Merges the first pair found with equal stroke sets and returns true; returns false when no pair
// matches.
bool BrushTileStateStore::combineStates(std::vector<RefPtr<TileState>>& states) {
    for (size_t i = 0; i < states.size(); ++i)
        for (size_t j = i + 1; j < states.size(); ++j)
            if (states[i]->brushIDsAffectingTile == states[j]->brushIDsAffectingTile) {
                RefPtr<TileState> merged = TileState::combineStates(states[i].get(), states[j].get());
                // j is greater than i, so erasing j first leaves i's position valid.
                states.erase(states.begin() + ptrdiff_t(j));
                states.erase(states.begin() + ptrdiff_t(i));
                states.push_back(merged);
                return true;
            }
    return false;
}

void BrushTileStateStore::combineSimilarStates() {
    for (auto& [tile, states] : allKnownTileStates)
        while (combineStates(states)) {
        }
}

void BrushTileStateStore::encodeWithCoder(KeyedEncoder& coder) const {
    ArchiveRef dict = ArchiveObject::dictionary("NSMutableDictionary");
    for (const auto& [tile, states] : allKnownTileStates) {
        std::vector<ArchiveRef> list;
        for (const RefPtr<TileState>& s : states) list.push_back(ArchiveObject::encode(*s));
        // The tile number becomes the dictionary key, which readStore reads back through
        // wholeNumber.
        dict->setEntry(ArchiveObject::number(int64_t(tile)), ArchiveObject::array(std::move(list), "NSMutableArray"));
    }
    coder.encodeObject(kStatesKey, dict);
}

bool BrushTileStateStore::save(const std::filesystem::path& path) const {
    return KeyedArchive::archiveRootObject(ArchiveObject::encode(*this), path);
}

// ---- unlock orders -------------------------------------------------------------------------------------

bool MapPathPermutator::validNext(const std::string& area, const std::set<std::string>& visited) {
    // B needs V and V needs M, so M always opens before B, while C may still come after it. A name
    // outside these eight is never valid.
    auto has = [&](const char* a) { return visited.count(a) != 0; };
    if (area == "T") return true;
    if (area == "F") return has("T");
    if (area == "C" || area == "M" || area == "P") return has("F");
    if (area == "S") return has("M") || has("C");
    if (area == "V") return has("M");
    if (area == "B") return has("S") && has("V") && has("P") && has("F");
    return false;
}

void MapPathPermutator::permutationsOf(std::vector<std::vector<std::string>>& result, const std::set<std::string>& currentSet,
                                       const std::vector<std::string>& currentPermutation,
                                       const std::vector<std::string>& remainingValues) {
    // An empty list adds nothing, and one remaining area completes the order. A branch where no
    // remaining area is valid adds nothing.
    if (remainingValues.empty()) return;
    if (remainingValues.size() == 1) {
        std::vector<std::string> done = currentPermutation;
        done.push_back(remainingValues.front());
        result.push_back(std::move(done));
        return;
    }
    for (size_t i = 0; i < remainingValues.size(); ++i) {
        const std::string& a = remainingValues[i];
        // Set, order and remainder are copied per branch, so sibling branches do not see each
        // other's choices.
        if (!validNext(a, currentSet)) continue;
        std::set<std::string> set = currentSet;
        set.insert(a);
        std::vector<std::string> order = currentPermutation;
        order.push_back(a);
        std::vector<std::string> rest = remainingValues;
        rest.erase(rest.begin() + ptrdiff_t(i));
        permutationsOf(result, set, order, rest);
    }
}

std::vector<RefPtr<MapOpeningPath>> MapPathPermutator::allPossiblePaths(bool prefixes) {
    std::vector<std::vector<std::string>> orders;
    permutationsOf(orders, {}, {}, {"T", "F", "C", "M", "S", "V", "P", "B"});
    // With prefixes, every leading part of every order is listed once. Example: every order starts
    // with T then F, so "T" and "TF" come from all of them but are kept once. Single-letter names
    // make the joined key unambiguous.
    if (!prefixes) return convertArraysToPaths(orders);
    std::vector<std::vector<std::string>> distinct;
    std::set<std::string> seen;
    for (const auto& order : orders)
        for (size_t n = 1; n <= order.size(); ++n) {
            std::vector<std::string> prefix(order.begin(), order.begin() + ptrdiff_t(n));
            std::string key;
            for (const std::string& a : prefix) key += a;
            if (seen.insert(key).second) distinct.push_back(std::move(prefix));
        }
    return convertArraysToPaths(distinct);
}

std::vector<RefPtr<MapOpeningPath>> MapPathPermutator::convertArraysToPaths(const std::vector<std::vector<std::string>>& arrays) {
    std::vector<RefPtr<MapOpeningPath>> out;
    for (const auto& names : arrays) {
        RefPtr<MapOpeningPath> p = makeRef<MapOpeningPath>();
        for (const std::string& a : names) p->unsafeAddPart(a);
        out.push_back(p);
    }
    return out;
}
