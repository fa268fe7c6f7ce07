#pragma once
// The parsed sound settings. The least the per-level set-up needs until the sound system is built:
// its per-level operation, which has nothing to parse yet.
class SoundSettings {
public:
    static void initLevel() {}
};
