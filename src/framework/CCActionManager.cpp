/*
 * Runs and keeps the actions of every node. There is one Entry per target, listed in entries_ for
 * frame order and in byTarget_ for lookup. Removing an action does not shrink anything: the slot
 * is set to null and the action is stopped. When every action of a target is removed, its entry is
 * marked dead. The actual compaction happens in purge, and only once no update pass is running
 * (updating_ is zero). This lets actions add and remove actions, their own included, while the
 * list is being walked.
 */
#include "framework/CCActionManager.h"

#include <algorithm>

#include "framework/CCNode.h"
#include "platform/Log.h"

CCActionManager::CCActionManager() = default;
CCActionManager::~CCActionManager() = default;

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    if (!action || !target) {
        zlog::error("CCActionManager::addAction: null action or target");
        return;
    }
    std::shared_ptr<Entry> e;
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) {
        e = std::make_shared<Entry>();
        e->target = target;
        // The paused flag is used only when the entry is created; an existing entry keeps its own
        // state.
        e->paused = paused;
        entries_.push_back(e);
        byTarget_.emplace(target, e);
    } else {
        e = it->second;
    }
    // The same action pointer cannot be added twice to one target; a second add is logged and is
    // not restarted.
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) {
        zlog::error("CCActionManager::addAction: the action is already running");
        return;
    }
    e->actions.push_back(RefPtr<CCAction>(action));
    // The action is started right away, but update steps it at the earliest on the next pass that
    // reaches this entry.
    action->startWithTarget(target);
}

void CCActionManager::purge() {
    for (auto& e : entries_) {
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        // The !dead test matters because a retired target may already have a new entry in
        // byTarget_. Erasing the target's key again would drop that newer entry.
        if (e->actions.empty() && !e->dead) {
            e->dead = true;
            // An entry whose actions have all finished is dropped. Its paused state goes with it,
            // so pausing a target with no actions has no effect.
            byTarget_.erase(e->target);
        }
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e->dead; }), entries_.end());
}

namespace {
// Removed actions are stopped, so that one removed while it runs (a sequence whose callback
// cleans up its own target) does not go on to its later parts.
void stopAll(std::vector<RefPtr<CCAction>>& removed) {
    // Actions that report no target are skipped.
    for (auto& a : removed)
        if (a && a->target()) a->stop();
}
}  // namespace

void CCActionManager::removeAllActions() {
    std::vector<RefPtr<CCAction>> removed;
    for (auto& e : entries_) {
        for (auto& a : e->actions) {
            removed.push_back(a);
            a = nullptr;
        }
        e->dead = true;
    }
    byTarget_.clear();
    stopAll(removed);
    if (!updating_) purge();
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    // Retire the entry at once: the target may be going away, and a pass in progress must not
    // touch it again. New actions for the target start a new entry.
    auto e = it->second;
    std::vector<RefPtr<CCAction>> removed;
    for (auto& a : e->actions) {
        removed.push_back(a);
        a = nullptr;
    }
    e->dead = true;
    byTarget_.erase(it);
    stopAll(removed);
    if (!updating_) purge();
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    CCNode* target = action->originalTarget();
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    std::vector<RefPtr<CCAction>> removed;
    for (auto& a : it->second->actions) {
        if (a.get() == action) {
            removed.push_back(a);
            a = nullptr;
            // Only the first matching slot is cleared.
            break;
        }
    }
    stopAll(removed);
    if (!updating_) purge();
}

void CCActionManager::removeActionByTag(int tag, CCNode* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    std::vector<RefPtr<CCAction>> removed;
    for (auto& a : it->second->actions) {
        if (a && a->tag() == tag) {
            removed.push_back(a);
            a = nullptr;
            // Only the first action with this tag is removed, even if several share it.
            break;
        }
    }
    stopAll(removed);
    if (!updating_) purge();
}

CCAction* CCActionManager::getActionByTag(int tag, CCNode* target) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return nullptr;
    for (auto& a : it->second->actions)
        if (a && a->tag() == tag) return a.get();
    return nullptr;
}

unsigned CCActionManager::numberOfRunningActionsInTarget(CCNode* target) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return 0;
    return static_cast<unsigned>(std::count_if(it->second->actions.begin(), it->second->actions.end(),
                                               [](auto& a) { return a != nullptr; }));
}

void CCActionManager::pauseTarget(CCNode* target) {
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) it->second->paused = true;
}

void CCActionManager::resumeTarget(CCNode* target) {
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) it->second->paused = false;
}

bool CCActionManager::isTargetPaused(CCNode* target) const {
    auto it = byTarget_.find(target);
    return it != byTarget_.end() && it->second->paused;
}

void CCActionManager::update(ccTime dt) {
    // A counter rather than a flag, so that nested calls do not purge until the outermost pass
    // ends.
    ++updating_;
    // The pass walks a copy, so entries added during it wait for the next frame and a push_back
    // cannot invalidate the loop.
    const std::vector<std::shared_ptr<Entry>> entries = entries_;
    for (auto& e : entries) {
        if (e->dead || e->paused) continue;
        // The target stays alive while its actions run, even if one of them removes it from the tree.
        RefPtr<CCNode> keep(e->target);
        const size_t count = e->actions.size();  // actions added now start stepping next frame
        for (size_t i = 0; i < count && i < e->actions.size(); ++i) {
            RefPtr<CCAction> action = e->actions[i];
            if (!action) continue;
            action->step(dt);
            // The step may have retired this entry through removeAllActionsFromTarget; no further
            // slot is touched then.
            if (e->dead) break;
            // For example, with actions [A, B], if A's step calls removeAction(A), slot 0 is
            // already null. A was stopped there, so it must not be stopped again. If A removes B
            // instead, slot 1 is null and is skipped on the next turn.
            if (i < e->actions.size() && e->actions[i] == action && action->isDone()) {
                action->stop();
                if (i < e->actions.size() && e->actions[i] == action) e->actions[i] = nullptr;
            }
            // A pause made during a step holds back the rest of this target's actions for this
            // frame.
            if (e->paused) break;
        }
    }
    if (--updating_ == 0) purge();
}
