#pragma once
// A positional sound source that plays its sound group when its construct's path starts and ends.
// This is the least the movement records need; the audio subsystem builds the real source on it.
#include <string>

#include "core/Tickable.h"
#include "physics/MovePath.h"
#include "physics/PhysConstructBase.h"
#include "platform/Ref.h"

class PathSoundSource : public Ref, public Tickable, public PathListener {
public:
    PathSoundSource(float zeroGainDist, float maxGainDist, std::string soundGroupName)
        : zeroGainDist_(zeroGainDist), maxGainDist_(maxGainDist), soundGroupName_(std::move(soundGroupName)) {}
    static RefPtr<PathSoundSource> initWithZeroGainDist(float zeroGainDist, float maxGainDist,
                                                        std::string soundGroupName) {
        return makeRef<PathSoundSource>(zeroGainDist, maxGainDist, std::move(soundGroupName));
    }
    void tick(float) override {}
    // Binds the source to its construct and listens to the construct's path.
    void associateWithParent(PhysConstructBase* parent) {
        if (parent && parent->path()) parent->path()->addPathListener(this);
    }
    void onPathStart() override {}
    void onPathEnd() override {}

    void setSoundInclusionAreasName(std::string name) { soundInclusionAreasName_ = std::move(name); }
    const std::string& soundInclusionAreasName() const { return soundInclusionAreasName_; }
    float zeroGainDistance() const { return zeroGainDist_; }
    float maxGainDistance() const { return maxGainDist_; }
    const std::string& soundGroupName() const { return soundGroupName_; }

private:
    float zeroGainDist_;
    float maxGainDist_;
    std::string soundGroupName_;
    std::string soundInclusionAreasName_;
};
