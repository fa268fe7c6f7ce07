#pragma once
// The level's slime-collision handler, a tickable of the world. It is the gravity controller of bodies
// inside slime: installed as such it applies no gravity, and it marks the body as being in slime. The
// per-body contact handlers (UnaccurateSlimeCollisionHandler) call its slime drag every tick instead.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/Tickable.h"
#include "physics/GravityController.h"
#include "platform/Ref.h"

class UnaccurateSlimeCollisionHandler;
class ZetSoundSource;

class SlimeCollisionsHandler : public GravityController, public Tickable {
public:
    // The share of the way towards the slime's velocity a body moves per tick, and the factor of its
    // angular velocity.
    static constexpr float kDrag = 0.35f;
    // Time under slime after which the drag is at full weight.
    static constexpr float kFullDragTime = 0.5f;

    SlimeCollisionsHandler();
    ~SlimeCollisionsHandler() override;

    // The level's handler. Between a teardown and the next level a fresh one is made on demand, so a
    // body is never given a null controller.
    static SlimeCollisionsHandler* instance();
    // A new handler for the level / the level's handler released.
    static void initializeLevel();
    static void tearDownLevel();

    void tick(float dt) override;
    std::string uniqueName() const { return "SLIME_COLLISIONS_HANDLER_INSTANCE"; }

    // GravityController: no gravity inside slime.
    void applyForces(cpBody* body) override { (void)body; }
    float damping() override { return damping_; }
    void setDamping(float d) override { damping_ = d; }

    // The slime drag on the body of the handler's owner: its velocity moves 35% of the way towards the
    // weighted mean velocity of the slime it touches, and its spin is damped.
    void applyForces(cpBody* body, UnaccurateSlimeCollisionHandler* slimeCollider);

    ZetSoundSource* soundSource() const { return soundSource_.get(); }

private:
    float damping_ = -1.0f;
    RefPtr<ZetSoundSource> soundSource_;
};
