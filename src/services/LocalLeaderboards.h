#pragma once
// Leaderboards kept on this machine, one per identifier, in a JSON file of the documents folder
// ("leaderboards.json"). Each board keeps the best (lowest) score of each player; equal scores
// rank in the order they were reached.
//
// File format:
//   { "format": "zent-leaderboards", "version": 1,
//     "boards": { "<leaderboard id>": [ { "player": "<alias>", "score": <integer >= 0> }, ... ] } }
// Entries are written best first, as compact JSON. The file is replaced atomically on every change,
// keeping the previous one as "<file>.bak". Rankings the reader would refuse (over kMaxFileBytes,
// or holding more than kMaxValues values) are not written: the file written before stays, the
// rankings live in memory and one line says so.
//
// A file that cannot be read as this format (damaged, larger than kMaxFileBytes, nested deeper than
// kMaxDepth or holding more than kMaxValues values) is set aside like the other saves
// (Files::setAsideDamaged) and never overwritten; one the player may not open, or one that cannot
// be moved aside, stays where it is and is never saved over: the rankings of that run live in
// memory only. Either way the backup is used when it reads (and its bytes copied back in place
// unless the file stayed there), else an empty store, and one line says what happened; so is a
// missing file's backup. Entries or boards of the wrong shape are skipped, said in one line, and the
// rest is kept.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LeaderboardEntry {
    std::string player;
    int64_t score = 0;
    bool operator==(const LeaderboardEntry&) const = default;
};

class LocalLeaderboards {
public:
    using Boards = std::map<std::string, std::vector<LeaderboardEntry>>;
    static constexpr const char* kFileName = "leaderboards.json";
    // Limits on a store file, far above what the game keeps (a board per level, an entry per player
    // on it; written, an entry is some 35 bytes and 3 values, so 16 MB hold over 450 000 entries)
    // and well below what would strain memory (a document takes up to 30 times its text's size).
    // Rankings whose text would be larger than kMaxFileBytes, or hold more than kMaxValues values,
    // are not written. Both bounds can be met: kMaxValues values at 8 bytes each are exactly
    // kMaxFileBytes, and though the smallest entry, {"player":"","score":0}, takes those 8 bytes a
    // value (24 for its 3, a comma included), a board of a one- or two-byte name holding that
    // entry alone takes less (7.5 or 7.75 bytes a value), so a text some 9 000 bytes under
    // kMaxFileBytes may already pass kMaxValues.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxValues = size_t(1) << 21;

    // Loads the store from `file` (which need not exist yet).
    explicit LocalLeaderboards(std::filesystem::path file);

    // The best `count` entries of a board, best first.
    std::vector<LeaderboardEntry> topScores(const std::string& board, size_t count) const;
    size_t entryCount(const std::string& board) const;
    // A player's entry and 1-based rank on a board.
    std::optional<LeaderboardEntry> scoreOf(const std::string& board, const std::string& player) const;
    std::optional<int> rankOf(const std::string& board, const std::string& player) const;

    enum class Report { NewBest, NotBetter, Rejected, NotSaved };
    // Records a score; kept only when better than the player's previous one. Negative scores
    // ("no time") and empty board names are rejected. NotSaved: recorded in memory but the file
    // could not be written.
    Report report(const std::string& board, const std::string& player, int64_t score);

    const Boards& boards() const { return boards_; }
    const std::filesystem::path& file() const { return file_; }
    // Where an unreadable store file was set aside when this store was loaded.
    const std::optional<std::filesystem::path>& setAsidePath() const { return setAside_; }

    // Reads a store text into `out`. False with `error` set when the text is not a store at all
    // (or passes kMaxDepth or kMaxValues); bad boards and entries inside a store are skipped with
    // one warning. Each player keeps the first entry of their best score; the time is linear in
    // the entries but for the sort of each board.
    static bool parse(std::string_view text, Boards& out, std::string* error);
    static std::string serialise(const Boards& boards);

private:
    void load();
    bool save() const;

    std::filesystem::path file_;
    Boards boards_;
    std::optional<std::filesystem::path> setAside_;
    bool blocked_ = false;  // an unreadable file stayed in place: never write over it
};
