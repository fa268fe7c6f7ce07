#include "platform/UserDefaults.h"

#include <limits>

#include "platform/Files.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_standardMutex;
std::unique_ptr<UserDefaults> g_standard;
}  // namespace

UserDefaults* UserDefaults::standard() {
    std::lock_guard lock(g_standardMutex);
    if (!g_standard) g_standard = std::make_unique<UserDefaults>(Files::documentsPath("userdefaults.plist"));
    return g_standard.get();
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(g_standardMutex);
    g_standard.reset();
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) { stored_ = load(); }

namespace {
// One defaults file read: the dictionary, or why there is none (the file's read fault, or with
// none the reason it is no dictionary).
struct DictRead {
    Files::LimitedRead file;  // the file's bytes, or why it was not read
    std::optional<PlistValue> dict;

    bool missing() const { return file.missing(); }
};

DictRead readDict(const fs::path& p) {
    DictRead r;
    r.file = Files::readWithinLimit(p, UserDefaults::kMaxFileBytes);
    if (!r.file.read()) return r;
    std::string why;
    auto v = Plist::parseQuietly(r.file.bytes.data(), r.file.bytes.size(), &why);
    if (!v) r.file.refuse(std::move(why));
    else if (!v->isDict()) r.file.refuse(fmt::format("it holds {}, not a dictionary", v->typeNameWithArticle()));
    else r.dict = std::move(*v);
    return r;
}

// Sets an unreadable file aside, or keeps it where it is, and says which; *kept tells, when given.
std::string setAsideAndSay(const fs::path& p, const DictRead& r, bool isBackup, bool* kept = nullptr) {
    const std::string name = isBackup ? "the backup " + p.filename().string() : p.string();
    fs::path moved;
    std::string line = fmt::format(
        "{} cannot be read ({}){}", name, r.file.why,
        Files::setAsideAndSay(p, r.file.mayNotOpen(),
                              isBackup ? "left where it is" : "kept where it is and not saved over (changes are kept in memory only)",
                              &moved));
    if (kept) *kept = moved.empty();
    return line;
}
}  // namespace

PlistValue UserDefaults::load() {
    DictRead main = readDict(file_);
    if (main.dict) return std::move(*main.dict);
    fs::path backup = file_;
    backup += ".bak";
    DictRead old = readDict(backup);
    if (main.missing() && old.missing()) return PlistValue::dict();  // a first start
    // One line says what was wrong, where the file is, and what is used instead.
    const std::string what = main.missing() ? fmt::format("{} is missing", file_.string())
                                            : setAsideAndSay(file_, main, false, &kept_);
    if (old.dict) {
        // The backup's own bytes go back in place so later rereads find them, unless the file
        // stayed there: a copy keeps every value as it was saved (dates with their fractions).
        const std::string restored = kept_ ? std::string() : Files::putBackInPlace(file_, old.file.bytes);
        zlog::error("user defaults: {}; using the backup {}{}", what, backup.filename().string(), restored);
        return std::move(*old.dict);
    }
    const std::string backupWhat = old.missing() ? std::string("there is no backup") : setAsideAndSay(backup, old, true);
    zlog::error("user defaults: {}; {}; starting from the defaults", what, backupWhat);
    return PlistValue::dict();
}

void UserDefaults::registerDefaults(const PlistValue& dict) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : dict.entries())
        if (!value.isNull()) registered_.set(key, value);
}

const PlistValue* UserDefaults::lookup(std::string_view key) const {
    if (const PlistValue* v = stored_.find(key)) return v;
    return registered_.find(key);
}

std::optional<PlistValue> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    if (!v) return std::nullopt;
    return *v;
}

bool UserDefaults::boolForKey(std::string_view key, bool def) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    return v ? v->asBool(def) : def;
}

int UserDefaults::integerForKey(std::string_view key, int def) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    if (!v) return def;
    // An integer outside the int range is no int: `def`, as for a real out of range, never a
    // value cut to the range or to its low bits.
    if (v->isInteger() && (v->isLargeUnsigned() || v->integerValue() < std::numeric_limits<int>::min() ||
                           v->integerValue() > std::numeric_limits<int>::max()))
        return def;
    return v->asInt(def);
}

double UserDefaults::doubleForKey(std::string_view key, double def) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    return v ? v->asDouble(def) : def;
}

float UserDefaults::floatForKey(std::string_view key, float def) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    return v ? v->asFloat(def) : def;
}

std::string UserDefaults::stringForKey(std::string_view key, std::string_view def) const {
    std::lock_guard lock(mutex_);
    const PlistValue* v = lookup(key);
    return v ? v->asString(def) : std::string(def);
}

void UserDefaults::setObject(std::string_view key, PlistValue value) {
    std::lock_guard lock(mutex_);
    if (value.isNull())
        stored_.erase(key);
    else
        stored_.set(key, value);
    pending_.set(key, std::move(value));
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // A file that stayed where it was when it could not be read is neither read again nor written
    // over: the values of this run live in memory (the line that said so when it was read is all
    // that is said).
    if (kept_) return false;
    PlistValue merged = load();
    if (kept_) return false;  // it could not be read just now and stays where it is
    for (const auto& [key, value] : pending_.entries()) {
        if (value.isNull())
            merged.erase(key);
        else
            merged.set(key, value);
    }
    if (!pending_.empty()) {
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        std::string why;
        // A refusal (a text XML cannot hold, nesting too deep) is said once, with its reason, in
        // the line below.
        const std::vector<uint8_t> bytes = Plist::toXml(merged, &why);
        if (bytes.empty()) {
            // `why` says what XML cannot hold.
        } else if (bytes.size() > kMaxFileBytes) {
            // A file the reader would refuse is never written: the one written before stays.
            why = fmt::format("the values take {} bytes, more than the {} the file may have", bytes.size(),
                              Files::limitText(kMaxFileBytes));
        } else if (std::string bound; !Plist::readsBack(bytes.data(), bytes.size(), &bound)) {
            // Nor is one the reader would refuse by the rest of its rule (nesting, the values' budget).
            why = fmt::format("the values would not be read back: {}", bound);
        }
        if (!why.empty() || !Files::writeAtomically(file_, bytes.data(), bytes.size(), &why)) {
            zlog::error("user defaults: cannot write {} ({}); changes kept in memory", file_.string(), why);
            return false;
        }
        pending_ = PlistValue::dict();
    }
    stored_ = std::move(merged);
    return true;
}
