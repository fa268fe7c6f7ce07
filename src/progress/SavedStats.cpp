#include "progress/SavedStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <fmt/ranges.h>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "level/LevelOrder2.h"
#include "level/ZLEnumTypeDefinition.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "progress/GameAnalyticsWrapper.h"
#include "progress/GameCenterWrapper.h"

namespace fs = std::filesystem;

namespace {

// The current store, and the one this class owns (loaded from a file) when it is the current one.
// The owned store is not destroyed at exit: it lives as long as the program, and its destructor
// would reach the event bus, which may already be gone by then.
SavedStats* g_current = nullptr;
SavedStats* g_owned = nullptr;

// Set while writes keep failing, so a folder that cannot be written is reported once.
bool g_writeFailing = false;

// Files that could be neither read nor moved aside: they are never written over.
std::set<fs::path> g_kept;

constexpr const char* kClassName = "SavedStats";

const char* const kBossFights[] = {"j_rotator_boss", "zentlatore_boss", "o_mk_boss_kone_01", "sky_boss",
                                   "final_boss_test_4"};

// Runs f with logging off: the platform's readers and writers log every failure in their own words,
// and the store reports each fallback itself in one line that names the file and the outcome.
template <class F>
auto quietly(F&& f) {
    struct Restore {
        zlog::Level level = zlog::level();
        ~Restore() { zlog::setLevel(level); }
    } restore;
    zlog::setLevel(zlog::Level::Silent);
    return f();
}

LevelOrder2* levelOrder() {
    if (LevelOrder2* order = GameSimulationLayer::levelOrdering()) return order;
    return LevelOrder2::instance();
}

// A run counts for progress unless the world says it is driven by recorded gestures; with no
// world (the map, tools) it counts.
bool runCounts() {
    GameRunner* world = GameRunner::unsafeInstance();
    return !world || world->countCurrentRunForStatistics();
}

// What the latest fromData did to mend the unlocked areas from the map path; empty when nothing.
std::string g_areasNote;

RefPtr<MapOpeningPath> emptyPath() { return MapOpeningPath::initWithFirstLevelUnlocked(false); }

// Adds a name to one of the store's sets unless it is there already; true when it was added.
bool addName(NameSet& names, const std::string& name) {
    if (names.count(name)) return false;
    names.insert(SharedName(name));
    return true;
}

// The text nodes of one archive: one node for each name, however many sets and records list it,
// so that the archive holds each name once (and encoding it takes one node a name).
class NameNodes {
public:
    const ArchiveRef& operator()(const std::string& name) {
        auto [it, inserted] = nodes_.try_emplace(name);
        if (inserted) it->second = ArchiveObject::string(name);
        return it->second;
    }
    ArchiveRef set(const NameSet& names) {
        std::vector<ArchiveRef> items;
        items.reserve(names.size());
        for (const auto& n : names) items.push_back((*this)(n));
        return ArchiveObject::set(std::move(items), "NSMutableSet");
    }

private:
    // Views into the store's own names, which outlive the archive being made.
    std::unordered_map<std::string_view, ArchiveRef> nodes_;
};

// Reads the saved fields of one root object, key by key. A key whose value is not of its type
// reads as the key's default and is named in `wrong`; items of a container that are not of the
// container's item type are left out and counted.
class FieldReader {
public:
    explicit FieldReader(const ArchiveRef& root) : root_(root) {}

    std::vector<std::string> wrong;
    int droppedItems = 0;

    // The value under the key, inline or referenced; null when missing.
    ArchiveRef value(const char* key) const {
        const ArchiveField* f = root_->field(key);
        if (!f) return nullptr;
        if (f->isObject) return f->object;
        return f->value.isNull() ? nullptr : ArchiveObject::value(f->value);
    }

    NameSet strings(const char* key) {
        NameSet out;
        ArchiveRef v = value(key);
        if (!v) return out;
        if (!v->isSet() && !v->isArray()) {
            wrong.push_back(key);
            return out;
        }
        for (const auto& item : v->items()) {
            if (item && item->isString()) out.insert(name(item));
            else ++droppedItems;
        }
        return out;
    }

    TimeRecords times(const char* key) {
        TimeRecords out;
        ArchiveRef v = value(key);
        if (!v) return out;
        if (!v->isDictionary()) {
            wrong.push_back(key);
            return out;
        }
        for (size_t i = 0; i < v->keys().size(); ++i) {
            const ArchiveRef& k = v->keys()[i];
            const ArchiveRef& t = v->items()[i];
            std::optional<int64_t> n = t && t->isValue() ? wholeNumber(t->value()) : std::nullopt;
            if (k && k->isString() && n) out.insert_or_assign(name(k), *n);
            else ++droppedItems;
        }
        return out;
    }

    bool boolean(const char* key) {
        ArchiveRef v = value(key);
        if (!v) return false;
        if (!v->isValue() || !v->value().isBool()) {
            wrong.push_back(key);
            return false;
        }
        return v->value().asBool(false);
    }

    std::string string(const char* key, const char* def) {
        ArchiveRef v = value(key);
        if (!v) return def;
        if (!v->isString()) {
            wrong.push_back(key);
            return def;
        }
        return v->stringValue();
    }

    RefPtr<MapOpeningPath> path(const char* key) {
        ArchiveRef v = value(key);
        if (!v) return emptyPath();
        if (!v->isObject() || v->className() != MapOpeningPath::kClassName) {
            wrong.push_back(key);
            return emptyPath();
        }
        return MapOpeningPath::decode(v);
    }

private:
    // Times are whole numbers in the 32-bit range; a real that holds one is taken as well. An
    // integer above INT64_MAX is none (its bits would read as a negative number).
    static std::optional<int64_t> wholeNumber(const PlistValue& v) {
        if (v.isLargeUnsigned()) return std::nullopt;
        if (v.isInteger()) {
            int64_t n = v.integerValue();
            if (n >= INT32_MIN && n <= INT32_MAX) return n;
            return std::nullopt;
        }
        if (v.isReal()) {
            double d = v.realValue();
            if (std::isfinite(d) && d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX) return int64_t(d);
        }
        return std::nullopt;
    }

    // The name a text node holds, one for every node: the decoder gives equal texts one node, so
    // every set and record of the store shares one copy of each name.
    SharedName name(const ArchiveRef& text) {
        auto [it, inserted] = names_.try_emplace(text.get(), std::nullopt);
        if (inserted) it->second.emplace(text->stringValue());
        return *it->second;
    }

    ArchiveRef root_;
    std::unordered_map<const ArchiveObject*, std::optional<SharedName>> names_;
};

// One stats file read: missing, unreadable (no store), read with values of the wrong type (a store
// and wrongKeys), or read cleanly.
struct ReadAttempt {
    // The file's bytes, or why it was not read (missing, not to be opened by the user, too large);
    // with no store, why the bytes hold none.
    Files::LimitedRead file;
    std::unique_ptr<SavedStats> store;
    std::vector<std::string> wrongKeys;
    bool keptInPlace = false;  // set when it was not moved aside
    std::string areasNote;     // how the unlocked areas were mended from the map path, if they were

    bool clean() const { return store && wrongKeys.empty(); }
};

// The read whose store is used: a clean file before a clean backup, then whatever of the file
// and then of the backup could be read; null when neither holds a store.
ReadAttempt* preferred(ReadAttempt& main, ReadAttempt& backup) {
    if (main.clean()) return &main;
    if (backup.clean()) return &backup;
    if (main.store) return &main;
    if (backup.store) return &backup;
    return nullptr;
}

// Moves a file that did not read cleanly aside and says what was wrong with it and where it is
// kept, after `label` (empty for the file itself, which is named by its path).
std::string setAsideAndSay(const fs::path& p, ReadAttempt& r, const std::string& label) {
    const std::string name = label.empty() ? p.string() : label + p.filename().string();
    const std::string problem =
        r.store ? fmt::format("holds {} of the wrong type under {}", r.wrongKeys.size() == 1 ? "a value" : "values",
                              fmt::join(r.wrongKeys, ", "))
                : fmt::format("cannot be read ({})", r.file.why);
    // The file itself, when it stays where it is, is never saved over: the progress of this run
    // lives in memory only.
    const char* inPlace = label.empty() ? "kept where it is and not saved over (progress is kept in memory only)"
                                        : "left where it is";
    // A file the user may not read is not damaged: it may hold the progress, and is left as it is.
    fs::path moved;
    std::string said = name + " " + problem + Files::setAsideAndSay(p, r.file.mayNotOpen(), inPlace, &moved);
    r.keptInPlace = moved.empty();
    return said;
}

ReadAttempt readOne(const fs::path& p) {
    ReadAttempt r;
    // The size is judged before the file is read: a larger file is refused like a damaged one.
    r.file = Files::readWithinLimit(p, SavedStats::kMaxFileBytes);
    if (!r.file.read()) return r;
    std::string why;
    r.store = SavedStats::fromData(r.file.bytes.data(), r.file.bytes.size(), &why, &r.wrongKeys);
    if (!r.store) r.file.refuse(std::move(why));
    r.areasNote = std::move(g_areasNote);
    return r;
}

}  // namespace

const int64_t& TimeRecords::at(std::string_view level) const {
    auto it = find(level);
    if (it == end()) throw std::out_of_range("no time for level " + std::string(level));
    return it->second;
}

bool operator==(const NameSet& a, const std::set<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SharedName& x, const std::string& y) { return x.str() == y; });
}

bool operator==(const TimeRecords& a, const std::map<std::string, int64_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first.str() == y.first && x.second == y.second;
    });
}

// ---------------------------------------------------------------------------------------------
// The store and its files

SavedStats::SavedStats() : currentMapPath_(emptyPath()), pathBeforeLatestUnlocks_(emptyPath()) {}

SavedStats::~SavedStats() {
    EventSystem::unlisten(this);
    if (g_current == this) g_current = nullptr;
}

SavedStats* SavedStats::instance() {
    if (!g_current) loadSlotToInstance(-1);
    return g_current;
}

void SavedStats::setInstance(SavedStats* s) {
    if (s == g_current) return;
    SavedStats* old = g_owned;
    g_owned = nullptr;
    g_current = s;
    if (old == s) g_owned = old;
    else delete old;
}

void SavedStats::loadSlotToInstance(int slot) {
    setInstance(nullptr);
    std::unique_ptr<SavedStats> store = readFile(savedStatsFile(slot));
    if (!store) store = std::make_unique<SavedStats>();
    g_owned = store.release();
    g_current = g_owned;
    g_current->fixDataIfNecessary();
    // A clean backup was copied back in place when it was read; a store taken from what could be
    // read of a backup is written at once, so the next start finds the file.
    std::error_code ec;
    if (!fs::exists(savedStatsFile(slot), ec)) g_current->saveToSlot(slot);
}

fs::path SavedStats::savedStatsFile(int slot) {
    return Files::documentsPath(slot == -1 ? std::string("stats.data") : fmt::format("stats_{}.data", slot));
}

int SavedStats::nStarsCollectedInSlot(int slot) {
    fs::path p = savedStatsFile(slot);
    fs::path bak = p;
    bak += ".bak";
    ReadAttempt main = quietly([&] { return readOne(p); });
    ReadAttempt backup;
    if (!main.clean()) backup = quietly([&] { return readOne(bak); });
    ReadAttempt* used = preferred(main, backup);
    return used ? used->store->nStarsCollected() : 0;
}

std::unique_ptr<SavedStats> SavedStats::readFile(const fs::path& path) {
    fs::path bak = path;
    bak += ".bak";
    g_kept.erase(path);
    ReadAttempt main = quietly([&] { return readOne(path); });
    auto sayAreas = [&](const ReadAttempt& r) {
        if (!r.areasNote.empty()) zlog::warn("saved progress: {}", r.areasNote);
    };
    if (main.clean()) {
        sayAreas(main);
        return std::move(main.store);
    }
    ReadAttempt backup = quietly([&] { return readOne(bak); });
    if (main.file.missing() && backup.file.missing()) return nullptr;  // a first start

    // Every file that did not read cleanly is moved aside, so that no save writes over it and no
    // save rotates a good backup out for it; the store is taken from the best of the two.
    ReadAttempt* used = preferred(main, backup);
    std::string what =
        main.file.missing() ? fmt::format("{} is missing", path.string()) : setAsideAndSay(path, main, "");
    if (!main.file.missing() && main.keptInPlace) g_kept.insert(path);
    std::string outcome;
    if (used == &backup && backup.clean()) {
        outcome = fmt::format("using the backup {}", bak.filename().string());
        // The backup's own bytes go back in place (a file that stayed where it is is never written
        // over), so the next start finds the file as it was saved.
        if (main.file.missing() || !main.keptInPlace)
            outcome += quietly([&] { return Files::putBackInPlace(path, backup.file.bytes); });
    } else {
        std::string backupText = backup.file.missing() ? std::string("there is no backup")
                                                : setAsideAndSay(bak, backup, "the backup ");
        if (!used) outcome = backupText + "; starting fresh";
        else if (used == &main) outcome = backupText + "; the rest of the file is used";
        else outcome = backupText + "; the rest of the backup is used";
    }
    zlog::error("saved progress: {}; {}", what, outcome);
    if (used) sayAreas(*used);
    return used ? std::move(used->store) : nullptr;
}

std::unique_ptr<SavedStats> SavedStats::fromData(const uint8_t* data, size_t size, std::string* why,
                                                 std::vector<std::string>* wrongKeys) {
    g_areasNote.clear();
    auto fail = [&](std::string m) -> std::unique_ptr<SavedStats> {
        if (why) *why = std::move(m);
        return nullptr;
    };
    if (size == 0) return fail("the file is empty");
    std::string error;
    ArchiveRef top = quietly([&] { return KeyedArchive::unarchiveTopWithData(data, size, &error); });
    if (!top) return fail(error.empty() ? "it is not a keyed archive" : error);
    const ArchiveField* rootField = top->field("root");
    ArchiveRef root = rootField && rootField->isObject ? rootField->object : nullptr;
    if (!root) return fail("it has no root object");
    if (!root->isObject() || root->className() != kClassName)
        return fail(fmt::format("its root object is a {}, not a {}",
                                root->className().empty() ? std::string("plain value") : root->className(),
                                kClassName));

    auto s = std::make_unique<SavedStats>();
    FieldReader in(root);
    s->levelTimeRecords_ = in.times("levelTimeRecords2");
    s->finishedBossFights_ = in.strings("finishedBossFights");
    s->finishedBronzeGoals_ = in.strings("finishedBronzeGoals");
    s->dataFixes_ = in.strings("dataFixes");
    s->finishedSilverGoals_ = in.strings("finishedSilverGoals");
    s->finishedGoldGoals_ = in.strings("finishedGoldGoals");
    s->openedLocks_ = in.strings("openedLocks");
    s->playedLevels_ = in.strings("playedLevels");
    s->currentMapPath_ = in.path("current_map_path");
    s->pathBeforeLatestUnlocks_ = s->currentMapPath_->clonedPath();
    const bool areasSaved = in.value("unlockedAreas") != nullptr;
    const size_t wrongBeforeAreas = in.wrong.size();
    s->unlockedAreas_ = in.strings("unlockedAreas");
    const bool areasDamaged = in.wrong.size() != wrongBeforeAreas;
    // Every area on the opening path has been opened. One that starts locked but is missing from
    // the unlocked areas (the set lost, damaged, or disagreeing with the path) would be painted on
    // the map with neither its level buttons nor its lock, out of reach for good: it is taken as
    // unlocked.
    std::vector<std::string> fromPath;
    for (const std::string& area : s->currentMapPath_->openedParts)
        if (ZLMapAreaTypeDef::initiallyLocked(ZLMapAreaTypeDef::instance()->enumForString(area)) &&
            addName(s->unlockedAreas_, area))
            fromPath.push_back(area);
    const std::string added = fromPath.empty() ? std::string("none") : fmt::format("{}", fmt::join(fromPath, ", "));
    g_areasNote.clear();
    if (!areasSaved)
        g_areasNote = fmt::format("\"unlockedAreas\" is missing; rebuilt from the map path: {}", added);
    else if (areasDamaged)
        g_areasNote = fmt::format("\"unlockedAreas\" is not a set; rebuilt from the map path: {}", added);
    else if (!fromPath.empty())
        g_areasNote = fmt::format("\"unlockedAreas\" lacks {} of the map path; taken as unlocked", added);
    s->dwIsUnlocked_ = in.boolean("dw_unlocked");
    s->dwButtonIsPressed_ = in.boolean("dw_button_pressed");
    s->reviewRequested_ = in.boolean("review_requested");
    s->songLastPlayed_ = in.string("last_song", kDefaultSong);
    s->lastPlayedLevel_ = in.string("last_played_level", "");
    if (in.droppedItems > 0)
        in.wrong.push_back(fmt::format("{} {} of containers", in.droppedItems, in.droppedItems == 1 ? "item" : "items"));
    if (wrongKeys) *wrongKeys = std::move(in.wrong);
    return s;
}

std::vector<uint8_t> SavedStats::archivedData(std::string* why) const {
    ArchiveRef root = ArchiveObject::object(kClassName);
    KeyedEncoder coder(root);
    NameNodes names;
    // The records' names are distinct (a map's keys); equal times share a node as the names do.
    std::vector<ArchiveRef> levels, times;
    levels.reserve(levelTimeRecords_.size());
    times.reserve(levelTimeRecords_.size());
    std::unordered_map<int64_t, ArchiveRef> timeNodes;
    for (const auto& [level, t] : levelTimeRecords_) {
        ArchiveRef& time = timeNodes[t];
        if (!time) time = ArchiveObject::number(t);
        levels.push_back(names(level));
        times.push_back(time);
    }
    coder.encodeObject("levelTimeRecords2",
                       ArchiveObject::dictionary(std::move(levels), std::move(times), "NSMutableDictionary"));
    coder.encodeObject("finishedBossFights", names.set(finishedBossFights_));
    coder.encodeObject("finishedBronzeGoals", names.set(finishedBronzeGoals_));
    coder.encodeObject("dataFixes", names.set(dataFixes_));
    coder.encodeObject("finishedSilverGoals", names.set(finishedSilverGoals_));
    coder.encodeObject("finishedGoldGoals", names.set(finishedGoldGoals_));
    coder.encodeObject("openedLocks", names.set(openedLocks_));
    coder.encodeObject("playedLevels", names.set(playedLevels_));
    coder.encodeObject("current_map_path", *currentMapPath_);
    coder.encodeObject("unlockedAreas", names.set(unlockedAreas_));
    coder.encodeBool("dw_unlocked", dwIsUnlocked_);
    coder.encodeBool("dw_button_pressed", dwButtonIsPressed_);
    coder.encodeBool("review_requested", reviewRequested_);
    coder.encodeString("last_song", songLastPlayed_);
    // The level of the last counted run: after a restart the map opens on it again.
    coder.encodeString("last_played_level", lastPlayedLevel_);
    return KeyedArchive::archivedDataWithRootObject(root, why, kMaxFileBytes);
}

void SavedStats::save() {
    if (!dontSave_) saveToSlot(-1);
}

bool SavedStats::saveToSlot(int slot) {
    fs::path p;
    bool kept = false;
    std::string why;
    const bool ok = quietly([&] {
        p = savedStatsFile(slot);  // finding the folder may fail and log too
        kept = g_kept.count(p) != 0;
        if (kept) return false;
        // A file the reader would refuse (by its size, or by the memory its values take once read)
        // is never written: the one written before stays.
        std::string cause;
        const std::vector<uint8_t> bytes = archivedData(&cause);
        if (bytes.empty()) {
            why = "the progress cannot be saved: " + cause;
            return false;
        }
        return Files::writeAtomically(p, bytes.data(), bytes.size(), &why);
    });
    // A file kept where it is was named when it was read, with what that means for saving.
    if (kept) return false;
    if (!ok && !g_writeFailing) {
        zlog::error("saved progress: {} cannot be written ({}); the progress is kept in memory until a save succeeds",
                    p.string(), why);
    } else if (ok && g_writeFailing) {
        zlog::info("saved progress: {} written again", p.string());
    }
    g_writeFailing = !ok;
    return ok;
}

void SavedStats::clear() {
    finishedBronzeGoals_.clear();
    finishedSilverGoals_.clear();
    finishedGoldGoals_.clear();
    levelTimeRecords_.clear();
    openedLocks_.clear();
    playedLevels_.clear();
    finishedBossFights_.clear();
    unlockedAreas_.clear();
    currentMapPath_->reset();
    pathBeforeLatestUnlocks_->reset();
    dwIsUnlocked_ = false;
    dwButtonIsPressed_ = false;
    lastPlayedLevel_.clear();
    save();
}

void SavedStats::fixDataIfNecessary() {
    if (dataFixes_.count(kMapOrderFix)) return;
    addName(dataFixes_, kMapOrderFix);
    // A level was put in front of "j_slime_02" in the level order: whoever had passed it gets the
    // new level passed as well, with the slowest time.
    if (finishedBronzeGoals_.count("j_slime_02") && !finishedBronzeGoals_.count("j_mk_tunnel")) {
        const SharedName tunnel("j_mk_tunnel");
        finishedBronzeGoals_.insert(tunnel);
        playedLevels_.insert(tunnel);
        levelTimeRecords_.insert_or_assign(tunnel, ZentTimeScore::kMaxHundredths);
    }
    save();
}

void SavedStats::setMockState(MapOpeningPath* path, const std::string& currentLevel,
                              const std::map<std::string, std::vector<int>>& finishedLevels) {
    dontSave_ = true;  // first, so nothing below writes the file
    std::vector<std::string> parts;
    if (path) parts = path->openedParts;  // taken first: the path may be one of our own, which clear() empties
    clear();
    brozeGoalGot_ = silverGoalGot_ = goldGoalGot_ = false;
    newRecordThisRun_ = newWorldRecordThisRun_ = false;
    bronzeGoalGotRecently_ = silverGoalGotRecently_ = goldGoalGotRecently_ = crownGotRecently_ = false;
    brozeGoalGotFirstTime_ = silverGoalGotFirstTime_ = goldGoalGotFirstTime_ = false;
    lastPlayedLevel_ = currentLevel;
    for (const auto& part : parts) noteAreaUnlocked(part, true);
    for (const auto& [level, colors] : finishedLevels) {
        for (int c : colors) {
            if (isBossLevel(level)) noteBossFightFinished(level);
            else if (c == 0) noteBronzeGoalMet(level);
            else if (c == 2) noteGoldGoalMet(level);
            else if (c == 1) noteSilverGoalMet(level, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Runs and the map

void SavedStats::noteMapStart(const std::string&) {
    nTimesPlayedThisLevel_ = 0;
    EventSystem::fire("RUN_0");
}

void SavedStats::noteRunStart(const std::string& levelName, bool) {
    EventSystem::listen(this, "PASS_BOSS_FIGHT");
    dontSave_ = false;
    inCheatMode_ = false;
    brozeGoalGot_ = silverGoalGot_ = goldGoalGot_ = false;
    newRecordThisRun_ = newWorldRecordThisRun_ = false;
    secretFound_ = false;
    oldRecordForCurrentLevel_.reset();
    if (levelName != lastPlayedLevel_) {
        bronzeGoalGotRecently_ = silverGoalGotRecently_ = goldGoalGotRecently_ = false;
        crownGotRecently_ = false;
        bossFinishedWithoutExit_ = false;
    }
    brozeGoalGotFirstTime_ = silverGoalGotFirstTime_ = goldGoalGotFirstTime_ = false;
    addName(playedLevels_, levelName);
    if (!runCounts()) return;
    if (levelName == lastPlayedLevel_) {
        ++nTimesPlayedThisLevel_;
    } else {
        lastPlayedLevel_ = levelName;
        nTimesPlayedThisLevel_ = 1;
    }
    EventSystem::fire(fmt::format("RUN_{}", nTimesPlayedThisLevel_));
    if (hooksAllowed(true) && !levelFinished(levelName)) GameAnalyticsWrapper::markUnfinishedLevelStarted(levelName);
}

void SavedStats::onMapLoaded() {
    pathBeforeLatestUnlocks_ = currentMapPath_->clonedPath();
    brozeGoalGotFirstTime_ = silverGoalGotFirstTime_ = goldGoalGotFirstTime_ = false;
    bronzeGoalGotRecently_ = silverGoalGotRecently_ = goldGoalGotRecently_ = false;
    crownGotRecently_ = false;
    bossFinishedWithoutExit_ = false;
}

void SavedStats::noteLevelFailed(const std::string& levelName) {
    if (!hooksAllowed(runCounts())) return;
    cpVect at = cpvzero;
    if (GameRunner* world = GameRunner::unsafeInstance())
        if (Zent2* zent = world->theZent()) at = zent->pos();
    if (levelFinished(levelName)) GameAnalyticsWrapper::markDeathAtLevel(levelName, at);
    else GameAnalyticsWrapper::markUnfinishedLevelFailed(levelName, at);
}

// ---------------------------------------------------------------------------------------------
// Goals and times

bool SavedStats::hooksAllowed(bool counts) const {
    return GameAnalyticsWrapper::levelHookAllowed(inCheatMode_, dontSave_, counts, false);
}

bool SavedStats::isBossLevel(const std::string& levelName) const {
    LevelOrder2* order = levelOrder();
    return order && order->isBossFight(levelName);
}

void SavedStats::noteGoalMet(const std::string& levelName, int color, bool secret) {
    if (isBossLevel(levelName) || LevelOrder2::isFinalFinal(levelName)) {
        noteBossFightFinished(levelName);
    } else if (color == 2) {
        noteGoldGoalMet(levelName);
    } else if (color == 1) {
        noteSilverGoalMet(levelName, secret);
    } else if (color == 0) {
        noteBronzeGoalMet(levelName);
    }
    if (secret) secretFound_ = true;
}

void SavedStats::recordGoal(const std::string& levelName, int color, NameSet& finished, bool& got,
                            bool& firstTime, bool& recently, bool secret) {
    if (isBossLevel(levelName)) return;
    const bool counts = runCounts();
    if (!dontSave_ && !counts) return;
    got = true;
    if (!finished.count(levelName)) {
        firstTime = true;
        recently = true;
        if (LevelOrder2* order = levelOrder()) order->updateOpenLevelNames(nullptr, color, levelName);
        if (hooksAllowed(counts)) GameAnalyticsWrapper::markGoalGot(color, levelName);
    }
    if (secret && hooksAllowed(counts)) GameAnalyticsWrapper::markSecretFoundInLevel(levelName);
    addName(finished, levelName);
    currentMapPath_->updatePathFromLevel(levelName, color);
    save();
}

void SavedStats::noteBronzeGoalMet(const std::string& levelName) {
    recordGoal(levelName, 0, finishedBronzeGoals_, brozeGoalGot_, brozeGoalGotFirstTime_, bronzeGoalGotRecently_,
               false);
}

void SavedStats::noteSilverGoalMet(const std::string& levelName, bool secret) {
    recordGoal(levelName, 1, finishedSilverGoals_, silverGoalGot_, silverGoalGotFirstTime_, silverGoalGotRecently_,
               secret);
}

void SavedStats::noteGoldGoalMet(const std::string& levelName) {
    recordGoal(levelName, 2, finishedGoldGoals_, goldGoalGot_, goldGoalGotFirstTime_, goldGoalGotRecently_, false);
}

void SavedStats::noteBossFightFinished(const std::string& levelName) {
    const bool counts = runCounts();
    if (!dontSave_ && !counts) {
        bossFinishedWithoutExit_ = true;
        return;
    }
    crownGotRecently_ = true;
    if (!finishedBossFights_.count(levelName)) {
        if (hooksAllowed(counts)) {
            GameAnalyticsWrapper::markUnfinishedLevelPassed(levelName, 1, 1);
            GameAnalyticsWrapper::markCrownGotOfLevel(levelName);
        }
        brozeGoalGotFirstTime_ = true;
        bronzeGoalGotRecently_ = true;
        if (LevelOrder2* order = levelOrder()) order->updateOpenLevelNames(nullptr, 0, levelName);
    }
    addName(finishedBossFights_, levelName);
    currentMapPath_->updatePathFromLevel(levelName, 0);
    save();
    bossFinishedWithoutExit_ = true;
}

void SavedStats::notifyNewLevelTime(double time, const std::string& levelName, double goldTime) {
    if (isBossLevel(levelName)) {
        noteBossFightFinished(levelName);
        return;
    }
    if (!runCounts()) return;
    ZentTimeScore score = ZentTimeScore::initWithFloat(float(time));
    if (hooksAllowed(true)) {
        if (levelFinished(levelName))
            GameAnalyticsWrapper::markSuccessAtFinishedLevel(levelName, score.timeAsFloat(), float(goldTime));
        else
            GameAnalyticsWrapper::markUnfinishedLevelPassed(levelName, score.timeAsFloat(), float(goldTime));
    }
    ZentTimeScore old = oldRecordForLevelNamed(levelName);
    const bool better = score.betterThan(old);
    GameCenterWrapper* gc = GameCenterWrapper::instance();
    if (time > 0 && gc && gc->playerAuthenticated()) {
        LevelOrder2* order = levelOrder();
        if (std::optional<std::string> board = order ? order->leaderBoardOfLevel(levelName) : std::nullopt)
            gc->reportScoreToLB(*board, score.gameCenterFormat(), better);
    }
    if (better) {
        newRecordThisRun_ = true;
        oldRecordForCurrentLevel_ = old;
        if (auto it = levelTimeRecords_.find(levelName); it != levelTimeRecords_.end()) it->second = score.toNumber();
        else levelTimeRecords_.emplace(SharedName(levelName), score.toNumber());
        save();
    }
    ZentTimeScore wr = worldRecordOfCurrentLevel();
    if (!wr.isValid()) newWorldRecordThisRun_ = false;
    else if (score.betterThan(wr)) newWorldRecordThisRun_ = true;
}

void SavedStats::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    if (eventName == "PASS_BOSS_FIGHT") noteGoalMet(lastPlayedLevel_, 0);
}

ZentTimeScore SavedStats::oldRecordForLevelNamed(const std::string& levelName) {
    if (isBossLevel(levelName)) return ZentTimeScore::zeroTime();
    if (oldRecordForCurrentLevel_) return *oldRecordForCurrentLevel_;
    auto it = levelTimeRecords_.find(levelName);
    return ZentTimeScore::initWithNumber(it == levelTimeRecords_.end() ? std::nullopt
                                                                       : std::optional<int64_t>(it->second));
}

ZentTimeScore SavedStats::worldRecordOfCurrentLevel() {
    if (isBossLevel(lastPlayedLevel_)) return ZentTimeScore::zeroTime();
    GameCenterWrapper* gc = GameCenterWrapper::instance();
    if (gc && gc->playerAuthenticated() && gc->currentLBData()) return gc->currentLBData()->worldRecord();
    return ZentTimeScore::timeNotFound();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool SavedStats::levelFinished(const std::string& levelName) {
    return finishedBronzeGoals_.count(levelName) || finishedBossFights_.count(levelName);
}

bool SavedStats::bronzeGoalMet(const std::string& levelName) {
    return finishedBronzeGoals_.count(levelName) || bossFinished(levelName);
}

bool SavedStats::silverGoalMet(const std::string& levelName) { return finishedSilverGoals_.count(levelName) != 0; }

bool SavedStats::goldGoalMet(const std::string& levelName) { return finishedGoldGoals_.count(levelName) != 0; }

int SavedStats::nStarsCollectedOfLevel(const std::string& levelName) {
    return int(bronzeGoalMet(levelName)) + int(silverGoalMet(levelName)) + int(goldGoalMet(levelName));
}

int SavedStats::nStarsCollected() {
    LevelOrder2* order = levelOrder();
    if (!order) return 0;
    int n = 0;
    for (const auto& level : order->allLevels) n += nStarsCollectedOfLevel(level);
    return n;
}

int SavedStats::nStarsCollectedDW() {
    LevelOrder2* order = levelOrder();
    if (!order) return 0;
    int n = 0;
    for (const auto& level : order->allDWLevels) n += nStarsCollectedOfLevel(level);
    return n;
}

int SavedStats::nStarsGotThisRun() const {
    return int(brozeGoalGotFirstTime_) + int(silverGoalGotFirstTime_) + int(goldGoalGotFirstTime_);
}

bool SavedStats::finalfinalBossUnlocked() { return nCrownsCollected() > 4 && nStarsCollectedDW() >= 40; }

bool SavedStats::darkWorldUnlockedOf(const std::string& levelName) {
    return bronzeGoalMet(levelName) && silverGoalMet(levelName) && goldGoalMet(levelName);
}

bool SavedStats::levelUnlocked(const std::string& levelName) {
    LevelOrder2* order = levelOrder();
    return order && order->levelUnlocked(levelName);
}

bool SavedStats::areaLocked(const std::string& area) const {
    return ZLMapAreaTypeDef::initiallyLocked(ZLMapAreaTypeDef::instance()->enumForString(area)) &&
           !unlockedAreas_.count(area);
}

// ---------------------------------------------------------------------------------------------
// The map path

void SavedStats::setCurrentMapPath(MapOpeningPath* path) { currentMapPath_ = path ? RefPtr(path) : emptyPath(); }

void SavedStats::setPathBeforeLatestUnlocks(MapOpeningPath* path) {
    pathBeforeLatestUnlocks_ = path ? RefPtr(path) : emptyPath();
}

RefPtr<MapOpeningPath> SavedStats::getPathBeforeLatestUnlocks() { return pathBeforeLatestUnlocks_->clonedPath(); }

std::optional<std::string> SavedStats::currentMapUnlock() {
    const auto& now = currentMapPath_->openedParts;
    const auto& before = pathBeforeLatestUnlocks_->openedParts;
    if (now.empty()) return std::nullopt;
    if (!before.empty() && before.back() == now.back()) return std::nullopt;
    return now.back();
}

void SavedStats::unlockArea(const std::string& area, bool cheat) {
    addName(unlockedAreas_, area);
    if (!currentMapPath_->worldAllreadyOpen(area)) {
        if (!cheat && GameAnalyticsWrapper::levelHookAllowed(inCheatMode_, dontSave_, runCounts(), true))
            GameAnalyticsWrapper::markLockOpened(area, nStarsCollected());
        currentMapPath_->unsafeAddPart(area);
    }
}

void SavedStats::noteAreaUnlocked(const std::string& area, bool cheat) {
    unlockArea(area, cheat);
    save();
    pathBeforeLatestUnlocks_ = currentMapPath_->clonedPath();
}

// ---------------------------------------------------------------------------------------------
// One-time flags and music

void SavedStats::markDWUnlocked() {
    dwIsUnlocked_ = true;
    save();
}

void SavedStats::markDWButtonPressed() {
    dwButtonIsPressed_ = true;
    save();
}

void SavedStats::markReviewRequested() {
    reviewRequested_ = true;
    save();
}

void SavedStats::setDefaultSong(const std::string& song) {
    songLastPlayed_ = song;
    save();
}

// ---------------------------------------------------------------------------------------------
// The boss-fight table

int SavedStats::bossFight(const std::string& levelName) {
    for (int i = 0; i < 5; ++i)
        if (levelName == kBossFights[i]) return i;
    return 5;
}

std::optional<std::string> SavedStats::levelForBF(int index) {
    if (index < 0 || index > 4) return std::nullopt;
    return std::string(kBossFights[index]);
}
