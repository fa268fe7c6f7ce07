// Reads arbitrary bytes as a predefined-controls file: every command made must be usable.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "level/PredefinedControls.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Logging is silenced on every run so rejected files add no output.
    zlog::setLevel(zlog::Level::Silent);
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root) return 0;
    // Every command must be non-null and either a tap or a hold; any other type traps.
    for (const auto& command : PredefinedControls::controlsFromPlist(*root, "fuzz.trd")) {
        if (!command) __builtin_trap();
        if (auto* tap = dynamic_cast<TapGestureCommand*>(command.get())) {
            if (!std::isfinite(tap->pos().x) || !std::isfinite(tap->pos().y)) __builtin_trap();
        } else if (auto* hold = dynamic_cast<HoldGestureCommand*>(command.get())) {
            // A negated >= also traps when either time is NaN, not only when the end is before the
            // start.
            if (!(hold->endTime() >= hold->startTime())) __builtin_trap();
            for (cpVect p : hold->locations())
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
        } else {
            __builtin_trap();
        }
    }
    return 0;
}
