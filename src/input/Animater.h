#pragma once
// The shared layer of one-shot touch animations, ticked by the world at the end of its tick.
class Animater {
public:
    virtual ~Animater() = default;
    static Animater* instance() { return current(); }
    static void setInstance(Animater* a) { current() = a; }
    virtual void tick(float dt) { (void)dt; }

private:
    static Animater*& current() {
        static Animater* c = nullptr;
        return c;
    }
};
