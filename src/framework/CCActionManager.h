#pragma once
// Runs the actions of every target, once per frame, in the order targets first got an action and,
// per target, in the order its actions were added. Actions may add and remove actions (their own
// included) while they run. Targets are not kept between frames: a node removes its actions when
// it is cleaned up or destroyed.
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/CCAction.h"

class CCActionManager : public Ref {
public:
    CCActionManager();
    ~CCActionManager() override;

    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(CCNode* target);
    void removeAction(CCAction* action);
    void removeActionByTag(int tag, CCNode* target);
    CCAction* getActionByTag(int tag, CCNode* target) const;
    unsigned numberOfRunningActionsInTarget(CCNode* target) const;

    void pauseTarget(CCNode* target);
    void resumeTarget(CCNode* target);
    bool isTargetPaused(CCNode* target) const;

    // Steps every running action of every unpaused target by dt.
    void update(ccTime dt);

private:
    struct Entry {
        CCNode* target = nullptr;
        bool paused = false;
        bool dead = false;
        std::vector<RefPtr<CCAction>> actions;  // null slots are removed actions
    };
    void purge();

    int updating_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::unordered_map<CCNode*, std::shared_ptr<Entry>> byTarget_;
};
