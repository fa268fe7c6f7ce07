#pragma once
// Analytics hooks. The game reports sessions and exceptions here; there is no analytics service,
// so every hook does nothing.
#include <cstdint>
#include <string_view>

class GameAnalyticsWrapper {
public:
    static void initializeGA();
    static void startSession();
    static void stopSession();
    // Called from the crash-signal handler as well: must stay async-signal-safe (no allocation,
    // no locks, no logging).
    static void onException(std::string_view text, int32_t errorLevel);
};
