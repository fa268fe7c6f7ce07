/*
 * Test doubles that stand in for world members and record each world callback as a "name:event"
 * string in a caller-owned Log. TestConstruct owns a Chipmunk body (newly made, or passed in),
 * plus the shapes and constraints added to it, and frees them all on destruction.
 * RecordingTickable plays the same part for non-physical tickables. Both expose public fields and
 * an onTick hook so a test can steer what the world sees and act in the middle of a tick.
 * LambdaCommand and command() turn a closure into a delayed world command. startLevelStatics()
 * resets the per-level timer and random state the way a level start does.
 */
#pragma once
// Small constructs and tickables that write what the world asks of them into a shared log.
#include <chipmunk/chipmunk.h>

#include <functional>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "physics/PhysConstruct.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"

using Log = std::vector<std::string>;

class TestConstruct : public PhysConstruct {
public:
    // Takes ownership of a passed-in body as well, since the destructor frees body_ whichever way
    // it was obtained; with no body a new one of mass 1 and moment 1 is made.
    TestConstruct(std::string name, Log* log, uint64_t type = 1, cpBody* body = nullptr)
        : name_(std::move(name)), log_(log), type_(type) {
        body_ = body ? body : PhysicsBody::newBody(1, 1);
    }
    ~TestConstruct() override {
        // A constraint still attached to a space is skipped here and left for that space to
        // release; only detached ones are freed.
        for (cpConstraint* c : constraints_)
            if (!cpConstraintGetSpace(c)) cpConstraintFree(c);
        for (cpShape* s : shapes_) PhysicsShape::freeShape(s);
        PhysicsBody::freeBody(body_);
    }
    // The circle is centred on the body's origin. The shape records this construct as its owner in
    // the user data and stays owned by the construct until destruction.
    cpShape* addCircle(double r, cpCollisionType type) {
        cpShape* s = PhysicsShape::newCircle(body_, r, cpvzero);
        cpShapeSetCollisionType(s, type);
        cpShapeSetUserData(s, this);
        shapes_.push_back(s);
        return s;
    }
    // Ownership of the constraint passes to the construct, and the destructor frees it if no space
    // still holds it.
    void addConstraint(cpConstraint* c) { constraints_.push_back(c); }

    int32_t state() override { return state_; }
    void setState(int32_t s) override { state_ = s; }
    bool isStatic() override { return isStatic_; }
    bool isSensor() override { return isSensor_; }
    cpBody* body() override { return body_; }
    const std::vector<cpShape*>& shapes() override { return shapes_; }
    const std::vector<cpConstraint*>& constraints() override { return constraints_; }
    const std::string& uniqueName() override { return name_; }
    uint64_t collisionType() override { return type_; }
    // Logs first and then clears accumulated forces, so a test can check the entry order against
    // other constructs.
    void reset() override {
        note("reset");
        PhysicsBody::resetForces(body_);
    }
    PhysConstruct* tickParent() override { return parent_; }
    bool tickInPausedMode() override { return pausedTicks_; }
    // The frame time and the trailing flag are ignored. The entry is logged before onTick runs, so
    // anything the hook logs appears after "name:tick".
    void tick(float, GameRunner* world, bool) override {
        note("tick");
        if (onTick) onTick(world);
    }
    bool subjectToGrabity() override { return gravity_; }
    cpVect pos() override { return cpBodyGetPosition(body_); }
    // Returns the stored velocity_ field, not the body's velocity, so a test sets what the world
    // reads here.
    cpVect velocity() override { return velocity_; }
    void onBirthInWorld(GameRunner*) override { note("birth"); }
    void onLevelStarted(GameRunner*) override { note("levelStarted"); }
    void onDeathInWorld(GameRunner*) override { note("death"); }
    void onRemoveInWorld(GameRunner*) override { note("remove"); }

    std::function<void(GameRunner*)> onTick;
    PhysConstruct* parent_ = nullptr;
    bool pausedTicks_ = false;
    bool gravity_ = true;
    bool isStatic_ = false;
    bool isSensor_ = false;
    cpVect velocity_ = cpvzero;

private:
    // Nothing is recorded when there is no log or when logging is switched off; otherwise the
    // entry reads e.g. "a:birth".
    void note(const char* what) {
        if (log_ && logging) log_->push_back(name_ + ":" + what);
    }

public:
    bool logging = true;

private:
    std::string name_;
    Log* log_;
    uint64_t type_;
    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapes_;
    std::vector<cpConstraint*> constraints_;
    int32_t state_ = 0;
};

class RecordingTickable : public Ref, public Tickable {
public:
    RecordingTickable(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    // Writes to log_ directly, so this class needs a log to be given.
    void tick(float) override {
        log_->push_back(name_ + ":tick");
        if (onTick) onTick();
    }
    bool isFinished() override { return finished; }
    bool tickInPausedMode() override { return pausedTicks; }
    void onBirthInWorld(GameRunner*) override { log_->push_back(name_ + ":birth"); }
    void onLevelStarted(GameRunner*) override { log_->push_back(name_ + ":levelStarted"); }
    void onDeathInWorld(GameRunner*) override { log_->push_back(name_ + ":death"); }
    void onRemoveInWorld(GameRunner*) override { log_->push_back(name_ + ":remove"); }

    std::function<void()> onTick;
    bool finished = false;
    bool pausedTicks = false;

private:
    std::string name_;
    Log* log_;
};

// A command that runs a function.
class LambdaCommand : public ChipmunkCommand {
public:
    explicit LambdaCommand(std::function<void()> f) : f_(std::move(f)) {}
    void execute() override { f_(); }

private:
    std::function<void()> f_;
};

// Wraps the closure in a reference-counted LambdaCommand so it can be queued like any other
// command.
inline RefPtr<ChipmunkCommand> command(std::function<void()> f) { return makeRef<LambdaCommand>(std::move(f)); }

// Per-level statics as a level start sets them.
inline void startLevelStatics() {
    // The timer is reset before the random helper, the same order a level start uses.
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
}
