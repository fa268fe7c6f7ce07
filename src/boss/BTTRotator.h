#pragma once
// A rotator of the boss machine (collision type 159): it stands on its tick parent and, once the
// machine starts it, spins up to 400 degrees per second. What hangs on it as tick children turns
// with it.
#include <chipmunk/chipmunk.h>

#include "physics/SimpleConstruct.h"
#include "platform/Ref.h"

class DizerIzaruzaza;
class SpriteData;

class BTTRotator : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 159;

    explicit BTTRotator(cpBody* body);
    static RefPtr<BTTRotator> initWithData(const SpriteData& record, cpBody* body);

    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onShreddingStarted() { shreddingStarted_ = true; }
    void onRegisteredWithBTT(DizerIzaruzaza* machine);

    DizerIzaruzaza* parentBTT() const;
    bool shreddingStarted() const { return shreddingStarted_; }
    float acc() const { return acc_; }
    float currentSpeed() const { return currentSpeed_; }
    float targetSpeed() const { return targetSpeed_; }

private:
    WeakRef<DizerIzaruzaza> parentBTT_;
    bool shreddingStarted_ = false;
    float acc_ = 5;              // radians per second squared
    float currentSpeed_ = 0;     // radians per second
    float targetSpeed_ = 6.981317f;  // 400 degrees per second
};
