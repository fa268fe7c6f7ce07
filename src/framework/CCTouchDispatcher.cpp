/*
 * Keeps targeted and standard delegates in two lists, each sorted by priority and then by a
 * running order counter. Each entry is a shared Handler, so the live lists and the snapshots taken
 * by dispatch point at the same record. Removal marks the Handler dead before erasing it, and that
 * flag is how a dispatch already under way skips it for the rest of the event. Dispatch goes
 * through the targeted handlers touch by touch, records claims on Began, and passes what nobody
 * swallowed to the standard handlers together.
 */
#include "framework/CCTouchDispatcher.h"

#include <algorithm>

#include "framework/CCTouch.h"
#include "platform/Log.h"

CCTouchDispatcher::CCTouchDispatcher() = default;
CCTouchDispatcher::~CCTouchDispatcher() = default;

// upper_bound puts the new handler after every entry that compares lower or equal. New handlers
// carry the highest order so far, so a priority-2 handler added to priorities [1,2,3] lands after
// the old 2 and before 3.
void CCTouchDispatcher::insertSorted(std::vector<HandlerPtr>& list, HandlerPtr h) {
    auto pos = std::upper_bound(list.begin(), list.end(), h, [](const HandlerPtr& a, const HandlerPtr& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
    });
    list.insert(pos, std::move(h));
}

// Delegates are matched by address: the targeted list is searched first, then the standard one.
CCTouchDispatcher::HandlerPtr CCTouchDispatcher::find(const void* key) const {
    for (auto& h : targeted_)
        if (h->key() == key) return h;
    for (auto& h : standard_)
        if (h->key() == key) return h;
    return nullptr;
}

bool CCTouchDispatcher::hasDelegate(const void* delegate) const { return find(delegate) != nullptr; }

// Zero comes back both for an unregistered delegate and for one registered at priority 0.
int CCTouchDispatcher::priorityOf(const void* delegate) const {
    auto h = find(delegate);
    return h ? h->priority : 0;
}

void CCTouchDispatcher::addStandardDelegate(CCStandardTouchDelegate* delegate, int priority) {
    if (!delegate) return;
    // The duplicate check covers both lists, so a key already present as either kind is refused.
    if (find(delegate)) {
        zlog::warn("CCTouchDispatcher: delegate added twice; keeping the first registration");
        return;
    }
    auto h = std::make_shared<Handler>();
    h->standard = delegate;
    h->priority = priority;
    // The order counter only grows, so handlers of equal priority keep the order in which they
    // were added.
    h->order = nextOrder_++;
    insertSorted(standard_, h);
}

void CCTouchDispatcher::addTargetedDelegate(CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches) {
    if (!delegate) return;
    if (find(delegate)) {
        zlog::warn("CCTouchDispatcher: delegate added twice; keeping the first registration");
        return;
    }
    auto h = std::make_shared<Handler>();
    h->targeted = delegate;
    h->priority = priority;
    h->order = nextOrder_++;
    h->swallows = swallowsTouches;
    insertSorted(targeted_, h);
}

// Marks the handler dead before erasing it, because a running dispatch holds its own copy of the
// HandlerPtr and tests dead before every call. Only the first match is removed.
void CCTouchDispatcher::remove(const void* key) {
    for (auto* list : {&targeted_, &standard_}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if ((*it)->key() == key) {
                (*it)->dead = true;
                list->erase(it);
                return;
            }
        }
    }
}

void CCTouchDispatcher::removeDelegate(CCStandardTouchDelegate* delegate) { remove(delegate); }
void CCTouchDispatcher::removeDelegate(CCTargetedTouchDelegate* delegate) { remove(delegate); }

// Every handler is flagged dead, so any snapshot in progress calls none of them again.
void CCTouchDispatcher::removeAllDelegates() {
    for (auto& h : targeted_) h->dead = true;
    for (auto& h : standard_) h->dead = true;
    targeted_.clear();
    standard_.clear();
}

// Takes the handler out and re-inserts it with a fresh order, so it goes after the others of the
// new priority. The same Handler object is kept, so its claimed touches stay with it, and a
// dispatch already running still uses its old place in the snapshot.
void CCTouchDispatcher::reprioritise(const void* key, int priority) {
    for (auto* list : {&targeted_, &standard_}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if ((*it)->key() != key) continue;
            HandlerPtr h = *it;
            list->erase(it);
            h->priority = priority;
            h->order = nextOrder_++;
            insertSorted(*list, h);
            return;
        }
    }
    zlog::warn("CCTouchDispatcher::setPriority: delegate is not registered");
}

void CCTouchDispatcher::setPriority(int priority, CCStandardTouchDelegate* delegate) { reprioritise(delegate, priority); }
void CCTouchDispatcher::setPriority(int priority, CCTargetedTouchDelegate* delegate) { reprioritise(delegate, priority); }

void CCTouchDispatcher::dispatch(const CCTouchSet& touches, CCEvent* event, Phase phase) {
    if (!dispatchEvents_ || touches.empty()) return;
    ++dispatching_;
    // Snapshots: delegates added during this event wait for the next one.
    const std::vector<HandlerPtr> targeted = targeted_;
    const std::vector<HandlerPtr> standard = standard_;
    // Keep the touches alive for the whole event even if the platform drops them meanwhile.
    std::vector<RefPtr<CCTouch>> keep(touches.begin(), touches.end());

    // Null entries are dropped here; remaining is also what the standard delegates receive at the
    // end.
    CCTouchSet remaining;
    for (CCTouch* touch : touches)
        if (touch) remaining.push_back(touch);

    if (!targeted.empty()) {
        // Loops over a copy, because swallowing erases the touch from remaining inside the loop.
        for (CCTouch* touch : CCTouchSet(remaining)) {
            for (const HandlerPtr& h : targeted) {
                if (h->dead) continue;
                bool claimed = false;
                // On Began every live delegate is asked. The touch is recorded only if the
                // delegate was not removed during its own callback.
                if (phase == Phase::Began) {
                    claimed = h->targeted->ccTouchBegan(touch, event);
                    if (claimed && !h->dead) h->claimed.insert(touch);
                } else if (h->claimed.count(touch)) {
                    claimed = true;
                    if (phase != Phase::Moved) h->claimed.erase(touch);
                    switch (phase) {
                        case Phase::Moved: h->targeted->ccTouchMoved(touch, event); break;
                        case Phase::Ended: h->targeted->ccTouchEnded(touch, event); break;
                        case Phase::Cancelled: h->targeted->ccTouchCancelled(touch, event); break;
                        case Phase::Began: break;
                    }
                }
                // A swallowing delegate that holds the touch ends the search: delegates after it
                // never see the touch, and it leaves remaining. A claimer that does not swallow
                // lets later targeted delegates and the standard ones see it too.
                if (claimed && h->swallows) {
                    remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
                    break;
                }
            }
        }
    }

    // All standard delegates get the same remaining set, in priority order. When every touch was
    // swallowed, none of them is called.
    if (!remaining.empty()) {
        for (const HandlerPtr& h : standard) {
            if (h->dead) continue;
            switch (phase) {
                case Phase::Began: h->standard->ccTouchesBegan(remaining, event); break;
                case Phase::Moved: h->standard->ccTouchesMoved(remaining, event); break;
                case Phase::Ended: h->standard->ccTouchesEnded(remaining, event); break;
                case Phase::Cancelled: h->standard->ccTouchesCancelled(remaining, event); break;
            }
        }
    }
    --dispatching_;
}

void CCTouchDispatcher::touchesBegan(const CCTouchSet& t, CCEvent* e) { dispatch(t, e, Phase::Began); }
void CCTouchDispatcher::touchesMoved(const CCTouchSet& t, CCEvent* e) { dispatch(t, e, Phase::Moved); }
void CCTouchDispatcher::touchesEnded(const CCTouchSet& t, CCEvent* e) { dispatch(t, e, Phase::Ended); }
void CCTouchDispatcher::touchesCancelled(const CCTouchSet& t, CCEvent* e) { dispatch(t, e, Phase::Cancelled); }
