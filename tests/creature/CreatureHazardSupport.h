#pragma once
// Scenario tables for the rope and death tests: inputs given at ticks and outcomes checked at ticks (a
// row's input and check come before that tick's world step), in a fresh small world; each scenario runs
// twice and must end with the same state hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CreatureTestSupport.h"
#include "core/EventListener.h"

namespace hazardtest {

using creaturetest::CreatureWorld;
using creaturetest::floorArea;

// Records the creature's own events in the order they fire.
class EventLog : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override {
        (void)triggerer, (void)event;
        names.push_back(eventName);
    }
    std::vector<std::string> names;
};

// One row of a scenario table.
struct Step {
    int tick;                     // applied before this tick is stepped
    const char* what;             // the row's name in failure messages
    std::function<void()> input;  // may be empty
    std::function<void()> check;  // may be empty
};

class HazardWorld : public CreatureWorld {
protected:
    // A static metal box with its outline (top edge at `top`), in the world.
    RefPtr<MetalArea> addBox(double left, double right, double top, double bottom, const char* name) {
        RefPtr<MetalArea> box = floorArea(left, right, top, bottom);
        box->setUniqueName(name);
        world->spawnPhysConstruct(box.get());
        return box;
    }

    void startLog() {
        log = makeRef<EventLog>();
        for (const char* e : {"ZENT_DIED", "SUICIDE_COMMITTED", "EATING_STARTED"}) EventSystem::listen(log.get(), e);
    }

    // Runs the rows in tick order up to the last row's tick; answers the state hash at the end.
    uint64_t run(const std::vector<Step>& rows) {
        int last = 0;
        for (const Step& r : rows) last = std::max(last, r.tick);
        for (int t = 0; t <= last; ++t) {
            for (const Step& r : rows) {
                if (r.tick != t) continue;
                SCOPED_TRACE(std::string("tick ") + std::to_string(t) + ": " + r.what);
                if (r.input) r.input();
                if (r.check) r.check();
            }
            if (t < last) ticks(1);
        }
        return stateHash();
    }

    // The creature's bodies and legs, its state and its cause of death.
    uint64_t stateHash() {
        creaturetest::StateHash hash;
        creaturetest::mixCreature(hash, zent.get());
        hash.mix(zent->currentState()), hash.mix(zent->deathCause());
        return hash.value();
    }

    // A fresh world, so a scenario can run again from the start.
    void restart() {
        if (log) EventSystem::unlisten(log.get());
        log.reset();
        TearDown();
        SetUp();
    }

    bool isFree(const RefPtr<Tentacle4>& leg) {
        const auto& f = zent->freeTentacles();
        return std::find(f.begin(), f.end(), leg) != f.end();
    }

    RefPtr<EventLog> log;
};

}  // namespace hazardtest
