#pragma once
// The least the slime sheets need of the slime layer: the registered layer and the switch to its
// offscreen slime buffer. The slime effects replace it with the real layer.
class SlimeLayer {
public:
    virtual ~SlimeLayer() = default;
    static SlimeLayer* instance() { return current(); }
    static void setInstance(SlimeLayer* layer) { current() = layer; }
    virtual void activateSlimeBuffer() {}

private:
    static SlimeLayer*& current() {
        static SlimeLayer* l = nullptr;
        return l;
    }
};
