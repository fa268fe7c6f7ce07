#include "services/LocalLeaderboards.h"

#include <nlohmann/json.hpp>

#include <algorithm>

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
}  // namespace

LocalLeaderboards::LocalLeaderboards(fs::path file) : file_(std::move(file)) { load(); }

bool LocalLeaderboards::parse(std::string_view text, Boards& out, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    out.clear();
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("the top level is not an object");
    if (auto f = root.find("format"); f != root.end() && (!f->is_string() || *f != kFormat))
        return fail("not a leaderboard file");
    auto v = root.find("version");
    if (v == root.end() || !v->is_number_integer() || v->get<int64_t>() != kVersion)
        return fail("missing or unknown version");
    auto b = root.find("boards");
    if (b == root.end() || !b->is_object()) return fail("no \"boards\" object");

    for (auto& [id, entries] : b->items()) {
        if (!entries.is_array()) {
            zlog::warn("leaderboards: board \"{}\" is not a list; skipped", id);
            continue;
        }
        std::vector<LeaderboardEntry> board;
        for (size_t i = 0; i < entries.size(); ++i) {
            const json& e = entries[i];
            auto p = e.is_object() ? e.find("player") : e.end();
            auto s = e.is_object() ? e.find("score") : e.end();
            if (!e.is_object() || p == e.end() || s == e.end() || !p->is_string() || !s->is_number_integer()) {
                zlog::warn("leaderboards: entry {} of board \"{}\" is malformed; skipped", i, id);
                continue;
            }
            if (s->is_number_unsigned() && s->get<uint64_t>() > uint64_t(INT64_MAX)) {
                zlog::warn("leaderboards: entry {} of board \"{}\" has an out-of-range score; skipped", i, id);
                continue;
            }
            int64_t score = s->get<int64_t>();
            std::string player = p->get<std::string>();
            if (score < 0) {
                zlog::warn("leaderboards: entry {} of board \"{}\" has a negative score; skipped", i, id);
                continue;
            }
            auto same = std::find_if(board.begin(), board.end(), [&](auto& x) { return x.player == player; });
            if (same != board.end()) {
                // A player appears once; keep the better score.
                if (same->score <= score) continue;
                board.erase(same);
            }
            insertSorted(board, {std::move(player), score});
        }
        out[id] = std::move(board);
    }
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
    // Invalid UTF-8 in names is replaced rather than failing the whole save.
    return root.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

void LocalLeaderboards::load() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;  // first run: empty store

    std::string why = "cannot be read";
    auto text = Files::readText(file_);
    if (text && parse(*text, boards_, &why)) return;

    // Keep the unreadable file for inspection; never write over it.
    fs::path aside = file_;
    aside += ".corrupt";
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = file_;
        aside += ".corrupt-" + std::to_string(n);
    }
    // Every name for it is taken: renaming would destroy an earlier unreadable file.
    if (fs::exists(aside, ec)) ec = std::make_error_code(std::errc::file_exists);
    else fs::rename(file_, aside, ec);
    if (ec) {
        zlog::error("leaderboards: {} is unreadable ({}) and cannot be moved aside: {}", file_.string(), why,
                    ec.message());
        blocked_ = true;
    } else {
        zlog::error("leaderboards: {} is unreadable ({}); moved to {}", file_.string(), why, aside.string());
        setAside_ = aside;
    }

    fs::path bak = file_;
    bak += ".bak";
    if (fs::exists(bak, ec)) {
        std::string bakWhy;
        auto bakText = Files::readText(bak);
        if (bakText && parse(*bakText, boards_, &bakWhy)) {
            zlog::warn("leaderboards: restored from the backup {}", bak.string());
            return;
        }
        zlog::error("leaderboards: the backup {} is unreadable too ({})", bak.string(), bakWhy);
    }
    boards_.clear();
}

bool LocalLeaderboards::save() const {
    if (blocked_) {
        // The unreadable file could not be moved aside: leave it alone rather than overwrite it.
        zlog::error("leaderboards: not saved, {} is kept as it is", file_.string());
        return false;
    }
    std::string text = serialise(boards_);
    return Files::writeAtomically(file_, text.data(), text.size());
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
