#pragma once
// On-screen circular controls: areas with a sprite at a location that answer whether a point lies
// within them, and the layer that keeps them and draws a list of renderables.
#include <functional>
#include <string>
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

class ControlTouchArea : public Ref {
public:
    // The sprite from the image file, placed at the location.
    static RefPtr<ControlTouchArea> initWithData(Ref* data, CCPoint location, const std::string& spriteName);
    static RefPtr<ControlTouchArea> initWithData(Ref* data, CCPoint location, CCSprite* sprite);
    // Within r plus half the sprite's width of the location.
    bool containsLocation(CCPoint p, float r) const;
    bool containsLocation(CCPoint p) const { return containsLocation(p, 0); }
    CCSprite* sprite() const { return sprite_.get(); }
    Ref* data() const { return data_; }
    CCPoint location() const { return location_; }

private:
    RefPtr<CCSprite> sprite_;
    Ref* data_ = nullptr;  // not owned
    CCPoint location_;
};

class TouchHUD : public CCLayer {
public:
    static RefPtr<TouchHUD> node();
    void createTouchArea(ControlTouchArea* area);
    void removeTouchArea(ControlTouchArea* area);
    void resetTouchAreas();
    // The first area, in list order, that contains the point; null when none does.
    ControlTouchArea* findControlPointAt(CCPoint p) const;
    std::vector<ControlTouchArea*> findControlPointsAt(CCPoint p, float radius) const;

    // Renderables are told to render, in list order, when the layer draws.
    using Renderable = std::function<void()>;
    void addRenderable(Ref* key, Renderable render);
    void removeRenderable(Ref* key);
    void clearRenderables();
    void draw() override;
    const std::vector<RefPtr<ControlTouchArea>>& touchAreas() const { return touchAreas_; }

private:
    std::vector<RefPtr<ControlTouchArea>> touchAreas_;
    std::vector<std::pair<RefPtr<Ref>, Renderable>> renderables_;
};
