#include "platform/UserDefaults.h"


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

PlistValue UserDefaults::readDict(const fs::path& p, bool& damaged) const {
    damaged = false;
    std::error_code ec;
    if (!fs::exists(p, ec)) return PlistValue::dict();
    std::string why;
    auto v = Plist::readFile(p, &why);
    if (!v) {
        damaged = true;
        zlog::error("user defaults: {} cannot be read ({})", p.string(), why);
        return PlistValue::dict();
    }
    if (!v->isDict()) {
        damaged = true;
        zlog::error("user defaults: {} holds a {}, not a dictionary", p.string(), v->typeName());
        return PlistValue::dict();
    }
    return *v;
}

void UserDefaults::setAside(const fs::path& p) const {
    const fs::path target = Files::setAsideDamaged(p);
    if (target.empty()) zlog::error("user defaults: cannot set {} aside", p.string());
    else zlog::warn("user defaults: damaged file kept as {}", target.string());
}

PlistValue UserDefaults::load() {
    bool damaged = false;
    PlistValue dict = readDict(file_, damaged);
    if (!damaged) return dict;
    setAside(file_);
    fs::path backup = file_;
    backup += ".bak";
    bool backupDamaged = false;
    std::error_code ec;
    if (fs::exists(backup, ec)) {
        dict = readDict(backup, backupDamaged);
        if (!backupDamaged) {
            // Put the backup back in place so later rereads find it.
            zlog::warn("user defaults: using the backup {}", backup.string());
            Plist::writeFile(file_, dict, Plist::Format::Xml);
            return dict;
        }
    }
    zlog::warn("user defaults: starting from the defaults");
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
    return v ? v->asInt(def) : def;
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
    PlistValue merged = load();
    for (const auto& [key, value] : pending_.entries()) {
        if (value.isNull())
            merged.erase(key);
        else
            merged.set(key, value);
    }
    if (!pending_.empty()) {
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        if (!Plist::writeFile(file_, merged, Plist::Format::Xml)) {
            zlog::error("user defaults: cannot write {}; changes kept in memory", file_.string());
            return false;
        }
        pending_ = PlistValue::dict();
    }
    stored_ = std::move(merged);
    return true;
}
