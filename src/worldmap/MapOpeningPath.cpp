/*
 * Keeps the ordered list of map areas opened so far. New paths come from cloning that list and
 * appending to it. A level finished on its bronze or secret goal appends the areas of its next
 * nodes, unless an area is already open or still locked by saved progress. The list is archived as
 * an array of area names, and entries that are not known area names are dropped when it is read
 * back.
 */
#include "worldmap/MapOpeningPath.h"

#include <algorithm>

#include "level/LevelOrder2.h"
#include "level/ZLEnumTypeDefinition.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"

// The flag is ignored; the result is always an empty path.
RefPtr<MapOpeningPath> MapOpeningPath::initWithFirstLevelUnlocked(bool) { return makeRef<MapOpeningPath>(); }

RefPtr<MapOpeningPath> MapOpeningPath::clonedPath() const {
    RefPtr<MapOpeningPath> copy = makeRef<MapOpeningPath>();
    copy->openedParts = openedParts;
    return copy;
}

// Returns a new path, so this one keeps its parts unchanged.
RefPtr<MapOpeningPath> MapOpeningPath::pathAddingPart(const std::string& part) const {
    RefPtr<MapOpeningPath> copy = clonedPath();
    copy->unsafeAddPart(part);
    return copy;
}

// Appends with no check for duplicates or locks, unlike addUnlocksOf.
void MapOpeningPath::unsafeAddPart(const std::string& part) { openedParts.push_back(part); }

// Takes the last opened part off this path; gives none when the path is empty.
std::optional<std::string> MapOpeningPath::removeLastPathPart() {
    if (openedParts.empty()) return std::nullopt;
    std::string last = std::move(openedParts.back());
    openedParts.pop_back();
    return last;
}

bool MapOpeningPath::worldAllreadyOpen(const std::string& area) const {
    return std::find(openedParts.begin(), openedParts.end(), area) != openedParts.end();
}

// Only areas whose type marks them initially locked can be locked; they stay locked until the
// saved stats list them, and also when there are no saved stats.
bool MapOpeningPath::worldLocked(const std::string& area) const {
    if (!ZLMapAreaTypeDef::initiallyLocked(ZLMapAreaTypeDef::instance()->enumForString(area))) return false;
    SavedStats* stats = SavedStats::instance();
    return !stats || stats->unlockedAreas().count(area) == 0;
}

void MapOpeningPath::addUnlocksOf(const LevelData* node) {
    if (!node) return;
    const std::string& area = node->nodeArea;
    if (worldAllreadyOpen(area) || worldLocked(area)) return;
    openedParts.push_back(area);
}

// A missing level order or an unknown level name changes nothing.
void MapOpeningPath::updatePathFromLevel(const std::string& levelFile, int goalColor) {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return;
    auto it = order->nodesByLevelName.find(levelFile);
    if (it == order->nodesByLevelName.end() || !it->second) return;
    const LevelData* node = it->second;
    // Only the first level opens areas while its own area is still closed: that is how a new
    // game's empty path gets its first area.
    if (!worldAllreadyOpen(node->nodeArea) && levelFile != LevelOrder2::firstLevel()) return;
    // Goal colour 0 follows both bronze links, 1 the secret link, and any other value opens
    // nothing.
    if (goalColor == 0) {
        addUnlocksOf(node->nextNodeOnBronze);
        addUnlocksOf(node->additionalNextNodeOnBronze);
    } else if (goalColor == 1) {
        addUnlocksOf(node->nextNodeOnSecret);
    }
}

// A null path counts as empty, so an empty path is the same as null.
bool MapOpeningPath::samePathAs(const MapOpeningPath* other) const {
    static const std::vector<std::string> kEmpty;
    return openedParts == (other ? other->openedParts : kEmpty);
}

// Joins the parts with underscores: ["a", "b"] gives "a_b", and an empty path gives "".
std::string MapOpeningPath::description() const {
    std::string out;
    for (const std::string& part : openedParts) {
        if (!out.empty()) out += '_';
        out += part;
    }
    return out;
}

void MapOpeningPath::encodeWithCoder(KeyedEncoder& coder) const {
    std::vector<ArchiveRef> names;
    names.reserve(openedParts.size());
    for (const std::string& part : openedParts) names.push_back(ArchiveObject::string(part));
    // The names are stored in opening order, which initWithCoder reads back in the same order.
    coder.encodeObject(kOrderKey, ArchiveObject::array(std::move(names), "NSMutableArray"));
}

RefPtr<MapOpeningPath> MapOpeningPath::initWithCoder(const KeyedDecoder& coder) {
    RefPtr<MapOpeningPath> path = makeRef<MapOpeningPath>();
    ArchiveRef list = coder.decodeObjectForKey(kOrderKey);
    if (!list) return path;  // an archive without the list is an empty path
    if (!list->isArray()) {
        zlog::warn("map opening path: \"{}\" is not a list; read as an empty path", kOrderKey);
        return path;
    }
    ZLMapAreaTypeDef* areas = ZLMapAreaTypeDef::instance();
    // Each bad entry is dropped on its own, so the remaining names keep their order; enumForString
    // below 0 marks an unknown area.
    for (size_t i = 0; i < list->items().size(); ++i) {
        const ArchiveRef& item = list->items()[i];
        if (!item || !item->isString() || areas->enumForString(item->stringValue()) < 0) {
            zlog::warn("map opening path: entry {} is not a map area name; dropped", i);
            continue;
        }
        path->openedParts.push_back(item->stringValue());
    }
    return path;
}

RefPtr<MapOpeningPath> MapOpeningPath::decode(const ArchiveRef& object) {
    // A missing object or a null value reads as an empty path without a warning.
    if (!object || (object->isValue() && object->value().isNull())) return makeRef<MapOpeningPath>();
    if (!object->isObject() || object->className() != kClassName) {
        zlog::warn("map opening path: found {} instead; read as an empty path",
                   object->className().empty() ? std::string("a plain value") : object->className());
        return makeRef<MapOpeningPath>();
    }
    return initWithCoder(KeyedDecoder(object));
}
