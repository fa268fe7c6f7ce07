/*
 * Converts between the platform's property-list values and Defaults::Value to read and register
 * user defaults, and exposes the store's synchronize and the director's display size.
 */
#include "app/UserDefaultsAccess.h"

#include "framework/CCDirector.h"
#include "platform/UserDefaults.h"

namespace UserDefaultsAccess {

std::optional<Defaults::Value> read(const std::string& key) {
    auto value = UserDefaults::standard()->objectForKey(key);
    if (!value) return std::nullopt;
    // The first matching type wins, checked in the order bool, integer, real, string. Integers are
    // widened to long long, and any other kind of value reads as none.
    if (value->isBool()) return Defaults::Value(value->asBool());
    if (value->isInteger()) return Defaults::Value(static_cast<long long>(value->asInt64()));
    if (value->isReal()) return Defaults::Value(value->asDouble());
    if (value->isString()) return Defaults::Value(value->stringValue());
    return std::nullopt;  // data, dates, arrays and dictionaries are not user-default values here
}

void registerDefaults(const std::map<std::string, Defaults::Value>& values) {
    PlistValue dict = PlistValue::dict();
    for (const auto& entry : values) {
        const std::string& key = entry.first;
        // std::visit builds the property-list value from whichever alternative the variant holds,
        // so every alternative needs a matching PlistValue constructor.
        std::visit([&](const auto& x) { dict.set(key, PlistValue(x)); }, entry.second);
    }
    UserDefaults::standard()->registerDefaults(dict);
}

void synchronize() { UserDefaults::standard()->synchronize(); }

CCSize directorDisplaySize() { return CCDirector::sharedDirector()->displaySizeInPixels(); }

}  // namespace UserDefaultsAccess
