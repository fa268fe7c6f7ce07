#include "core/GameRunner.h"

#include <algorithm>
#include <unordered_set>

#include "core/EventSystem.h"
#include "core/LevelSceneDelegate.h"
#include "scene/PanCamera.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "goals/GoalSettings.h"
#include "input/Animater.h"
#include "input/GestureControllerBase.h"
#include "level/LoadTimer.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"

namespace {

GameRunner* gCurrentWorld = nullptr;

// A construct spawned while the space steps or while the constructs tick joins the world at the
// next flush of deferred commands.
class DeferredSpawnCommand : public ChipmunkCommand {
public:
    DeferredSpawnCommand(GameRunner* world, PhysConstruct* construct, bool callbacks)
        : world_(world), construct_(construct), callbacks_(callbacks) {}
    void execute() override {
        if (GameRunner* w = world_.get()) w->spawnPhysConstruct(construct_.get(), callbacks_);
    }

private:
    WeakRef<GameRunner> world_;
    RefPtr<PhysConstruct> construct_;
    bool callbacks_;
};

void forceDrawLoadingScreen(LevelSceneDelegate* scene) {
    if (scene) scene->redrawLoadingScreen();
}

}  // namespace

GameRunner::GameRunner(ZentLevelLoader* loader) {
    if (gCurrentWorld) gCurrentWorld->stopCurrentRun();
    shouldShowEndTip_ = true;
    if (EventSystem* events = EventSystem::instance()) {
        events->registerListener(this, "FOCUS_CAMERA");
        events->registerListener(this, "FOCUS_CAMERA_Y");
    }
    gCurrentWorld = this;
    behindZentLayer_ = CCLayer::node();
    levelLoader_ = loader;
    space_ = std::make_unique<PhysicsSpace>();
    registerCollisionHandlers();
}

GameRunner::~GameRunner() {
    std::vector<RefPtr<ChipmunkCommand>>().swap(afterTickCommands_);
    constructsByType_.clear();
    // Everything still in the space leaves it before anything of the world is released, so that no
    // body, shape or constraint that outlives the world refers to a freed space, and no joint is
    // left in the space on a body its maker frees with the world (the creature's legs, ropes).
    if (space_) space_->removeEverything();
    removedConstructs_.clear();
    removedAtTick_.clear();
    delayedCommands_.clear();
    tickables_.clear();
    constructs_.clear();
    entities_.clear();
    levelLoader_.reset();
    behindZentLayer_.reset();
    currentGoal_.reset();
    constructsByID_.clear();
    space_.reset();
    if (gCurrentWorld == this) gCurrentWorld = nullptr;
}

GameRunner* GameRunner::instance() { return gCurrentWorld; }

cpSpace* GameRunner::space() const { return space_ ? space_->space() : nullptr; }

void GameRunner::startWithLevelLoader(ZentLevelLoader* loader, LevelSceneDelegate* scene) {
    levelLoader_ = loader;
    gsLayer_ = scene;
    if (!rendererDelegate_) rendererDelegate_ = dynamic_cast<RendererDelegate*>(scene);
    LoadTimer* timer = LoadTimer::instance();
    timer->startGroup("GR");
    timer->startLoadingOf("GR constructs");
    std::vector<RefPtr<PhysConstruct>> loaded;
    if (levelLoader_) loaded = levelLoader_->initConstructsForGameWorld(this);
    for (auto& c : loaded) spawnPhysConstruct(c.get(), false);
    for (auto& c : loaded) {
        if (c) c->onBirthInWorld(this);
    }
    forceDrawLoadingScreen(scene);
    timer->startLoadingOf("GR Tickables");
    if (levelLoader_) {
        for (auto& t : levelLoader_->initTickablesForGameWorld(this)) addTickable(t);
    }
    timer->startLoadingOf("GR post load");
    if (levelLoader_) levelLoader_->doPostLoadPhase();
    timer->startLoadingOf("GR constructs level started");
    for (size_t i = 0; i < constructs_.size(); ++i) {
        RefPtr<PhysConstruct> c = constructs_[i];
        c->onLevelStarted(this);
    }
    timer->startLoadingOf("GR tickables level started");
    std::vector<TickableHandle> ts = tickables_;
    for (auto& t : ts) t->onLevelStarted(this);
    timer->startLoadingOf("GR update camera");
    if (!focused_) focused_ = zent_;
    updateCamera();
    forceDrawLoadingScreen(scene);
    timer->startLoadingOf("GR end");
    timer->stopGroup("GR");
}

void GameRunner::cleanup() {
    if (GestureControllerBase* controls = GestureControllerBase::instance()) controls->setIsLocked(true);
    if (gCurrentWorld) gCurrentWorld->stopCurrentRun();
    gCurrentWorld = nullptr;
}

// ---- spawning and removal ----

bool GameRunner::mustDeferSpaceChanges() const { return tickingConstructs_ || (space_ && space_->isStepping()); }

void GameRunner::spawnPhysConstruct(PhysConstruct* construct, bool callbacksCalled) {
    if (!construct || construct->state() != 0) return;
    if (mustDeferSpaceChanges()) {
        // Constructs that launch others from their tick (spawners) do so in every wave: only a spawn
        // from inside the physics step is worth a note.
        if (space_ && space_->isStepping())
            zlog::warn("GameRunner: construct \"{}\" spawned during the step; it joins at the next flush",
                       construct->uniqueName());
        // Queued directly, not through runWhenSafe: a construct that opens the command lock during its
        // tick (the creature's grabs) would make the spawn run at once and come straight back here.
        if (!runFinished_) delayedCommands_.push_back(makeRef<DeferredSpawnCommand>(this, construct, callbacksCalled));
        return;
    }
    constructs_.emplace_back(construct);
    constructsByID_[construct->uniqueName()] = construct;
    addConstructToSpace(construct, callbacksCalled);
    if (construct->collisionType() == Zent2::kCollisionType) zent_ = construct;
    constructsOfType(construct->collisionType()).emplace_back(construct);
}

void GameRunner::addConstructToSpace(PhysConstruct* construct, bool callbacksCalled) {
    if (!construct) return;
    if (construct->isStatic()) {
        for (cpShape* s : construct->shapes()) addShapeLogging(space_.get(), s);
    } else {
        cpBody* body = construct->body();
        if (body && cpBodyGetType(body) != CP_BODY_TYPE_STATIC) addBodyLogging(space_.get(), body);
        for (cpShape* s : construct->shapes()) {
            cpShapeSetSensor(s, construct->isSensor());
            addShapeLogging(space_.get(), s);
        }
        for (cpConstraint* j : construct->constraints()) addConstraintLogging(space_.get(), j);
    }
    if (rendererDelegate_) rendererDelegate_->onConstructAdded(construct);
    if (callbacksCalled) construct->onBirthInWorld(this);
}

void GameRunner::removeConstructFromSpace(PhysConstruct* construct) {
    if (!construct) return;
    auto& list = constructsOfType(construct->collisionType());
    list.erase(std::remove(list.begin(), list.end(), RefPtr<PhysConstruct>(construct)), list.end());
    for (cpConstraint* j : construct->constraints()) {
        if (space_->containsConstraint(j)) removeConstraintLogging(space_.get(), j);
    }
    for (cpShape* s : construct->shapes()) {
        if (space_->containsShape(s)) removeShapeLogging(space_.get(), s);
    }
    cpBody* body = construct->body();
    if (body && space_->containsBody(body)) removeBodyLogging(space_.get(), body);
}

void GameRunner::addTickable(TickableHandle tickable) {
    if (!tickable) return;
    tickables_.push_back(tickable);
    tickable->onBirthInWorld(this);
}

void GameRunner::spawnEntity(Entity* entity) {
    if (!entity || entity->state() != 0) return;
    if (mustDeferSpaceChanges()) {
        zlog::error("GameRunner: an entity cannot be spawned during the step; ignored");
        return;
    }
    entities_.emplace_back(entity);
    if (entity->isDynamic()) addBodyLogging(space_.get(), entity->body());
    for (cpShape* s : entity->shapeList()) addShapeLogging(space_.get(), s);
    if (rendererDelegate_) rendererDelegate_->onEntityAdded(entity);
}

std::vector<RefPtr<Entity>> GameRunner::entitiesOfType(int32_t type) const {
    std::vector<RefPtr<Entity>> out;
    for (auto& e : entities_)
        if (e->entityType() == type) out.push_back(e);
    return out;
}

PhysConstruct* GameRunner::findConstructWithID(const std::string& name) {
    if (name == "ZENT") return zent_;
    auto it = constructsByID_.find(name);
    return it == constructsByID_.end() ? nullptr : it->second.get();
}

Zent2* GameRunner::theZent() { return dynamic_cast<Zent2*>(zent_); }

std::vector<RefPtr<PhysConstruct>>& GameRunner::constructsOfType(uint64_t type) { return constructsByType_[type]; }

void GameRunner::removeDeadEntities() {
    std::vector<RefPtr<Entity>> dead;
    for (auto& e : entities_)
        if (e->state() == 1 || e->state() == 2) dead.push_back(e);
    for (auto& e : dead) {
        if (e->state() == 2)
            e->onDeathInWorld(this);
        else
            e->onRemoveInWorld(this);
        if (rendererDelegate_) rendererDelegate_->onEntityRemoved(e.get());
        if (cpBody* body = e->body()) {
            std::vector<cpShape*> shapes;
            cpBodyEachShape(body, [](cpBody*, cpShape* s, void* d) { static_cast<std::vector<cpShape*>*>(d)->push_back(s); },
                            &shapes);
            for (cpShape* s : shapes) removeShapeLogging(space_.get(), s);
            removeBodyLogging(space_.get(), body);
        }
        entities_.erase(std::remove(entities_.begin(), entities_.end(), e), entities_.end());
    }
}

void GameRunner::removeDeadConstructs() {
    releaseRemovedConstructs();
    std::vector<RefPtr<PhysConstruct>> dead;
    for (auto& c : constructs_) {
        const int32_t state = c->state();
        if (state == 1 || state == 2) dead.push_back(c);
    }
    if (dead.empty()) return;
    for (auto& c : dead) {
        if (c->state() == 2)
            c->onDeathInWorld(this);
        else
            c->onRemoveInWorld(this);
        if (rendererDelegate_) rendererDelegate_->onConstructRemoved(c.get());
        removeConstructFromSpace(c.get());
        constructs_.erase(std::remove(constructs_.begin(), constructs_.end(), c), constructs_.end());
        auto it = constructsByID_.find(c->uniqueName());
        if (it != constructsByID_.end() && it->second.get() == c.get()) constructsByID_.erase(it);
    }
    removedConstructs_.insert(removedConstructs_.end(), dead.begin(), dead.end());
    removedAtTick_.insert(removedAtTick_.end(), dead.size(), worldTicks_);
}

void GameRunner::releaseRemovedConstructs() {
    // A removed construct stays valid for a while, so that signals, query results and commands of the
    // ticks around its removal may still read it. After that the world lets go of it unless the space
    // or the creature still holds its body: a joint to it, or a leg that grabs it or holds on to it
    // (freeing the body would leave them pointing at freed memory). Whoever else keeps a counted
    // reference keeps it alive on its own.
    if (removedConstructs_.empty() || worldTicks_ - removedAtTick_.front() < kRemovedConstructGraceTicks) return;
    std::unordered_set<cpBody*> held;
    if (space_) {
        cpSpaceEachConstraint(
            space_->space(),
            [](cpConstraint* j, void* data) {
                auto* bodies = static_cast<std::unordered_set<cpBody*>*>(data);
                bodies->insert(cpConstraintGetBodyA(j));
                bodies->insert(cpConstraintGetBodyB(j));
            },
            &held);
    }
    if (Zent2* zent = theZent()) {
        for (const auto* legs : {&zent->allTentacles(), &zent->connectedTentacles()}) {
            for (const auto& leg : *legs) {
                if (!leg) continue;
                held.insert(leg->grabbedBody());
                held.insert(leg->currentTentacleHolder());
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < removedConstructs_.size(); ++i) {
        PhysConstruct* c = removedConstructs_[i].get();
        const bool due = worldTicks_ - removedAtTick_[i] >= kRemovedConstructGraceTicks;
        cpBody* body = c->body();
        if (!due || c == zent_ || (body && held.count(body))) {
            if (kept != i) {
                removedConstructs_[kept] = std::move(removedConstructs_[i]);
                removedAtTick_[kept] = removedAtTick_[i];
            }
            ++kept;
        }
    }
    // Released after the list is consistent again: a destructor may ask the world about its lists.
    std::vector<RefPtr<PhysConstruct>> released(std::make_move_iterator(removedConstructs_.begin() + kept),
                                               std::make_move_iterator(removedConstructs_.end()));
    removedConstructs_.resize(kept);
    removedAtTick_.resize(kept);
    released.clear();
}

void GameRunner::removeDeadTicakbles() {
    // Walked by index over the tickables there were at the start: a tickable told of its death may add
    // tickables (appended, they wait for the next tick), and nothing leaves the list before the loop ends.
    std::vector<TickableHandle> finished;
    const size_t n = tickables_.size();
    for (size_t i = 0; i < n; ++i) {
        if (tickables_[i]->isFinished()) {
            TickableHandle t = tickables_[i];
            finished.push_back(t);
            t->onDeathInWorld(this);
        }
    }
    if (finished.empty()) return;
    for (auto& t : finished) t->onRemoveInWorld(this);
    for (auto& t : finished) tickables_.erase(std::remove(tickables_.begin(), tickables_.end(), t), tickables_.end());
}

// ---- the tick ----

float GameRunner::timeStep() { return SimulationTimer::timeStep(); }

int32_t GameRunner::timeStamp() {
    SimulationTimer* timer = SimulationTimer::instance();
    return timer ? timer->timeStamp() : 0;
}

float GameRunner::time() {
    SimulationTimer* timer = SimulationTimer::instance();
    return timer ? timer->runTime() : 0;
}

void GameRunner::applyGravity(cpBody* body) {
    // Only dynamic bodies feel it: a body of infinite mass would get an infinite force.
    if (!body || cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
    PhysicsBody::applyForce(body, cpv(0, -kGravity * cpBodyGetMass(body)), cpvzero);
}

void GameRunner::tick(float, bool paused) {
    if (runFinished_ || gCurrentWorld != this) return;
    RefPtr<GameRunner> keepAlive(this);
    ++worldTicks_;
    RandomHelper::step();
    const float dt = timeStep();
    isPaused_ = paused;
    updateWaterStencil();
    if (paused) {
        removeDeadEntities();
        removeDeadConstructs();
        removeDeadTicakbles();
    } else {
        if (SimulationTimer* timer = SimulationTimer::instance()) timer->tick(dt);
        lastTimeStep_ = dt;
        removeDeadEntities();
        removeDeadConstructs();
        removeDeadTicakbles();
        updatingGameWorld_ = true;
        space_->step(static_cast<double>(dt));
        updatingGameWorld_ = false;
        flushDelayedCommands();
    }
    if (gCurrentWorld != this) return;
    updatingGameWorld_ = true;

    // Lists are walked by index over the members there were at the start of the walk: what joins during
    // it is appended and waits for the next tick, and nothing leaves a list outside the removals at the
    // start of the tick.
    const size_t entityCount = entities_.size();
    for (size_t i = 0; i < entityCount; ++i) {
        RefPtr<Entity> e = entities_[i];
        e->reset();
        e->tick(static_cast<double>(dt), this);
        applyGravity(e->body());
    }

    // The construct list is walked in place; spawns are deferred while it is walked, and removals only
    // happen at the start of the tick, so the list does not change under the loop and keeps every
    // construct in it alive.
    tickingConstructs_ = true;
    for (size_t i = 0; i < constructs_.size(); ++i) {
        PhysConstruct* c = constructs_[i].get();
        c->reset();
        if (!c->tickParent() && (!paused || c->tickInPausedMode())) c->tick(dt, this, true);
        if (c->subjectToGrabity()) applyGravity(c->body());
    }
    tickingConstructs_ = false;

    // The list keeps the tickables alive (one that joins meanwhile may move the list, not its members).
    const size_t tickableCount = tickables_.size();
    for (size_t i = 0; i < tickableCount; ++i) {
        Tickable* t = tickables_[i].get();
        if (!paused || t->tickInPausedMode()) t->tick(dt);
        if (runFinished_) return;
    }

    updatingGameWorld_ = false;
    flushDelayedCommands();
    updateCamera();
    if (Animater* animater = Animater::instance()) animater->tick(dt);
    runAfterTickCommands();
}

void GameRunner::runWhenSafe(RefPtr<ChipmunkCommand> command) {
    if (!command || runFinished_) return;
    if (!updatingGameWorld_) {
        command->execute();
        return;
    }
    delayedCommands_.push_back(std::move(command));
}

void GameRunner::flushDelayedCommands() {
    if (runFinished_) return;
    // Commands queued while these run wait for the next flush.
    std::vector<RefPtr<ChipmunkCommand>> queue;
    queue.swap(delayedCommands_);
    for (auto& c : queue) c->execute();
}

void GameRunner::runAfterTick(RefPtr<ChipmunkCommand> command) {
    if (!command) return;
    std::lock_guard<std::mutex> lock(afterTickMutex_);
    afterTickCommands_.push_back(std::move(command));
}

void GameRunner::runAfterTickCommands() {
    // Commands queued while these run (from this thread or another) wait for the next tick.
    std::vector<RefPtr<ChipmunkCommand>> queue;
    {
        std::lock_guard<std::mutex> lock(afterTickMutex_);
        queue.swap(afterTickCommands_);
    }
    for (auto& c : queue) c->execute();
}

// ---- level flow ----

void GameRunner::setCurrentGoal(GoalSettings* goal) { currentGoal_ = goal; }

void GameRunner::onLevelFinished(bool bySecret) {
    if (currentGoal_) currentGoal_->onLevelFinished(currentLevelName(), static_cast<double>(time()), bySecret);
    playingFinished_ = true;
    if (LevelSceneDelegate* scene = LevelSceneDelegate::current()) scene->showLevelEndMenu(levelSuccesfullyFinished());
}

void GameRunner::onZentDied() {
    if (SavedStats* stats = SavedStats::instance()) stats->noteLevelFailed(currentLevelName());
    if (shouldShowEndTip_) onLevelFinished();
}

bool GameRunner::levelSuccesfullyFinished() { return currentGoal_ && currentGoal_->runFinished(); }

void GameRunner::restartLevel() {
    if (LevelSceneDelegate* scene = LevelSceneDelegate::current()) scene->restartLevelShowingStartMenu(true, false);
}

void GameRunner::restartLevelInstantly() {
    if (LevelSceneDelegate* scene = LevelSceneDelegate::current()) scene->restartLevelShowingStartMenu(false, false);
}

std::string GameRunner::currentLevelName() {
    return gsLayer_ ? gsLayer_->currentLevel() : std::string();
}

bool GameRunner::countCurrentRunForStatistics() {
    return !(gsLayer_ && gsLayer_->runningWithRecordedGestures());
}

// ---- camera focus ----

void GameRunner::updateCamera() {
    PhysConstruct* f = focused_.get();
    if (!f) return;
    cpVect p = f->pos();
    cpVect v = f->body() ? cpBodyGetVelocity(f->body()) : cpvzero;
    if (PhysConstruct* yf = yFocused_.get()) {
        setFocusPosition(CCPoint(p.x, yf->pos().y), CCPoint(v.x, yf->velocity().y));
    } else {
        setFocusPosition(CCPoint(p.x, p.y), CCPoint(v.x, v.y));
    }
}

void GameRunner::setFocusPosition(CCPoint p, CCPoint velocity) {
    PanCamera* camera = PanCamera::instance();
    focusPosition_ = camera ? camera->clamp(p) : p;
    focusedVelocity_ = velocity;
}

void GameRunner::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    if (eventName == "FOCUS_CAMERA") {
        focused_ = findConstructWithID(event.text());
        updateCamera();
    } else if (eventName == "FOCUS_CAMERA_Y") {
        yFocused_ = findConstructWithID(event.text());
        updateCamera();
    }
}

bool GameRunner::outsideWorldBoundaries(CCPoint p) {
    if (!levelLoader_) return false;
    CCRect r = levelLoader_->worldBoundary();
    const float minX = static_cast<float>(r.origin.x), maxX = static_cast<float>(r.origin.x + r.size.width);
    const float minY = static_cast<float>(r.origin.y), maxY = static_cast<float>(r.origin.y + r.size.height);
    return p.x < minX || p.x > maxX || p.y < minY || p.y > maxY;
}

// ---- random numbers ----

float GameRunner::unsafeRandom() { return RandomHelper::unsafeRandom(); }
float GameRunner::unsafeRandomWithMean(float m, float v) { return RandomHelper::unsafeRandomWithMean(m, v); }
float GameRunner::safeRandom() { return RandomHelper::safeRandom(); }
float GameRunner::safeRandom(float offset) { return RandomHelper::safeRandom(offset); }
float GameRunner::safeRandom(float offset, float m, float v) { return RandomHelper::safeRandom(offset, m, v); }
int32_t GameRunner::unsafeRandomNdx(int32_t n) { return RandomHelper::unsafeRandomNdx(n); }
int32_t GameRunner::randomNdx(int32_t n, float r) { return RandomHelper::randomNdx(n, r); }
int32_t GameRunner::safeRandomNdx(int32_t n) { return RandomHelper::safeRandomNdx(n); }

// ---- shapes and space changes ----

cpShape* GameRunner::circleShapeLogging(const std::string&, cpBody* body, float radius, cpVect offset) {
    cpShape* s = PhysicsShape::newCircle(body, radius, offset);
    logShape(s);
    return s;
}

cpShape* GameRunner::boxShapeLogging(const std::string&, cpBody* body, float width, float height) {
    cpShape* s = PhysicsShape::newBox(body, width, height);
    logShape(s);
    return s;
}

void GameRunner::addBodyLogging(PhysicsSpace* space, cpBody* body) {
    logBody(body);
    if (space) space->addBody(body);
}

void GameRunner::addShapeLogging(PhysicsSpace* space, cpShape* shape) {
    logShape(shape);
    if (space) space->addShape(shape);
}

void GameRunner::addConstraintLogging(PhysicsSpace* space, cpConstraint* constraint) {
    logConstraint(constraint);
    if (space) space->addConstraint(constraint);
}

void GameRunner::removeBodyLogging(PhysicsSpace* space, cpBody* body) {
    logBody(body);
    if (space) space->removeBody(body);
}

void GameRunner::removeShapeLogging(PhysicsSpace* space, cpShape* shape) {
    logShape(shape);
    if (space) space->removeShape(shape);
}

void GameRunner::removeConstraintLogging(PhysicsSpace* space, cpConstraint* constraint) {
    logConstraint(constraint);
    if (space) space->removeConstraint(constraint);
}
