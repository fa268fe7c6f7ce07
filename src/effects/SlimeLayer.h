#pragma once
// The least the slime sheets need of the slime layer: the registered layer and the switch to its
// offscreen slime buffer, and the class-wide slime colour the feast's fade to grey sets. The slime
// effects replace it with the real layer.
#include "framework/CCGeometry.h"

class SlimeLayer {
public:
    virtual ~SlimeLayer() = default;
    static SlimeLayer* instance() { return current(); }
    static void setInstance(SlimeLayer* layer) { current() = layer; }
    virtual void activateSlimeBuffer() {}

    static ccColor4F defaultSlimeColor() { return {1.0f, 0.4f, 0.1f, 0.8f}; }
    static void setSlimeColor(const ccColor4F& c) { slimeColor() = c; }
    static ccColor4F currentSlimeColor() { return slimeColor(); }

private:
    static SlimeLayer*& current() {
        static SlimeLayer* l = nullptr;
        return l;
    }
    static ccColor4F& slimeColor() {
        static ccColor4F c = defaultSlimeColor();
        return c;
    }
};
