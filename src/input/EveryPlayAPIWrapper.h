#pragma once
// Queries of the gameplay-video service's video list. The least the per-level teardown needs.
class EveryPlayAPIWrapper {
public:
    static void teardownLevel() {}
};
