/*
 * Saved runs: each run's gesture list lives in a numbered slot file for its level, and one flag
 * file maps each level and slot to an on/off flag. Reading a slot goes from readSlotFile to
 * readSlotData, which decodes the list and checks it against a recording's bounds, and ends as
 * Commands, Missing or Refused; loadReplay either replays those commands or starts the level
 * normally. The flag file is read again on every status query and toggle, and a toggle writes the
 * whole file back. Every write goes through writeArchive, which refuses archives over the size cap
 * before Files::writeAtomically runs.
 */
#include "replay/ReplaySlotFiles.h"

#include <fmt/format.h>

#include <system_error>

#include "input/HoldGestureCommand.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"

namespace ReplaySlotFiles {

namespace {
// The flag file's root, or an empty dictionary when it is missing or damaged (logged).
ArchiveRef readToggles() {
    const std::filesystem::path path = Files::documentsPath(kTogglesFileName);
    Files::ReadError readError;
    // The size is judged before the file is read.
    const auto bytes = Files::readBytes(path, &readError, kMaxTogglesFileBytes);
    // A missing file gives the empty dictionary without a warning; any other read fault is logged
    // below.
    if (!bytes && readError.fault == Files::ReadFault::Missing) return ArchiveObject::dictionary("NSMutableDictionary");
    // The read failure's reason starts out as the error text; when bytes were read, the unarchiver
    // sets it instead.
    std::string error = bytes ? std::string() : readError.why;
    ArchiveRef root = bytes ? KeyedArchive::unarchiveObjectWithData(bytes->data(), bytes->size(), &error) : nullptr;
    if (!root || !root->isDictionary()) {
        // The warning names the first cause found: a root that is not a dictionary, else the error
        // text, else "no root object".
        zlog::warn("{}: {}; every replay slot reads as off", path.string(),
                   root ? "the root is not a dictionary" : (error.empty() ? "no root object" : error));
        return ArchiveObject::dictionary("NSMutableDictionary");
    }
    return root;
}

// A slot key is a number holding an integer.
bool isSlotKey(const ArchiveRef& key, int slot) {
    // The key must be a stored integer equal to the slot, so a string key "3" never matches slot
    // 3.
    return key && key->isValue() && key->value().isInteger() && key->value().asInt64() == slot;
}

// The flag under the slot of a level entry; NO when absent or not a boolean.
bool slotFlag(const ArchiveRef& entry, int slot) {
    if (!entry || !entry->isDictionary()) return false;
    // The loop is bounded by both keys and items, so lists of uneven length are never indexed past
    // their end; the first matching key decides.
    for (size_t i = 0; i < entry->keys().size() && i < entry->items().size(); ++i) {
        if (!isSlotKey(entry->keys()[i], slot)) continue;
        const ArchiveRef& v = entry->items()[i];
        // A value that is not a boolean, such as the integer 1, reads as off.
        return v && v->isValue() && v->value().isBool() && v->value().asBool();
    }
    return false;
}

// Why the list holds more than a recording does; empty when it does not.
std::string recordingBoundError(const std::vector<RefPtr<GestureCommand>>& commands) {
    if (commands.size() > kMaxRecordedCommands)
        return fmt::format("{} commands, more than the {} a recording holds", commands.size(), kMaxRecordedCommands);
    size_t locations = 0;
    for (const auto& command : commands)
        if (const auto* hold = dynamic_cast<const HoldGestureCommand*>(command.get())) locations += hold->locations().size();
    if (locations > kMaxRecordedLocations)
        return fmt::format("{} hold locations, more than the {} a recording holds", locations, kMaxRecordedLocations);
    return {};
}

// Writes an archive of `root` unless it would be larger than `maxBytes`; false with the cause in
// *why. The file written before stays as it was on any failure.
bool writeArchive(const ArchiveRef& root, const std::filesystem::path& path, uintmax_t maxBytes, std::string* why) {
    const std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(root, why, maxBytes);
    // An empty result means the archiver refused or failed, with its reason already in *why.
    if (bytes.empty()) return false;
    return Files::writeAtomically(path, bytes.data(), bytes.size(), why);
}

std::string withoutExtension(const std::string& level) {
    // Only the last dot counts: "a.b.plist" becomes "a.b".
    const size_t dot = level.rfind('.');
    return dot == std::string::npos ? level : level.substr(0, dot);
}
}  // namespace

std::string slotFileName(const std::string& level, int slot) {
    // For example, "level1.plist" in slot 2 gives "level1_replay_2.data".
    return fmt::format("{}_replay_{}.data", withoutExtension(level), slot);
}

std::filesystem::path slotFilePath(const std::string& level, int slot) {
    return Files::documentsPath(slotFileName(level, slot));
}

SlotRead readSlotData(const uint8_t* data, size_t size, const std::string& name) {
    SlotRead read;
    bool ok = true;
    std::string error;
    read.commands = GestureCommand::decodeListFromData(data, size, &ok, &error);
    // The bounds are checked only once decoding has succeeded.
    if (ok) error = recordingBoundError(read.commands);
    if (!ok || !error.empty()) {
        read.outcome = SlotRead::Outcome::Refused;
        read.error = ok ? fmt::format("{}: {}", name, error) : fmt::format("{}: damaged replay: {}", name, error);
        // A refused read never carries a partial list.
        read.commands.clear();
    } else {
        read.outcome = SlotRead::Outcome::Commands;
    }
    return read;
}

SlotRead readSlotFile(const std::filesystem::path& path) {
    Files::ReadError error;
    // The size is judged before the file is read: a larger file is refused like a damaged one.
    std::optional<std::vector<uint8_t>> bytes = Files::readBytes(path, &error, kMaxSlotFileBytes);
    // Missing is kept apart from Refused so that loadReplay does not log a slot that was never
    // saved.
    if (!bytes && error.fault == Files::ReadFault::Missing)
        return {SlotRead::Outcome::Missing, {}, path.string() + ": no such file"};
    if (!bytes) return {SlotRead::Outcome::Refused, {}, fmt::format("{}: {}", path.string(), error.why)};
    return readSlotData(bytes->data(), bytes->size(), path.string());
}

bool writeSlotFile(const std::filesystem::path& path, const std::vector<RefPtr<GestureCommand>>& commands,
                   std::string* error) {
    std::string why;
    if (!writeArchive(GestureCommand::encodeList(commands), path, kMaxSlotFileBytes, &why)) {
        // The fallback text covers a failure that gave no reason.
        if (error) *error = fmt::format("{}: {}", path.string(), why.empty() ? "cannot be written" : why);
        return false;
    }
    return true;
}

bool saveRun(const std::string& level, int slot, const std::vector<RefPtr<GestureCommand>>& commands,
             std::string* error) {
    return writeSlotFile(slotFilePath(level, slot), commands, error);
}

bool statusOfSlot(const std::string& level, int slot) {
    ArchiveRef root = readToggles();
    return slotFlag(root->lookup(level), slot);
}

bool toggleStatusOfSlot(const std::string& level, int slot) {
    ArchiveRef root = readToggles();
    ArchiveRef entry = root->lookup(level);
    if (!entry || !entry->isDictionary()) {
        entry = ArchiveObject::dictionary("NSMutableDictionary");
        // A level seen for the first time gets slots 0 to 9, all off, before the flip.
        for (int i = 0; i < kDefaultSlotCount; ++i) entry->setEntry(ArchiveObject::number(int64_t(i)), ArchiveObject::boolean(false));
        root->setEntry(level, entry);
    }
    const bool flipped = !slotFlag(entry, slot);
    // Rebuilt in its order, with the slot's flag replaced (or added at the end).
    ArchiveRef rebuilt = ArchiveObject::dictionary(entry->className().empty() ? "NSMutableDictionary" : entry->className());
    bool placed = false;
    for (size_t i = 0; i < entry->keys().size() && i < entry->items().size(); ++i) {
        if (isSlotKey(entry->keys()[i], slot)) {
            // Repeated keys for the slot are dropped after the first: keys 0, 3, 3 are rebuilt as
            // 0, 3.
            if (placed) continue;
            rebuilt->setEntry(entry->keys()[i], ArchiveObject::boolean(flipped));
            placed = true;
        } else {
            rebuilt->setEntry(entry->keys()[i], entry->items()[i]);
        }
    }
    // A slot past the stored keys, for example slot 12 in a default entry, is appended with its
    // flipped flag, which is YES.
    if (!placed) rebuilt->setEntry(ArchiveObject::number(int64_t(slot)), ArchiveObject::boolean(flipped));
    root->setEntry(level, rebuilt);
    std::string error;
    // Because readToggles returns an empty dictionary for a damaged file, a toggle in that case
    // writes a file holding only this level's entry.
    if (!writeArchive(root, Files::documentsPath(kTogglesFileName), kMaxTogglesFileBytes, &error)) {
        zlog::warn("{}: {}", kTogglesFileName, error);
        return false;
    }
    return true;
}

bool loadReplay(const std::string& level, int slot, bool restartCurrent) {
    SlotRead read = readSlotFile(slotFilePath(level, slot));
    // Only Refused is logged; a missing file starts the level silently.
    if (read.outcome == SlotRead::Outcome::Refused) zlog::error("{}; the level starts without it", read.error);
    // An empty command list falls through to a normal start, the same as a missing file.
    if (read.outcome == SlotRead::Outcome::Commands && !read.commands.empty()) {
        GameSimulationLayer::replayLevel(level, &read.commands, ReplaySettings::replaySettingsForReplay().get());
        return true;
    }
    if (restartCurrent)
        GameSimulationLayer::restartLevelShowingStartMenu(false, false, ReplaySettings::replaySettingsForGame().get());
    else
        GameSimulationLayer::startLevel(level, true, ReplaySettings::replaySettingsForGame().get());
    return false;
}

}  // namespace ReplaySlotFiles
