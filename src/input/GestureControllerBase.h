#pragma once
// The current touch controller, as far as the world uses it: locking its input.
class GestureControllerBase {
public:
    virtual ~GestureControllerBase() = default;
    static GestureControllerBase* instance() { return current(); }
    static void setInstance(GestureControllerBase* c) { current() = c; }
    virtual void setIsLocked(bool locked) { isLocked_ = locked; }
    bool isLocked() const { return isLocked_; }

private:
    static GestureControllerBase*& current() {
        static GestureControllerBase* c = nullptr;
        return c;
    }
    bool isLocked_ = false;
};
