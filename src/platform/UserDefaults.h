#pragma once
// A small persistent key-value store: the player's user defaults, kept as an XML property list
// "userdefaults.plist" in the documents folder (so values such as "USE_PVRTC" or
// "TRAILER_MODE_ENABLED" can be set by hand). Reads fall back to the registered defaults, then
// to the reader's own default. Changes are kept in memory until synchronize() writes them
// atomically; synchronize() also rereads the file so that values changed outside the game are
// seen. A file that cannot be read (damaged, or larger than kMaxFileBytes) is set aside under a new
// name (never overwritten); one the player may not open, or one that cannot be moved aside, stays
// where it is and is neither read again nor saved over: the values of that run live in memory.
// Either way, and when the file is missing, its backup is tried next: a backup that reads is used
// and copied back in place byte for byte (unless the file stayed there); the defaults apply when
// there is none, and one line says what happened. Values whose file the reader would refuse (larger
// than kMaxFileBytes, or past any other bound of the property-list readers: Plist::readsBack) are
// never written: they stay in memory, and the file written before stays.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PropertyList.h"

class UserDefaults {
public:
    // The largest file read or written: the game keeps a handful of settings here (a few hundred
    // bytes). A larger file is refused by its size before a byte of it is read.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(1) << 20;

    // The shared store in the documents folder, created on first use.
    static UserDefaults* standard();
    // Drops the shared store (the next standard() reads the documents folder again).
    static void resetStandard();

    explicit UserDefaults(std::filesystem::path file);

    // Values used for keys the store does not hold. Not written to the file.
    void registerDefaults(const PlistValue& dict);

    // The stored value, else the registered one; nullopt when neither exists.
    std::optional<PlistValue> objectForKey(std::string_view key) const;
    bool boolForKey(std::string_view key, bool def = false) const;
    // An integer outside the int range reads as `def`, as does a real outside it.
    int integerForKey(std::string_view key, int def = 0) const;
    double doubleForKey(std::string_view key, double def = 0.0) const;
    float floatForKey(std::string_view key, float def = 0.0f) const;
    std::string stringForKey(std::string_view key, std::string_view def = {}) const;

    void setObject(std::string_view key, PlistValue value);  // a Null value removes the key
    void setBool(std::string_view key, bool v) { setObject(key, PlistValue(v)); }
    void setInteger(std::string_view key, int v) { setObject(key, PlistValue(v)); }
    void setDouble(std::string_view key, double v) { setObject(key, PlistValue(v)); }
    void setString(std::string_view key, std::string v) { setObject(key, PlistValue(std::move(v))); }
    void removeObjectForKey(std::string_view key) { setObject(key, PlistValue()); }

    // Rereads the file, applies the changes made since the last call on top and, when there
    // were any, writes the result atomically. False when the write failed (the changes stay
    // pending and the values in memory are kept).
    bool synchronize();

    const std::filesystem::path& path() const { return file_; }

private:
    // The file's dictionary; a damaged file is set aside and its backup tried.
    PlistValue load();
    const PlistValue* lookup(std::string_view key) const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    PlistValue stored_ = PlistValue::dict();
    PlistValue registered_ = PlistValue::dict();
    PlistValue pending_ = PlistValue::dict();  // key -> new value, Null for removal
    bool kept_ = false;  // the file could not be read and stays where it is: never written over
};
