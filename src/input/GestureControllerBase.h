#pragma once
// The current touch controller: a layer of the level scene that turns touches into commands.
// The least the world and the level scene need of it: its lock, the class-wide lock held while a
// scene is built, the keys held, its tick after the world's and the gestures it recorded.
#include <set>
#include <vector>

#include "framework/CCLayer.h"
#include "input/GestureCommand.h"

class GestureControllerBase : public CCLayer {
public:
    ~GestureControllerBase() override {
        if (current() == this) current() = nullptr;
    }
    static GestureControllerBase* instance() { return current(); }
    static GestureControllerBase* unsafeInstance() { return current(); }
    static void setInstance(GestureControllerBase* c) { current() = c; }

    // The class-wide input lock.
    static void lockControls() { classLock() = true; }
    static void unlockControls() { classLock() = false; }
    static bool controlsLocked() { return classLock(); }

    virtual void setIsLocked(bool locked) { isLocked_ = locked; }
    bool isLocked() const { return isLocked_; }
    // Key codes held now.
    virtual std::set<int> keysDown() { return {}; }
    // Set-up once the level scene has it: it becomes the current controller.
    virtual void postInit() { current() = this; }
    virtual void tick(float dt, bool paused) { (void)dt, (void)paused; }
    virtual CCNode* displayLayer() { return nullptr; }
    virtual std::vector<RefPtr<GestureCommand>> recordedGestures() { return {}; }

private:
    static GestureControllerBase*& current() {
        static GestureControllerBase* c = nullptr;
        return c;
    }
    static bool& classLock() {
        static bool locked = false;
        return locked;
    }
    bool isLocked_ = false;
};
