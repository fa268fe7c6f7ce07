/*
 * Joins a leg's tip to a seized bunny part and the creature's body to that part with two Chipmunk
 * joints, which this connection owns. initWithTentacle moves the tip onto the part, creates and
 * adds the joints, turns off tentacle-bunny collisions, registers itself on the leg and subscribes
 * to "ZENT_DIED" through a weakly holding listener. letGo schedules both joints out of the space
 * for the next safe point; isFinished then turns true once neither joint is in the current space.
 * The destructor removes any joint still in the current space and frees each joint no space holds.
 */
#include "creature/TentacleExploBunnyConnection.h"

#include "core/ConstraintCommands.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsSpace.h"

// Hears "ZENT_DIED" for a connection without keeping it alive.
class TentacleExploBunnyConnection::DeathListener : public Ref, public EventListener {
public:
    // Only a weak reference, so a connection already destroyed just ignores the event.
    explicit DeathListener(TentacleExploBunnyConnection* c) : connection_(c) {}
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override {
        (void)eventName, (void)triggerer, (void)event;
        if (TentacleExploBunnyConnection* c = connection_.get()) c->onZentDied();
    }

private:
    WeakRef<TentacleExploBunnyConnection> connection_;
};

// Any null argument only skips what needs it: no part or no tip means no pivot, no part or no body
// means no slide joint.
RefPtr<TentacleExploBunnyConnection> TentacleExploBunnyConnection::initWithTentacle(InertiaTentacleRepresentation* tentacle,
                                                                                   ExplodingBunny* bunny,
                                                                                   MultiSpriteConstruct* limb) {
    auto c = makeRef<TentacleExploBunnyConnection>();
    c->tentacle_ = tentacle;
    c->bunny_ = bunny;
    c->limb_ = limb;
    GameRunner* world = GameRunner::instance();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    cpBody* partBody = limb ? limb->body() : nullptr;
    cpBody* tip = tentacle ? tentacle->tipBody() : nullptr;
    Tentacle4* leg = tentacle ? tentacle->parent() : nullptr;
    Zent2* zent = tentacle ? tentacle->zent() : nullptr;
    if (partBody && tip) {
        // With the tip placed on the part and both anchors at the body centres, the pivot starts
        // with no error to correct.
        PhysicsBody::setPosition(tip, cpBodyGetPosition(partBody));
        // Both centres held together: a pivot at the part's centre (a pin of length 0 is unstable).
        c->joint_ = cpPivotJointNew2(tip, partBody, cpvzero, cpvzero);
        // Non-owning back-pointer from each joint to its connection.
        cpConstraintSetUserData(c->joint_, c.get());
        if (space) GameRunner::addConstraintLogging(space, c->joint_);
    }
    if (partBody && zent && zent->body()) {
        // The slide joint lets the part move anywhere from 0 to reach from the body centre, e.g.
        // anywhere within 120 for a rest length of 120; with no leg, reach 0 holds the part on the
        // body centre.
        const double reach = leg ? leg->restLength() : 0;
        c->zentJoint_ = cpSlideJointNew(zent->body(), partBody, cpvzero, cpvzero, 0, reach);
        cpConstraintSetUserData(c->zentJoint_, c.get());
        if (space) GameRunner::addConstraintLogging(space, c->zentJoint_);
    }
    if (tentacle) tentacle->enableCollisionsWithBunny(false);
    // The leg keeps a raw pointer back; letGo and the destructor clear it only while it still
    // points here.
    if (leg) leg->setBunnyConnection(c.get());
    auto listener = makeRef<DeathListener>(c.get());
    EventSystem::listen(listener.get(), "ZENT_DIED");
    // The connection keeps its listener alive; stopListening drops both the registration and this
    // hold.
    c->deathListener_ = listener;
    return c;
}

TentacleExploBunnyConnection::~TentacleExploBunnyConnection() {
    stopListening();
    // The leg's pointer is cleared only if it still names this connection, so a newer connection
    // on the same leg is left alone.
    if (InertiaTentacleRepresentation* model = tentacle_.get())
        if (Tentacle4* leg = model->parent(); leg && leg->bunnyConnection() == this) leg->setBunnyConnection(nullptr);
    // Each joint leaves the current space at once, not deferred, since it is about to be freed.
    for (cpConstraint* j : {joint_, zentJoint_}) {
        if (!j) continue;
        removeNow(j);
        // A joint still held by a space that is not the current world's is left to that space.
        if (!cpConstraintGetSpace(j)) cpConstraintFree(j);
    }
}

// False for a null joint, no world or no space, and for a joint held by some other space.
bool TentacleExploBunnyConnection::inCurrentSpace(cpConstraint* joint) {
    GameRunner* world = GameRunner::instance();
    return joint && world && world->physicsSpace() && world->physicsSpace()->containsConstraint(joint);
}

void TentacleExploBunnyConnection::removeNow(cpConstraint* joint) {
    if (inCurrentSpace(joint)) GameRunner::removeConstraintLogging(GameRunner::instance()->physicsSpace(), joint);
}

void TentacleExploBunnyConnection::stopListening() {
    // The listener is stored as a plain Ref, so it is cast back to the same EventListener that
    // listen was given.
    if (deathListener_) EventSystem::unlisten(dynamic_cast<EventListener*>(deathListener_.get()));
    deathListener_ = nullptr;
}

void TentacleExploBunnyConnection::letGo() {
    GameRunner* world = GameRunner::instance();
    for (cpConstraint* j : {joint_, zentJoint_}) {
        if (!inCurrentSpace(j)) continue;
        // Out of the space after the step; the connection frees the joint when it goes.
        auto command = RemoveAndFreeConstraintCommand::remove(j);
        // With freeing off, the command only removes the joint, so joint_ and zentJoint_ stay
        // valid until the destructor.
        command->setFree(false);
        world->runWhenSafe(command);
    }
    // Set before the deferred removals run; isFinished still waits until both joints have actually
    // left the space.
    letGoDone_ = true;
    stopListening();
    if (InertiaTentacleRepresentation* model = tentacle_.get())
        if (Tentacle4* leg = model->parent(); leg && leg->bunnyConnection() == this) leg->setBunnyConnection(nullptr);
}

// Only the body joint goes; the pivot keeps the part on the tip.
void TentacleExploBunnyConnection::onZentDied() { removeNow(zentJoint_); }

// Before letGo: false. After letGo but before the safe point: false, the joints are still in. Once
// both are out: true. With neither joint ever made: true at once.
bool TentacleExploBunnyConnection::isFinished() {
    if (!joint_ && !zentJoint_) return true;
    return letGoDone_ && !inCurrentSpace(joint_) && !inCurrentSpace(zentJoint_);
}

// Uses the world it is given, not the current instance; joints are only removed here and freed
// later by the destructor.
void TentacleExploBunnyConnection::onRemoveInWorld(GameRunner* world) {
    if (world && world->physicsSpace())
        for (cpConstraint* j : {joint_, zentJoint_})
            if (j && world->physicsSpace()->containsConstraint(j)) GameRunner::removeConstraintLogging(world->physicsSpace(), j);
    stopListening();
}

std::string TentacleExploBunnyConnection::uniqueName() const {
    InertiaTentacleRepresentation* model = tentacle_.get();
    Tentacle4* leg = model ? model->parent() : nullptr;
    MultiSpriteConstruct* part = limb_.get();
    // "TEXBC_" + leg name + "_" + part name, each empty once its object is gone; with both gone it
    // is "TEXBC__".
    return "TEXBC_" + (leg ? leg->uniqueName() : std::string()) + "_" + (part ? part->uniqueName() : std::string());
}
