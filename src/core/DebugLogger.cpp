/*
 * Keeps one process-wide logger, made on first use, and numbers every row. Every recording method
 * formats its values and passes them through record, which prefixes the running count. startLog
 * empties the rows and restarts the count at 0.
 */
#include "core/DebugLogger.h"

#include <fmt/format.h>

namespace {
// gLogger owns the logger. The destructor clears gLoggerRaw so a later instance() makes a new one.
RefPtr<DebugLogger> gLogger;
DebugLogger* gLoggerRaw = nullptr;
}  // namespace

DebugLogger* DebugLogger::instance() {
    if (!gLoggerRaw) {
        gLogger = makeRef<DebugLogger>();
        gLoggerRaw = gLogger.get();
    }
    return gLoggerRaw;
}

DebugLogger::~DebugLogger() {
    if (gLoggerRaw == this) gLoggerRaw = nullptr;
}

void DebugLogger::startLog() {
    rows_.clear();
    nRecordings_ = 0;
}

void DebugLogger::record(const std::string& text) {
    // Example: the third row after startLog reads "2l: text".
    rows_.push_back(fmt::format("{}l: {}", nRecordings_, text));
    ++nRecordings_;
}

// Stamps are printed as unsigned numbers followed by the letter l.
void DebugLogger::timeStepStarted(int32_t stamp, float time) {
    // The cast prints a negative stamp as a large number, so -1 becomes "4294967295l".
    record(fmt::format("START_STAMP: {}l - {:f}", static_cast<uint32_t>(stamp), time));
}

void DebugLogger::timeEndedStarted(int32_t stamp, float time) {
    record(fmt::format("END_STAMP: {}l - {:f}", static_cast<uint32_t>(stamp), time));
}

void DebugLogger::recordKey(const std::string& key, const std::string& value, const std::string& type) {
    record(fmt::format("{} - {}: {}", type, key, value));
}

void DebugLogger::recordKey(const std::string& key, float valueF, const std::string& type) {
    record(fmt::format("{} - {}: {:f}", type, key, valueF));
}

void DebugLogger::recordKey(const std::string& key, cpVect v, const std::string& type) {
    record(fmt::format("{} - {}: ({:f}, {:f})", type, key, v.x, v.y));
}
