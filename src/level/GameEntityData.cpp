/*
 * Shared behaviour of level records: text lookups in the custom data, the parent name read from
 * custom keys, and copying path and movement from a leader record found by name through the level
 * reader.
 */
#include "level/GameEntityData.h"

#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/MovementData.h"
#include "level/PathData.h"
#include "platform/Log.h"

GameEntityData::GameEntityData() = default;
GameEntityData::~GameEntityData() = default;

void GameEntityData::setMovementData(RefPtr<MovementData> m) { movementData_ = std::move(m); }
PathData* GameEntityData::path() const { return path_.get(); }
void GameEntityData::setPath(PathData* p) { path_ = p; }
LevelDataReader* GameEntityData::dataReader() const { return dataReader_.get(); }
void GameEntityData::setDataReader(LevelDataReader* r) { dataReader_ = r; }

std::optional<std::string> GameEntityData::customText(std::string_view key) const {
    return LevelValues::nonEmptyText(customData_.find(key));
}

void GameEntityData::readParentName() {
    parentName_ = customText("pathParent");
    // The fallback key is read only when the first key is absent or empty.
    if (!parentName_) parentName_ = customText("customPathParent");
}

void GameEntityData::followPathLeader(LevelDataReader* reader) {
    // Nothing is done without custom data or a reader, or when the record already has a path.
    if (!hasCustomData() || path() || !reader) return;
    const PlistValue* leaderKey = custom("pathLeaderId");
    if (!leaderKey) return;
    std::optional<std::string> leaderName = LevelValues::text(leaderKey);
    // A key that is not a text yields no name, so it takes the warning path below.
    GameEntityData* leader = leaderName ? reader->findDataForName(*leaderName) : nullptr;
    if (!leader) {
        // The record keeps its own movement rather than losing it to a missing leader.
        zlog::warn("{}: path leader \"{}\" does not exist; the record keeps its own path",
                   LevelDataReader::warningContext(), leaderName.value_or(std::string("(not a text)")));
        return;
    }
    // A record that names itself as leader keeps its own path and movement.
    if (leader == this) return;
    setPath(leader->path());
    // Path and movement are taken together from the leader.
    setMovementData(leader->movementData_);
}
