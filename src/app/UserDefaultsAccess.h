#pragma once
// The device services Defaults reads: the user-defaults store and the director's display size.
#include <map>
#include <optional>
#include <string>

#include "app/Defaults.h"

namespace UserDefaultsAccess {

// The stored value of a key, or none when it was never written.
std::optional<Defaults::Value> read(const std::string& key);
void registerDefaults(const std::map<std::string, Defaults::Value>& values);
// Writes pending changes and reloads values changed outside the game.
void synchronize();
// The director's display size in pixels.
CCSize directorDisplaySize();

}  // namespace UserDefaultsAccess
