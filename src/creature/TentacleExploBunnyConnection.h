#pragma once
// Ties a bunny part seized in the feast to the leg that holds it: a joint that holds the leg's tip on
// the part's centre, and a slide joint that keeps the part within the leg's rest length of the creature's body.
// It is a world tickable so the world keeps it (and takes its joints out of the space at the end of
// the level). Once the leg lets go its joints leave the space and it reports itself finished, so the
// world drops it and the list of tickables does not grow with every part eaten. When the creature
// dies the body joint goes at once; the part stays pinned to the tip.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class ExplodingBunny;
class InertiaTentacleRepresentation;
class MultiSpriteConstruct;

class TentacleExploBunnyConnection : public Ref, public Tickable {
public:
    static RefPtr<TentacleExploBunnyConnection> initWithTentacle(InertiaTentacleRepresentation* tentacle,
                                                                 ExplodingBunny* bunny, MultiSpriteConstruct* limb);
    ~TentacleExploBunnyConnection() override;

    // Takes both joints out of the space after the physics step (they are freed with the connection).
    void letGo();
    // "ZENT_DIED": the body joint leaves the space at once.
    void onZentDied();

    // ---- Tickable ----
    void tick(float dt) override { (void)dt; }
    // Finished once it has let go and both joints are out of the space.
    bool isFinished() override;
    bool tickInPausedMode() override { return false; }
    void onRemoveInWorld(GameRunner* world) override;

    std::string uniqueName() const;
    InertiaTentacleRepresentation* tentacle() const { return tentacle_.get(); }
    ExplodingBunny* bunny() const { return bunny_.get(); }
    MultiSpriteConstruct* limb() const { return limb_.get(); }
    cpConstraint* joint() const { return joint_; }
    cpConstraint* zentJoint() const { return zentJoint_; }
    bool limbCutted() const { return limbCutted_; }
    void setLimbCutted(bool c) { limbCutted_ = c; }
    bool letGoDone() const { return letGoDone_; }

private:
    class DeathListener;
    static bool inCurrentSpace(cpConstraint* joint);
    static void removeNow(cpConstraint* joint);
    void stopListening();

    WeakRef<InertiaTentacleRepresentation> tentacle_;
    WeakRef<ExplodingBunny> bunny_;
    WeakRef<MultiSpriteConstruct> limb_;
    cpConstraint* joint_ = nullptr;      // owned
    cpConstraint* zentJoint_ = nullptr;  // owned
    bool limbCutted_ = false;
    bool letGoDone_ = false;
    // Registered for "ZENT_DIED" with a weak hold on the connection, so the event bus does not keep the
    // connection (and its joints) alive past the world.
    RefPtr<Ref> deathListener_;
};
