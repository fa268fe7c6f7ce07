/*
 * Builds the loading scene and fires the controller's start from draw exactly once.
 */
#include "app/DelayedStartScene.h"

#include "app/MyNavigationController.h"
#include "ui/LoadingLayer.h"

RefPtr<DelayedStartScene> DelayedStartScene::node() {
    RefPtr<DelayedStartScene> scene(new DelayedStartScene());
    scene->init();
    return scene;
}

bool DelayedStartScene::init() {
    if (!CCScene::init()) return false;
    addChild(LoadingLayer::node());
    return true;
}

void DelayedStartScene::draw() {
    CCScene::draw();
    // The count stops at INT32_MAX, so a long stay on this scene cannot overflow it.
    if (ticks_ < INT32_MAX) ++ticks_;
    if (ticks_ == 2 && !started_) {
        // Marked first: the start may draw this scene again before it returns.
        started_ = true;
        // The callback is weak: if the controller is gone, nothing starts and the start is not
        // retried.
        if (MyNavigationController* controller = callback_.get()) controller->actuallyStart2();
    }
}
