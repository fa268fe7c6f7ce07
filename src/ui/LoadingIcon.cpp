/*
 * Makes the spinner sprite, registers it with the current world and turns it 45 degrees once every
 * nTicks world ticks.
 */
#include "ui/LoadingIcon.h"

#include "core/GameRunner.h"
#include "framework/CCTextureCache.h"
#include "platform/Log.h"

RefPtr<LoadingIcon> LoadingIcon::iconWithTicksBetweenRotate(int nTicks) {
    auto icon = makeRef<LoadingIcon>();
    if (!icon->initWithTicksBetweenRotate(nTicks)) return nullptr;
    return icon;
}

bool LoadingIcon::initWithTicksBetweenRotate(int nTicks) {
    if (!initWithFile("latauskuva_128.png")) {
        zlog::error("LoadingIcon: spinner image latauskuva_128.png missing");
        return false;
    }
    setFlipX(true);
    nTicksPerStep_ = tickCounter_ = nTicks;
    // Without a current world nothing ticks the spinner, so it never turns.
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(static_cast<Tickable*>(this)));
    return true;
}

void LoadingIcon::tick(float) {
    const int before = tickCounter_--;
    // For nTicks 3, the counter goes 3→2, then 2→1, then 1 resets to 3 and the sprite turns: one
    // turn per three ticks. With nTicks 1 or less it turns on every tick.
    if (before <= 1) {
        tickCounter_ = nTicksPerStep_;
        setRotation(rotation() + 45);
    }
}
