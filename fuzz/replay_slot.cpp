// Reads arbitrary bytes as a replay slot file: a file is either refused with a reason or gives
// commands that are whole (finite positions and times, steps in range), and a list read back
// writes and reads again to the same commands.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "input/HoldGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "input/TapGestureCommand.h"
#include "input/ThreeFingerGestureCommand.h"
#include "platform/Log.h"

namespace {
bool finite(cpVect p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    ReplaySlotFiles::SlotRead read = ReplaySlotFiles::readSlotData(data, size, "fuzz.data");
    if (read.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands) {
        if (read.error.empty() || !read.commands.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& command : read.commands) {
        if (!command || command->timeStamp() < 0 || command->timeStamp() > INT32_MAX) __builtin_trap();
        if (auto* tap = dynamic_cast<TapGestureCommand*>(command.get())) {
            if (!finite(tap->p())) __builtin_trap();
        } else if (auto* three = dynamic_cast<ThreeFingerGestureCommand*>(command.get())) {
            if (!finite(three->iconPos())) __builtin_trap();
        } else if (auto* hold = dynamic_cast<HoldGestureCommand*>(command.get())) {
            if (!std::isfinite(hold->startTime()) || !std::isfinite(hold->endTime())) __builtin_trap();
            for (cpVect p : hold->locations())
                if (!finite(p)) __builtin_trap();
        } else {
            __builtin_trap();
        }
    }
    std::vector<uint8_t> again = KeyedArchive::archivedDataWithRootObject(GestureCommand::encodeList(read.commands));
    ReplaySlotFiles::SlotRead back = ReplaySlotFiles::readSlotData(again.data(), again.size(), "again.data");
    if (back.outcome != ReplaySlotFiles::SlotRead::Outcome::Commands || back.commands.size() != read.commands.size())
        __builtin_trap();
    for (size_t i = 0; i < back.commands.size(); ++i)
        if (back.commands[i]->description() != read.commands[i]->description()) __builtin_trap();
    return 0;
}
