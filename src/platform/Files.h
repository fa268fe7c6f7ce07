#pragma once
// The two folders the game knows: the bundle (read-only data files, looked up by file name in
// one flat folder) and the documents folder (saves, settings, user defaults).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Files {

// Bundle folder; defaults to "content" beside the working directory, or $ZENT_BUNDLE_DIR.
void setBundleDir(const std::filesystem::path& dir);
const std::filesystem::path& bundleDir();

// Documents folder; defaults to $XDG_DATA_HOME/zent (or ~/.local/share/zent). Created on first use.
void setDocumentsDir(const std::filesystem::path& dir);
const std::filesystem::path& documentsDir();

// Full path of a bundle file. Any folder part of `name` is ignored: only the last path component
// is looked up. When `extension` is not empty it replaces the extension of the name ("a/b.png",
// "plist" -> "<bundle>/b.plist"). Empty when the file does not exist.
std::optional<std::filesystem::path> bundlePath(std::string_view name, std::string_view extension = "");
// The path bundlePath would look at, whatever is there (a folder, a FIFO, nothing); empty only
// for a name that can name no file ("", "..").
std::optional<std::filesystem::path> bundleEntry(std::string_view name, std::string_view extension = "");

// Path of a file in the documents folder (whether or not it exists). The name is reduced to its
// last path component, so it can never leave the folder.
std::filesystem::path documentsPath(std::string_view name);

// The largest file the game reads whole.
inline constexpr uintmax_t kMaxReadBytes = uintmax_t(256) << 20;

// A size limit in words for log lines: "16 MB", or "<n> bytes" when it is no whole number of
// megabytes.
std::string limitText(uintmax_t bytes);

// Why a whole-file read failed.
enum class ReadFault {
    None,
    Missing,       // nothing of that name
    NoPermission,  // there, but the user may not open it
    CannotOpen,    // there, but opening it failed for another reason
    NotRegular,    // a folder, FIFO, device or socket: never read
    TooLarge,      // more than kMaxReadBytes
    ReadFailed,    // opened, but reading it failed part way
};
struct ReadError {
    ReadFault fault = ReadFault::None;
    std::string why;  // the cause in words for a log line: "it is a FIFO, not a regular file"
};

// Whole-file reads; empty optional when the file cannot be read, with the cause in *error. Only
// a regular file is read: the name is opened without blocking (a FIFO never stalls the game), and
// anything but a regular file, or a file over `maxBytes` (at most kMaxReadBytes; readers of
// formats whose files are smaller pass their own limit), is refused by its size before a byte is
// read. A file that grows while it is read stops at the limit all the same.
std::optional<std::vector<uint8_t>> readBytes(const std::filesystem::path& path, ReadError* error = nullptr,
                                              uintmax_t maxBytes = kMaxReadBytes);
std::optional<std::string> readText(const std::filesystem::path& path, ReadError* error = nullptr,
                                    uintmax_t maxBytes = kMaxReadBytes);

// What reading one of the game's saves gave: its bytes, or why there are none. The readers of the
// saves keep one per file they try (the file, then its backup); a reader that finds the bytes hold
// nothing it takes refuses them (refuse), so that `why` always says why the file is not used.
struct LimitedRead {
    ReadFault fault = ReadFault::None;  // None: the file was read whole
    std::string why;                    // the fault's cause in words, or the reader's reason to refuse
    std::vector<uint8_t> bytes;         // the whole file, when it was read

    bool read() const { return fault == ReadFault::None; }
    // Nothing of that name: a first start, or a file lost between two saves.
    bool missing() const { return fault == ReadFault::Missing; }
    // There, but the user may not open it: not damaged, so it stays where it is (setAsideAndSay).
    bool mayNotOpen() const { return fault == ReadFault::NoPermission; }
    // Over the limit: refused by its size before a byte of it was read.
    bool tooLarge() const { return fault == ReadFault::TooLarge; }
    // The bytes were read but hold nothing the reader takes, for `reason`.
    void refuse(std::string reason) { why = std::move(reason); }
};
// Reads a file whole within `maxBytes` (at most kMaxReadBytes), as readBytes does.
LimitedRead readWithinLimit(const std::filesystem::path& path, uintmax_t maxBytes);

// Puts the bytes of a backup that was read in place of its missing or set-aside file back at the
// file's path (writeAtomically: the backup itself stays as it is), so that the next start finds
// the file as it was saved, byte for byte. Logs nothing: empty when the bytes are in place, else
// the end of the caller's line that says the backup is used, " (it could not be put back in
// place: <cause>)".
std::string putBackInPlace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Makes every open for reading of exactly `path` fail with the error number `err` (0 ends it), so
// tests can show what a file the user may not read does when they run as a user who may.
void setOpenFailureForTesting(const std::filesystem::path& path, int err);

// Renames a file that could not be used out of the way ("<name>.damaged-<seconds>", or with
// "-<n>" after it when that is taken), so that no later save writes over it. The new path, or
// empty when it could not be moved (every name taken, or the rename failed).
std::filesystem::path setAsideDamaged(const std::filesystem::path& path);
// For a file that could not be used: sets it aside (setAsideDamaged) unless the user may not open
// it (`mayNotOpen`: such a file is not damaged, and stays where it is), and says what became of it
// for the end of a log line: " and is kept as <new name>", or "; it is <inPlace>", or "; it could
// not be moved aside and is <inPlace>". *moved is the new path, empty when it stays where it is.
std::string setAsideAndSay(const std::filesystem::path& path, bool mayNotOpen, std::string_view inPlace,
                           std::filesystem::path* moved = nullptr);
// Makes setAsideDamaged name files after `seconds` instead of the clock (0 ends it), so tests can
// take every name it could use however long they run.
void setDamagedStampForTesting(int64_t seconds);

// Atomic replace: writes a temporary file of a name of its own in the same folder ("<name>.tmp-"
// with the process id and a serial number), flushes and fsyncs it, keeps the previous file as
// "<name>.bak", renames over and fsyncs the folder. False on any failure, with the previous file
// left in place and the temporary file removed. The failure, with its cause ("cannot write
// <tmp>: No space left on device"), is logged; or, when `why` is given, put there instead, for a
// caller that says in one line of its own what the failure means for its data.
bool writeAtomically(const std::filesystem::path& path, const void* data, size_t size);
bool writeAtomically(const std::filesystem::path& path, const void* data, size_t size, std::string* why);

// Calls `hook` with a step number at each point of writeAtomically (1 the temporary file made,
// 2 written, 3 flushed, 4 the backup linked, 5 the backup in place, 6 the file renamed over) and
// after setAsideDamaged has moved a file (7), so that tests can end a process between any two
// steps of a save. Null ends it.
void setSaveStepHookForTesting(void (*hook)(int step));

// Whether `name` is one the game saves in the documents folder: "stats.data", "stats_<n>.data",
// "settings.data", "userdefaults.plist", "leaderboards.json", "replaytoggles.data", and the
// per-level "<level>_replay_<n>.data", "<level>_sr.xml" and "<level>_bunnyrun.txt".
bool isSaveName(std::string_view name);

// Removes the temporary files that writeAtomically leaves behind when the program is killed in
// the middle of a save: files directly in `dir` named "<name>.tmp-<pid>-<n>" (or the same with
// ".bak" after it, the backup link made beside it), where <name> is one the game saves
// (isSaveName), whose writing process is gone or that have not been touched for a minute (a save
// takes milliseconds; a process id may have been reused). Nothing else in the folder is touched:
// the folder may be shared with programs that name their temporary files the same way. Returns
// how many files were removed.
int removeStaleTemporaryFiles(const std::filesystem::path& dir);

}  // namespace Files
