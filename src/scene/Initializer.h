#pragma once
// One-time set-up of the game's static state at start, and the per-level re-initialisation and
// teardown of the per-level singletons.
#include <optional>
#include <set>
#include <string>

class Initializer {
public:
    static void initializeGameStatics();
    static void teardownLevel();
    // `keyboardState`: the key codes held when the level starts, or null for none. A copy is kept.
    static void initLevel(const std::string& levelName, const std::set<int>* keyboardState);
    // The keyboard state given to the last initLevel, or null.
    static const std::set<int>* previousKeyboardState();

private:
    static std::optional<std::set<int>> keyboardState_;
};
