#pragma once
// The layer that draws the level's slime as one offscreen surface. The least its callers need until
// slime is built: the registered layer and the switch to its offscreen buffer, an empty layer that
// the level scene places and the camera moves, and the class-wide slime settings (the level's colour
// settings and the feast's fade to grey set the colour). The slime effects replace it.
#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"

class SlimeLayer : public CCLayer {
public:
    ~SlimeLayer() override {
        if (current() == this) current() = nullptr;
    }
    // A new layer, registered as the instance.
    static RefPtr<SlimeLayer> node() {
        RefPtr<SlimeLayer> l = makeRef<SlimeLayer>();
        l->init();
        current() = l.get();
        return l;
    }
    static SlimeLayer* instance() { return current(); }
    static void setInstance(SlimeLayer* layer) { current() = layer; }
    virtual void activateSlimeBuffer() {}
    void onCameraMoved(CCPoint delta, CCPoint clampedPos) { (void)delta, offset_ = clampedPos; }

    static ccColor4F defaultSlimeColor() { return {1.0f, 0.4f, 0.1f, 0.8f}; }
    static void setSlimeColor(const ccColor4F& c) { settings().color = c; }
    static ccColor4F currentSlimeColor() { return settings().color; }
    static void setTextureStrength(float v) { settings().textureStrength = v; }
    static void setFreeSlimeGlow(float v) { settings().freeSlimeGlow = v; }
    static void setSlimeGlow(float v) { settings().slimeGlow = v; }
    static float textureStrength() { return settings().textureStrength; }
    static float freeSlimeGlow() { return settings().freeSlimeGlow; }
    static float slimeGlow() { return settings().slimeGlow; }

private:
    struct Settings {
        ccColor4F color = defaultSlimeColor();
        float textureStrength = 0.5f, freeSlimeGlow = 2.0f, slimeGlow = 1.0f;
    };
    static SlimeLayer*& current() {
        static SlimeLayer* l = nullptr;
        return l;
    }
    static Settings& settings() {
        static Settings s;
        return s;
    }
    CCPoint offset_;
};
