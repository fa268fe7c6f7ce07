#pragma once
// The shared layer of one-shot touch animations, ticked by the world at the end of its tick and
// added to every level scene. The least the world and the scenes need until it is built.
#include "framework/CCLayer.h"

class Animater : public CCLayer {
public:
    ~Animater() override {
        if (current() == this) current() = nullptr;
    }
    static Animater* instance() { return current(); }
    static void setInstance(Animater* a) { current() = a; }
    // The shared layer, made on first use.
    static Animater* sharedLayer() {
        if (!current()) {
            static RefPtr<Animater> made;
            made = makeRef<Animater>();
            made->init();
            current() = made.get();
        }
        return current();
    }
    static void teardownLevel() {}
    virtual void tick(float dt) { (void)dt; }

private:
    static Animater*& current() {
        static Animater* c = nullptr;
        return c;
    }
};
