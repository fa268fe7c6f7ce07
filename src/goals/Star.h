#pragma once
// A star collectible: a still circle (radius 25, group 905) turning at half a turn a second with its
// picture. The creature's body collects it by touching it (its legs do not): every goal registered with
// the star hears of it, in registration order, and the star leaves the world. A dying creature
// collects nothing.
#include <cmath>
#include <vector>

#include "enemies/FlyingEnemyBase.h"
#include "platform/Ref.h"

class BodyFollowingSprite;
class StarReachedDelegate;

class Star : public FlyingEnemyBase {
public:
    static constexpr int32_t kSubType = 21;
    static constexpr float kRadius = 25;
    static constexpr uint64_t kCollisionGroup = 905;
    // Radians a second.
    static constexpr double kSpin = M_PI;
    // Star colours: what ties a star to a goal.
    static constexpr int32_t kSilverStar = 0, kGoldStar = 1, kStarPart = 2, kBird = 3, kPlainStar = 4;

    static RefPtr<Star> initAt(cpVect at);

    // Registers a goal (or the bird counter) to hear when the star is reached. A delegate that is a
    // counted object is not kept: the goals already keep the level's stars, and a delegate gone by the
    // time the star is reached is skipped.
    void addDelegate(StarReachedDelegate* delegate);
    // The registered delegates still alive, in registration order.
    std::vector<StarReachedDelegate*> starReachedDelegates() const;
    void setStarReachedDelegates(const std::vector<StarReachedDelegate*>& delegates);
    int32_t color() const { return color_; }
    void setColor(int32_t c) { color_ = c; }

    // Collects the star unless it is already dead or the creature is dying; answers whether it did.
    bool collect(Zent2* zent);

    // ---- enemy kind ----
    std::optional<int32_t> subType() override { return kSubType; }
    bool isEatable() override { return false; }
    bool affectedByGravity() override { return false; }
    bool onCollidedWithGround(cpShape*, cpVect, cpVect, float) override { return false; }
    bool dieOnCollisionWithZent() override;
    void handleCOllisionWithZent(Zent2* zent, cpVect normal) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    // The world's step zeroes the velocities of a construct it does not place; the star turns on.
    void updateVelocity(float dt) override;
    using FlyingEnemyBase::updateVelocity;

protected:
    // The body, circle, picture and spin of a star at the point.
    void initStar(cpVect at);

private:
    struct Registered {
        StarReachedDelegate* delegate;
        WeakRef<Ref> life;  // set when the delegate is a counted object
        bool counted;
    };
    std::vector<Registered> starReachedDelegates_;
    int32_t color_ = kPlainStar;
    BodyFollowingSprite* picture_ = nullptr;  // held by sprites()
};
