#pragma once
// Debug rows collected in memory for one level. The per-level initialisation empties it.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Ref.h"

class DebugLogger : public Ref {
public:
    // The logger, made on first use.
    static DebugLogger* instance();
    static void initializeStatics() {}

    ~DebugLogger() override;

    void startLog();
    // Appends "<n>l: <text>" and counts the row.
    void record(const std::string& text);
    void timeStepStarted(int32_t stamp, float time);
    void timeEndedStarted(int32_t stamp, float time);
    void recordKey(const std::string& key, const std::string& value, const std::string& type);
    void recordKey(const std::string& key, float valueF, const std::string& type);
    void recordKey(const std::string& key, cpVect valueVect, const std::string& type);
    void endRecording() {}

    const std::vector<std::string>& rows() const { return rows_; }
    void setRows(std::vector<std::string> rows) { rows_ = std::move(rows); }
    int64_t nRecordings() const { return nRecordings_; }

private:
    std::vector<std::string> rows_;
    int64_t nRecordings_ = 0;
};
