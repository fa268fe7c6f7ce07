/*
 * Holds one run's result for the video service. runDataWith builds a record from the time score,
 * the level name and the passed, gold and secret flags. A single process-wide slot keeps the
 * current record alive through a counted reference until the record is replaced or cleared.
 */
#pragma once
// The run data handed to the gameplay-video service. Stand-in until the video bridge keeps run
// data: the current run's values are kept and cleared.
#include <string>

#include "platform/Ref.h"
#include "ui/ZentTimeScore.h"

class EveryplayRunData : public Ref {
public:
    static RefPtr<EveryplayRunData> runDataWith(ZentTimeScore time, const std::string& levelName, bool passed, bool gold,
                                                bool secret) {
        RefPtr<EveryplayRunData> d = makeRef<EveryplayRunData>();
        d->timeScore_ = time;
        d->levelName_ = levelName;
        d->levelPassed_ = passed;
        d->isGold_ = gold;
        d->secret_ = secret;
        return d;
    }
    static EveryplayRunData* currentRunData() { return current().get(); }
    // Wraps the raw pointer in a new counted reference, so the slot shares ownership with the
    // caller.
    static void setCurrentRunData(EveryplayRunData* d) { current() = RefPtr<EveryplayRunData>(d); }
    static void clearRunData() { current() = nullptr; }

    const std::string& levelName() const { return levelName_; }
    ZentTimeScore timeScore() const { return timeScore_; }
    bool levelPassed() const { return levelPassed_; }
    bool secret() const { return secret_; }
    bool isGold() const { return isGold_; }

private:
    // A function-local static, made on first use, so the slot exists whenever a caller first asks
    // for it, whatever the order of static initialisation.
    static RefPtr<EveryplayRunData>& current() {
        static RefPtr<EveryplayRunData> c;
        return c;
    }
    std::string levelName_;
    ZentTimeScore timeScore_;
    bool levelPassed_ = false;
    bool secret_ = false;
    bool isGold_ = false;
};
