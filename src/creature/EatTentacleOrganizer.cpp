/*
 * Coordinates the eating legs while a caught bunny is torn apart and eaten. postWithTentacles
 * resets every list, ties each leg to one of the bunny's closest parts (legs beyond the part count
 * go free) and registers the organizer with the world the first time. tick then counts down to the
 * feast start, and once the feast runs it calls handleAutomaticGrab at a fixed interval. That call
 * picks a part through selectPartToGrab and findPartToGrabInGroup, takes a leg through
 * nextFreeTentacle, and then joins that leg to the team ripping the part's group, forms a new
 * team, or sets the leg to eat. A file-scope pointer marks the current organizer, which instance()
 * returns.
 */
#include "creature/EatTentacleOrganizer.h"

#include <algorithm>
#include <map>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/TentacleExploBunnyConnection.h"
#include "creature/Zent2.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"

namespace {

// Set by the constructor and by postWithTentacles. The destructor clears it only while it still
// points at the dying organizer, so a newer organizer stays current when an older one goes away.
EatTentacleOrganizer* gCurrentOrganizer = nullptr;

// A null leg, or a leg whose connection is of another kind, gives null, because the dynamic_cast
// fails.
TentacleExploBunnyConnection* connectionOf(Tentacle4* leg) {
    return leg ? dynamic_cast<TentacleExploBunnyConnection*>(leg->bunnyConnection()) : nullptr;
}

// Erase-remove by raw pointer identity: every entry holding w goes, and a pointer that is absent
// changes nothing.
void removeFrom(std::vector<RefPtr<TentacleActionWrapper>>& list, TentacleActionWrapper* w) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const RefPtr<TentacleActionWrapper>& x) { return x.get() == w; }),
               list.end());
}

}  // namespace

EatTentacleOrganizer::EatTentacleOrganizer() { gCurrentOrganizer = this; }

EatTentacleOrganizer::~EatTentacleOrganizer() {
    if (gCurrentOrganizer == this) gCurrentOrganizer = nullptr;
}

// zent_ is a weak reference. The organizer joins the world's tickables only later, in
// postWithTentacles.
RefPtr<EatTentacleOrganizer> EatTentacleOrganizer::initWithZent(Zent2* zent) {
    auto eto = makeRef<EatTentacleOrganizer>();
    eto->zent_ = zent;
    return eto;
}

EatTentacleOrganizer* EatTentacleOrganizer::instance() { return gCurrentOrganizer; }

Zent2* EatTentacleOrganizer::zent() const { return zent_.get(); }

// The legs come in the order of allTentacles_, which is the order they were handed to
// postWithTentacles.
std::vector<RefPtr<Tentacle4>> EatTentacleOrganizer::tentacles() const {
    std::vector<RefPtr<Tentacle4>> out;
    for (const auto& w : allTentacles_) out.emplace_back(w->tentacle());
    return out;
}

void EatTentacleOrganizer::postWithTentacles(const std::vector<RefPtr<Tentacle4>>& tentacles, ExplodingBunny* bunny,
                                             Zent2* zent) {
    // All five lists are emptied, so a second catch drops the old teams and wrappers and starts
    // over.
    groupsBeingEaten_.clear();
    tentacleTeams_.clear();
    freeTentacles_.clear();
    connectedTentacles_.clear();
    allTentacles_.clear();
    bunny_ = bunny;
    // A null creature keeps the one set before.
    if (zent) zent_ = zent;
    gCurrentOrganizer = this;
    std::vector<MultiSpriteConstruct*> parts;
    Zent2* z = zent_.get();
    // Asks for as many closest parts as there are legs, measured from the creature's body
    // position. Without a bunny or a body the list stays empty and every leg goes free. For
    // example, with 5 legs and 3 parts returned, legs 0 to 2 grab parts 0 to 2 and legs 3 and 4
    // are free.
    if (bunny && z && z->body())
        parts = bunny->nClosestBodyParts(static_cast<int32_t>(tentacles.size()), cpBodyGetPosition(z->body()));
    for (size_t i = 0; i < tentacles.size(); ++i) {
        Tentacle4* leg = tentacles[i].get();
        RefPtr<TentacleActionWrapper> w;
        if (i < parts.size()) {
            grabExploBunny(bunny, leg, parts[i]);
            w = TentacleActionWrapper::wrap(leg, this);
            w->setConnectedTo(parts[i]);
            // Inserting at the front leaves connectedTentacles_ in the reverse of the handed
            // order. nextFreeTentacle scans from the front, so the last leg connected here is the
            // first one it can take away.
            connectedTentacles_.insert(connectedTentacles_.begin(), w);
        } else {
            w = TentacleActionWrapper::wrap(leg, this);
            w->disconnect();
            freeTentacles_.push_back(w);
        }
        allTentacles_.push_back(w);
    }
    // A second caught bunny restarts the lists; the organizer is ticked once per step all the same.
    if (!inWorld_)
        if (GameRunner* world = GameRunner::instance()) {
            // inWorld_ makes sure the organizer is added once only, however many bunnies are
            // caught.
            world->addTickable(TickableHandle(this));
            inWorld_ = true;
        }
}

void EatTentacleOrganizer::startFeastNow() {
    EventSystem::fire("FEAST_STARTED", this);
    if (Zent2* z = zent_.get()) z->startFeast();
    autoEatingEnabled_ = true;
}

// Returns false when the feast already runs, when the creature or the world is missing, when the
// tap lies more than kTapReach (200) from the creature, or when no bunny part lies within
// kTapPartRadius (30) of the tap. For example, a tap 150 away with a part 20 from it starts the
// feast.
bool EatTentacleOrganizer::handleGrabAt(cpVect point) {
    if (autoEatingEnabled_) return false;
    Zent2* z = zent_.get();
    GameRunner* world = GameRunner::instance();
    if (!z || !world) return false;
    if (cpvdist(point, z->pos()) > kTapReach) return false;
    RefPtr<QueryResult> found = world->findEntitiesWithRadius(kTapPartRadius, point, GameRunner::kQuerySide, kBunnyPartType, true);
    if (!found || found->empty()) return false;
    startFeastNow();
    return true;
}

// The guard keeps the timer from starting a feast that a tap has already started.
void EatTentacleOrganizer::handleAutoFeastStart() {
    if (!autoEatingEnabled_) startFeastNow();
}

void EatTentacleOrganizer::tick(float dt) {
    if (zentDied_) return;
    // Holds a reference so the organizer cannot be released in the middle of its own tick.
    RefPtr<EatTentacleOrganizer> keep(this);
    // The timer starts at 0.3 and fires once only: after it goes negative this branch is skipped
    // for good. With dt 0.1 it goes from 0.3 to 0.2, about 0.1, about 0, then below 0, and the
    // feast starts on that tick.
    if (autoFeastStartTimer_ >= 0) {
        autoFeastStartTimer_ -= dt;
        if (autoFeastStartTimer_ < 0) handleAutoFeastStart();
    }
    if (autoEatingEnabled_) {
        autoEatTimer_ -= dt;
        // The timer is reset to the interval, not topped up by it, so each tick makes at most one
        // grab. With dt 0.1, longer than the 0.05 interval, there is still one grab per tick.
        if (autoEatTimer_ <= 0) {
            autoEatTimer_ = kAutoGrabInterval;
            handleAutomaticGrab();
        }
    }
    timeFromEatStart_ += dt;
    // Finished teams are collected first, then erased, then notified, so tentacleTeams_ is not
    // changed while it is walked, and each team is already out of the list when
    // alterTentaclesAfterTeamFinished runs.
    std::vector<RefPtr<RippingTentacleTeam>> finished;
    for (const auto& team : tentacleTeams_)
        if (team->tick(dt)) finished.push_back(team);
    for (const auto& team : finished)
        tentacleTeams_.erase(std::find(tentacleTeams_.begin(), tentacleTeams_.end(), team));
    for (const auto& team : finished) team->alterTentaclesAfterTeamFinished();
    // A copy of the list is walked, so the loop does not depend on allTentacles_ staying the same
    // while wrappers tick.
    for (const auto& w : std::vector<RefPtr<TentacleActionWrapper>>(allTentacles_)) {
        if (Tentacle4* leg = w->tentacle()) {
            // Each leg's attack timer drops by dt on every tick, and a leg lets go once its timer
            // is below zero.
            leg->setAttackTimer(leg->attackTimer() - dt);
            if (leg->attackTimer() < 0) leg->letGo();
        }
        w->tick(dt);
    }
    // Rebuilt on every tick from the live teams, with one entry for each distinct group.
    groupsBeingEaten_.clear();
    for (const auto& team : tentacleTeams_)
        if (PartGroup* g = team->rippedParts())
            if (std::find(groupsBeingEaten_.begin(), groupsBeingEaten_.end(), RefPtr<PartGroup>(g)) == groupsBeingEaten_.end())
                groupsBeingEaten_.emplace_back(g);
}

void EatTentacleOrganizer::handleAutomaticGrab() {
    Zent2* z = zent_.get();
    GameRunner* world = GameRunner::instance();
    if (!z || !world) return;
    // Looks for bunny parts within kAutoGrabRadius (200) of the creature. A part the query returns
    // more than once is kept only once.
    RefPtr<QueryResult> found = world->findEntitiesWithRadius(kAutoGrabRadius, z->pos(), GameRunner::kQuerySide, kBunnyPartType, true);
    std::vector<MultiSpriteConstruct*> candidates;
    if (found)
        for (MultiSpriteConstruct* p : found->resultAs<MultiSpriteConstruct>())
            if (std::find(candidates.begin(), candidates.end(), p) == candidates.end()) candidates.push_back(p);
    MultiSpriteConstruct* part = selectPartToGrab(candidates);
    if (!part) return;
    RefPtr<MultiSpriteConstruct> keepPart(part);
    RefPtr<TentacleActionWrapper> w = nextFreeTentacle();
    // With no leg available the ripping still counts as started, which ends the early joint
    // softening in maxImpulseMultiplierForGroup.
    if (!w) {
        rippingStarted_ = true;
        return;
    }
    // A wrapper still marked as eating is disconnected before it grabs again.
    if (w->currentAction() == TentacleActionWrapper::kActionEat) w->disconnect();
    grabExploBunny(bunny_.get(), w->tentacle(), part);
    connectedTentacles_.push_back(w);
    w->setConnectedTo(part);
    PartGroup* g = part->parentGroup();
    // When a team already rips this part's group, the new leg joins that team and nothing else is
    // decided.
    for (const auto& team : tentacleTeams_)
        if (team->rippedParts() == g) {
            team->addTentacle(w.get());
            rippingStarted_ = true;
            return;
        }
    // The new leg is already in connectedTentacles_ and connected to the part, so it is counted
    // among the holders. Two or more holders with none eating form a new team. Otherwise the leg
    // eats if the group is edible. For example, a leg joining one other holder makes 2 holders and
    // forms a team, while a lone leg on a group of 2 parts with an edible part eats it.
    std::vector<RefPtr<TentacleActionWrapper>> holders = findTentaclesInGroup(g);
    bool anyEating = false;
    for (const auto& h : holders) anyEating = anyEating || h->currentAction() == TentacleActionWrapper::kActionEat;
    if (!anyEating && holders.size() > 1)
        tentacleTeams_.push_back(RippingTentacleTeam::initForPartGroup(g, holders));
    else if (edible(g))
        w->setCurrentAction(TentacleActionWrapper::kActionEat);
    rippingStarted_ = true;
}

// Free wrappers come out in first-in, first-out order, and onWrapperFreed appends to the back.
// Only when none is free is a connected, non-eating wrapper released from its part.
RefPtr<TentacleActionWrapper> EatTentacleOrganizer::nextFreeTentacle() {
    if (!freeTentacles_.empty()) {
        RefPtr<TentacleActionWrapper> w = freeTentacles_.front();
        freeTentacles_.erase(freeTentacles_.begin());
        return w;
    }
    // The loop returns right after removeFrom, so erasing from the list being walked never reaches
    // another iteration.
    for (const auto& c : connectedTentacles_) {
        if (c->currentAction() == TentacleActionWrapper::kActionEat) continue;
        RefPtr<TentacleActionWrapper> w = c;
        removeFrom(connectedTentacles_, w.get());
        if (TentacleExploBunnyConnection* conn = connectionOf(w->tentacle())) conn->letGo();
        w->disconnect();
        return w;
    }
    return nullptr;
}

MultiSpriteConstruct* EatTentacleOrganizer::selectPartToGrab(const std::vector<MultiSpriteConstruct*>& parts) {
    // Counts how many connected legs hold a part of each group, keyed by the group's ID.
    std::map<std::string, int> holders;
    for (const auto& w : connectedTentacles_)
        if (MultiSpriteConstruct* p = w->grabbed())
            if (PartGroup* g = p->parentGroup()) ++holders[g->ID()];
    std::vector<PartGroup*> groups;
    for (MultiSpriteConstruct* p : parts) {
        // Null parts, parts without a body and parts with static bodies are skipped, and each
        // group is listed once.
        if (!p || !p->body() || cpBodyGetType(p->body()) == CP_BODY_TYPE_STATIC) continue;
        PartGroup* g = p->parentGroup();
        if (g && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
    }
    auto held = [&](PartGroup* g) {
        auto it = holders.find(g->ID());
        return it == holders.end() ? 0 : it->second;
    };
    std::vector<PartGroup*> kept;
    for (PartGroup* g : groups)
        if (g->grabbableGroup() || held(g) > 0) kept.push_back(g);
    // Unheld groups first, then held ones by fewer holders; ties by fewer parts.
    std::stable_sort(kept.begin(), kept.end(), [&](PartGroup* a, PartGroup* b) {
        const int ha = held(a), hb = held(b);
        if ((ha == 0) != (hb == 0)) return ha == 0;
        if (ha != hb) return ha < hb;
        return a->containedParts().size() < b->containedParts().size();
    });
    // Groups are tried from the end of the sorted list, so the group with the most holders wins,
    // and among equals the larger group wins. For example, with A unheld (4 parts), B held by 1
    // and C held by 2, the order is A, B, C, and C is tried first, then B, then A. A group with no
    // free part is passed over.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (MultiSpriteConstruct* p = findPartToGrabInGroup(*it)) return p;
    return nullptr;
}

// Returns null for a null group or when every part has a grabber or has state 2. Otherwise returns
// the part that sorts first under grabOrder.
MultiSpriteConstruct* EatTentacleOrganizer::findPartToGrabInGroup(PartGroup* group) {
    if (!group) return nullptr;
    std::vector<MultiSpriteConstruct*> free;
    for (MultiSpriteConstruct* p : group->containedParts())
        if (!p->grabber() && p->state() != 2) free.push_back(p);
    std::stable_sort(free.begin(), free.end(),
                     [](MultiSpriteConstruct* a, MultiSpriteConstruct* b) { return a->grabOrder(b) < 0; });
    return free.empty() ? nullptr : free.front();
}

// Collects the connected legs whose grabbed part belongs to the group, each leg once.
std::vector<RefPtr<TentacleActionWrapper>> EatTentacleOrganizer::findTentaclesInGroup(PartGroup* group) {
    std::vector<RefPtr<TentacleActionWrapper>> out;
    for (const auto& w : connectedTentacles_)
        if (MultiSpriteConstruct* p = w->grabbed())
            if (p->parentGroup() == group && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    return out;
}

// Swings the leg toward the part's body. A bunny connection is built and handed to the world only
// when the leg uses an inertia representation. The grab sound plays whether or not a connection
// was made.
void EatTentacleOrganizer::grabExploBunny(ExplodingBunny* bunny, Tentacle4* tentacle, MultiSpriteConstruct* part) {
    if (!part || !tentacle) return;
    if (part->body()) tentacle->swingRopeAt(cpBodyGetPosition(part->body()), true);
    auto* model = dynamic_cast<InertiaTentacleRepresentation*>(tentacle->representation());
    if (model) {
        RefPtr<TentacleExploBunnyConnection> c = TentacleExploBunnyConnection::initWithTentacle(model, bunny, part);
        if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(c));
    }
    if (Zent2* z = zent_.get()) z->playGroup("ZENT_TENTACLE_GRAB_BUNNY_PART");
}

// A null group is not edible. A group of 3 parts with an edible part is edible, while a group of 4
// is not.
bool EatTentacleOrganizer::edible(PartGroup* group) {
    return group && group->containedParts().size() <= 3 && group->containsEdibleParts();
}

bool EatTentacleOrganizer::groupBeingEaten(PartGroup* group) const {
    for (const auto& team : tentacleTeams_)
        if (team->rippedParts() == group) return true;
    return false;
}

// Before any ripping and during the first 2 s the factor falls linearly from 11 toward 1: t=0
// gives 11 and t=1 gives 6. After that it is 0.5 for a group a team is ripping and 1 otherwise.
// timeFromEatStart_ only grows in tick, which stops once the creature is dead.
float EatTentacleOrganizer::maxImpulseMultiplierForGroup(PartGroup* group) const {
    const float t = timeFromEatStart_;
    if (!rippingStarted_ && t < 2) return (1 - t / 2) * 10 + 1;
    return groupBeingEaten(group) ? 0.5f : 1.0f;
}

// Teams are dropped without alterTentaclesAfterTeamFinished. Every wrapper tosses what it holds,
// and zentDied_ makes every later tick return at once.
void EatTentacleOrganizer::onZentDied() {
    tentacleTeams_.clear();
    for (const auto& w : std::vector<RefPtr<TentacleActionWrapper>>(allTentacles_)) w->tossGrabbed();
    zentDied_ = true;
}

void EatTentacleOrganizer::onWrapperFreed(TentacleActionWrapper* w) {
    // The local reference keeps the wrapper alive while it is removed from both lists. Removing it
    // from the free list first means it ends up there exactly once, at the back.
    RefPtr<TentacleActionWrapper> keep(w);
    removeFrom(connectedTentacles_, w);
    removeFrom(freeTentacles_, w);
    freeTentacles_.push_back(keep);
}
