#pragma once
// The HUD's counter of collected birds. The least the per-level set-up needs until goals are built.
class HUDNCollectedBirds {
public:
    static void initLevel() {}
    static void teardownLevel() {}
};
