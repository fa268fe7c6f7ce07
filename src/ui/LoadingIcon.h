#pragma once
// The menus' loading spinner: an image that turns 45 degrees every few world ticks. It adds
// itself to the current world's tickables when made and turns until the world ends.
#include <string>

#include "core/Tickable.h"
#include "framework/CCSprite.h"

class LoadingIcon : public CCSprite, public Tickable {
public:
    // Null when the spinner image cannot be loaded.
    static RefPtr<LoadingIcon> iconWithTicksBetweenRotate(int nTicks);
    bool initWithTicksBetweenRotate(int nTicks);

    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
    std::string uniqueName() const { return "LOADING_ICON"; }

    int nTicksPerStep() const { return nTicksPerStep_; }
    int tickCounter() const { return tickCounter_; }

private:
    int nTicksPerStep_ = 0;
    int tickCounter_ = 0;
};
