#include "services/LocalLeaderboards.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "platform/BoundedJson.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr const char* kFormat = "zent-leaderboards";
constexpr int kVersion = 1;

// Inserts keeping the board sorted best first; equal scores go after the ones already there.
void insertSorted(std::vector<LeaderboardEntry>& board, LeaderboardEntry entry) {
    auto at = std::upper_bound(board.begin(), board.end(), entry.score,
                               [](int64_t s, const LeaderboardEntry& e) { return s < e.score; });
    board.insert(at, std::move(entry));
}

// Entries and boards of a store that were skipped, said in one line however many there are.
struct Skipped {
    size_t entries = 0;
    size_t boards = 0;
    std::string first;  // what was wrong with the first one skipped

    void board(const std::string& id) {
        if (entries + boards == 0) first = fmt::format("board \"{}\" is not a list", id);
        ++boards;
    }
    void entry(size_t i, const std::string& id, const char* problem) {
        if (entries + boards == 0) first = fmt::format("entry {} of board \"{}\" {}", i, id, problem);
        ++entries;
    }
    void say() const {
        if (entries + boards == 0) return;
        std::string what;
        if (entries) what = fmt::format("{} {}", entries, entries == 1 ? "entry" : "entries");
        if (boards) what += fmt::format("{}{} {}", entries ? " and " : "", boards, boards == 1 ? "board" : "boards");
        zlog::warn("leaderboards: {} skipped (the first: {})", what, first);
    }
};

// A board's valid entries in file order, reduced to each player's best: the first entry of the
// player's lowest score. Ranked by score, equal scores in the order their entries come in the
// file (a board is written best first, so the order of equal scores survives a save).
std::vector<LeaderboardEntry> boardOf(const std::string& id, const json& entries, Skipped& skipped) {
    struct Best {
        const std::string* player;
        int64_t score;
        size_t index;  // of the entry in the file
    };
    std::vector<Best> best;
    std::unordered_map<std::string_view, size_t> slotOf;  // player -> index in `best`
    for (size_t i = 0; i < entries.size(); ++i) {
        const json& e = entries[i];
        auto p = e.is_object() ? e.find("player") : e.end();
        auto s = e.is_object() ? e.find("score") : e.end();
        if (!e.is_object() || p == e.end() || s == e.end() || !p->is_string() || !s->is_number_integer()) {
            skipped.entry(i, id, "is malformed");
            continue;
        }
        if (s->is_number_unsigned() && s->get<uint64_t>() > uint64_t(INT64_MAX)) {
            skipped.entry(i, id, "has an out-of-range score");
            continue;
        }
        const int64_t score = s->get<int64_t>();
        if (score < 0) {
            skipped.entry(i, id, "has a negative score");
            continue;
        }
        const std::string& player = p->get_ref<const std::string&>();
        auto [slot, isNew] = slotOf.try_emplace(player, best.size());
        if (isNew) best.push_back({&player, score, i});
        else if (score < best[slot->second].score) best[slot->second] = {&player, score, i};
    }
    std::sort(best.begin(), best.end(),
              [](const Best& a, const Best& b) { return a.score != b.score ? a.score < b.score : a.index < b.index; });
    std::vector<LeaderboardEntry> board;
    board.reserve(best.size());
    for (const Best& b : best) board.push_back({*b.player, b.score});
    return board;
}
}  // namespace

LocalLeaderboards::LocalLeaderboards(fs::path file) : file_(std::move(file)) { load(); }

bool LocalLeaderboards::parse(std::string_view text, Boards& out, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    out.clear();
    json root;
    std::string why;
    if (!BoundedJson::parse(text, root, {LocalLeaderboards::kMaxValues, LocalLeaderboards::kMaxDepth}, &why))
        return fail(why);
    if (!root.is_object()) return fail("the top level is not an object");
    if (auto f = root.find("format"); f != root.end() && (!f->is_string() || *f != kFormat))
        return fail("not a leaderboard file");
    auto v = root.find("version");
    if (v == root.end() || !v->is_number_integer() || v->get<int64_t>() != kVersion)
        return fail("missing or unknown version");
    auto b = root.find("boards");
    if (b == root.end() || !b->is_object()) return fail("no \"boards\" object");

    Skipped skipped;
    for (auto& [id, entries] : b->items()) {
        if (!entries.is_array()) {
            skipped.board(id);
            continue;
        }
        out[id] = boardOf(id, entries, skipped);
    }
    skipped.say();
    return true;
}

std::string LocalLeaderboards::serialise(const Boards& boards) {
    json root = json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    json b = json::object();
    for (const auto& [id, entries] : boards) {
        json list = json::array();
        for (const auto& e : entries) list.push_back({{"player", e.player}, {"score", e.score}});
        b[id] = std::move(list);
    }
    root["boards"] = std::move(b);
    // Compact, as the reader's size limit is reckoned; invalid UTF-8 in names is replaced rather
    // than failing the whole save.
    return root.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

namespace {
// One store file read: the boards, or why there are none (the file's read fault, or with none
// the reason it is no store).
struct StoreRead {
    Files::LimitedRead file;  // the file's bytes, or why it was not read
    std::optional<LocalLeaderboards::Boards> boards;

    bool missing() const { return file.missing(); }
};

StoreRead readStore(const fs::path& p) {
    StoreRead r;
    // The size is judged before the file is read: a larger file is refused like a damaged one.
    r.file = Files::readWithinLimit(p, LocalLeaderboards::kMaxFileBytes);
    if (!r.file.read()) return r;
    LocalLeaderboards::Boards boards;
    std::string why;
    const std::string_view text(reinterpret_cast<const char*>(r.file.bytes.data()), r.file.bytes.size());
    if (LocalLeaderboards::parse(text, boards, &why)) r.boards = std::move(boards);
    else r.file.refuse(std::move(why));
    return r;
}

// Sets an unreadable file aside, or keeps it where it is, and says which; *moved is where it went.
std::string setAsideAndSay(const fs::path& p, const StoreRead& r, bool isBackup, fs::path* moved = nullptr) {
    const std::string name = isBackup ? "the backup " + p.filename().string() : p.string();
    return fmt::format("{} cannot be read ({}){}", name, r.file.why,
                       Files::setAsideAndSay(p, r.file.mayNotOpen(),
                                             isBackup ? "left where it is"
                                                      : "kept where it is and not saved over (the rankings are kept in "
                                                        "memory only)",
                                             moved));
}
}  // namespace

void LocalLeaderboards::load() {
    fs::path bak = file_;
    bak += ".bak";
    StoreRead main = readStore(file_);
    if (main.boards) {
        boards_ = std::move(*main.boards);
        return;
    }
    StoreRead backup = readStore(bak);
    if (main.missing() && backup.missing()) return;  // first run: empty store

    // Whatever happens, one line says it: what was wrong with the file, where it is, and what is
    // used instead.
    std::string what = fmt::format("{} is missing", file_.string());
    if (!main.missing()) {
        fs::path moved;
        what = setAsideAndSay(file_, main, false, &moved);
        if (moved.empty()) blocked_ = true;
        else setAside_ = moved;
    }
    if (backup.boards) {
        boards_ = std::move(*backup.boards);
        // The backup's own bytes go back in place at once (unless the file stayed where it is), so
        // the next start finds the file as it was saved.
        const std::string restored = blocked_ ? std::string() : Files::putBackInPlace(file_, backup.file.bytes);
        const std::string line =
            fmt::format("leaderboards: {}; using the backup {}{}", what, bak.filename().string(), restored);
        if (main.missing()) zlog::warn("{}", line);
        else zlog::error("{}", line);
        return;
    }
    const std::string backupWhat =
        backup.missing() ? std::string("there is no backup") : setAsideAndSay(bak, backup, true);
    zlog::error("leaderboards: {}; {}; starting with empty rankings", what, backupWhat);
}

bool LocalLeaderboards::save() const {
    // An unreadable file that stayed in place is never written over; the line that said so when it
    // was read is all that is said.
    if (blocked_) return false;
    const std::string text = serialise(boards_);
    std::string why;
    // A store the reader would refuse is never written: the file written before stays. The reader
    // takes the file by its size, then by the bounds of its JSON reader (values and nesting: a
    // text within kMaxFileBytes may still hold more than kMaxValues values, see there); the rest
    // of its rule, the store's shape, is what serialise writes.
    if (text.size() > kMaxFileBytes)
        why = fmt::format("the rankings take {} bytes, more than the {} the file may have", text.size(),
                          Files::limitText(kMaxFileBytes));
    else if (std::string bound; !BoundedJson::check(text, {kMaxValues, kMaxDepth}, &bound))
        why = fmt::format("the rankings would not be read back: {}", bound);
    if (!why.empty() || !Files::writeAtomically(file_, text.data(), text.size(), &why)) {
        zlog::error("leaderboards: cannot write {} ({}); the rankings are kept in memory", file_.string(), why);
        return false;
    }
    return true;
}

std::vector<LeaderboardEntry> LocalLeaderboards::topScores(const std::string& board, size_t count) const {
    auto it = boards_.find(board);
    if (it == boards_.end()) return {};
    const auto& entries = it->second;
    return std::vector<LeaderboardEntry>(entries.begin(), entries.begin() + long(std::min(count, entries.size())));
}

size_t LocalLeaderboards::entryCount(const std::string& board) const {
    auto it = boards_.find(board);
    return it == boards_.end() ? 0 : it->second.size();
}

std::optional<LeaderboardEntry> LocalLeaderboards::scoreOf(const std::string& board, const std::string& player) const {
    auto it = boards_.find(board);
    if (it == boards_.end()) return std::nullopt;
    for (const auto& e : it->second)
        if (e.player == player) return e;
    return std::nullopt;
}

std::optional<int> LocalLeaderboards::rankOf(const std::string& board, const std::string& player) const {
    auto it = boards_.find(board);
    if (it == boards_.end()) return std::nullopt;
    for (size_t i = 0; i < it->second.size(); ++i)
        if (it->second[i].player == player) return int(i + 1);
    return std::nullopt;
}

LocalLeaderboards::Report LocalLeaderboards::report(const std::string& board, const std::string& player,
                                                    int64_t score) {
    if (board.empty() || score < 0) {
        zlog::warn("leaderboards: score {} for board \"{}\" rejected", score, board);
        return Report::Rejected;
    }
    auto& entries = boards_[board];
    auto same = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.player == player; });
    if (same != entries.end()) {
        if (same->score <= score) return Report::NotBetter;
        entries.erase(same);
    }
    insertSorted(entries, {player, score});
    return save() ? Report::NewBest : Report::NotSaved;
}
