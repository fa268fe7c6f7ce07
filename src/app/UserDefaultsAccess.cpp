#include "app/UserDefaultsAccess.h"

#include "framework/CCDirector.h"

namespace UserDefaultsAccess {

namespace {
std::map<std::string, Defaults::Value>& registered() {
    static std::map<std::string, Defaults::Value> values;
    return values;
}
}  // namespace

std::optional<Defaults::Value> read(const std::string& key) {
    auto it = registered().find(key);
    if (it != registered().end()) return it->second;
    return std::nullopt;
}

void registerDefaults(const std::map<std::string, Defaults::Value>& values) {
    for (const auto& [k, v] : values) registered().emplace(k, v);
}

void synchronize() {}

CCSize directorDisplaySize() { return CCDirector::sharedDirector()->displaySizeInPixels(); }

}  // namespace UserDefaultsAccess
