#pragma once
// The shared music player (a tickable). The least the level loader needs: the audio subsystem plays
// the level's music.
#include <string>

#include "core/Tickable.h"
#include "platform/Ref.h"

class ZentDJ : public Ref, public Tickable {
public:
    static ZentDJ* instance() {
        static RefPtr<ZentDJ> dj = makeRef<ZentDJ>();
        return dj.get();
    }
    // Chooses the level's music.
    void onLevelLoaded(const std::string& levelName) { lastLevel_ = levelName; }
    const std::string& lastLevel() const { return lastLevel_; }
    void tick(float) override {}

private:
    std::string lastLevel_;
};
