#pragma once
// The first scene: the loading screen. Its second drawn frame runs the one-time start of the
// game (actuallyStart2 on its callback), once; the first frame has been shown by then.
#include "framework/CCScene.h"

class MyNavigationController;

class DelayedStartScene : public CCScene {
public:
    static RefPtr<DelayedStartScene> node();
    // Adds a new loading screen as the only child.
    bool init() override;

    MyNavigationController* callback() const { return callback_.get(); }
    void setCallback(MyNavigationController* callback) { callback_ = callback; }

    // Draws as a scene, counts the frame, and on the second one sends actuallyStart2.
    void draw() override;

    int ticks() const { return ticks_; }
    bool started() const { return started_; }

private:
    WeakRef<MyNavigationController> callback_;
    int32_t ticks_ = 0;
    bool started_ = false;
};
