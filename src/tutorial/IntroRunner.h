#pragma once
// The intro run's driver and its end. The least the intro scene and the per-level teardown need
// until the intro is built: two tickables that do nothing yet.
#include "core/Tickable.h"
#include "platform/Ref.h"

class IntroEnder : public Ref, public Tickable {
public:
    void tick(float dt) override { (void)dt; }
};

class IntroRunner : public Ref, public Tickable {
public:
    IntroRunner() { current() = this; }
    ~IntroRunner() override {
        if (current() == this) current() = nullptr;
    }
    static IntroRunner* instance() { return current(); }
    static void teardownLevel() { current() = nullptr; }
    void setEnder(IntroEnder* ender) { ender_ = ender; }
    IntroEnder* ender() const { return ender_; }
    void tick(float dt) override { (void)dt; }

private:
    static IntroRunner*& current() {
        static IntroRunner* c = nullptr;
        return c;
    }
    IntroEnder* ender_ = nullptr;
};
