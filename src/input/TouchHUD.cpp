/*
 * Keeps circular control areas and a keyed list of draw callbacks on one layer. Adding an area to
 * the HUD parents its sprite to the layer, and removing or resetting detaches that sprite, so the
 * area list and the layer's children stay matched. Hit tests walk the areas in insertion order and
 * compare the distance to each area's location with a radius widened by half the sprite's width.
 */
#include "input/TouchHUD.h"

#include <algorithm>
#include <cmath>

RefPtr<ControlTouchArea> ControlTouchArea::initWithData(Ref* data, CCPoint location, const std::string& spriteName) {
    RefPtr<CCSprite> sprite = CCSprite::spriteWithFile(spriteName);
    // A sprite that fails to load leaves the area without one; it then hits only at its exact
    // location, since the radius and half width are both 0.
    if (sprite) sprite->setPosition(location);
    return initWithData(data, location, sprite.get());
}

RefPtr<ControlTouchArea> ControlTouchArea::initWithData(Ref* data, CCPoint location, CCSprite* sprite) {
    RefPtr<ControlTouchArea> a = makeRef<ControlTouchArea>();
    a->data_ = data;
    a->location_ = location;
    a->sprite_ = sprite;
    return a;
}

bool ControlTouchArea::containsLocation(CCPoint p, float r) const {
    // Example: a sprite 40 pixels wide and r = 10 accept points up to 30 from the location.
    const double half = sprite_ ? sprite_->boundingBoxInPixels().size.width / 2 : 0;
    return std::hypot(p.x - location_.x, p.y - location_.y) <= r + half;
}

RefPtr<TouchHUD> TouchHUD::node() {
    RefPtr<TouchHUD> h = makeRef<TouchHUD>();
    h->init();
    return h;
}

void TouchHUD::createTouchArea(ControlTouchArea* area) {
    if (!area) return;
    touchAreas_.push_back(area);
    if (area->sprite()) addChild(area->sprite());
}

void TouchHUD::removeTouchArea(ControlTouchArea* area) {
    // Holds the area so that erasing the list's last reference cannot free it before its sprite is
    // detached below.
    RefPtr<ControlTouchArea> keep(area);
    std::erase_if(touchAreas_, [&](const RefPtr<ControlTouchArea>& a) { return a.get() == area; });
    if (area && area->sprite()) area->sprite()->removeFromParentAndCleanup(true);
}

void TouchHUD::resetTouchAreas() {
    for (const RefPtr<ControlTouchArea>& a : touchAreas_)
        if (a->sprite()) a->sprite()->removeFromParentAndCleanup(true);
    touchAreas_.clear();
}

ControlTouchArea* TouchHUD::findControlPointAt(CCPoint p) const {
    for (const RefPtr<ControlTouchArea>& a : touchAreas_)
        if (a->containsLocation(p)) return a.get();
    return nullptr;
}

std::vector<ControlTouchArea*> TouchHUD::findControlPointsAt(CCPoint p, float radius) const {
    std::vector<ControlTouchArea*> out;
    for (const RefPtr<ControlTouchArea>& a : touchAreas_)
        if (a->containsLocation(p, radius)) out.push_back(a.get());
    return out;
}

void TouchHUD::addRenderable(Ref* key, Renderable render) { renderables_.emplace_back(key, std::move(render)); }

void TouchHUD::removeRenderable(Ref* key) {
    std::erase_if(renderables_, [&](const auto& r) { return r.first.get() == key; });
}

void TouchHUD::clearRenderables() { renderables_.clear(); }

void TouchHUD::draw() {
    // Iterates a copy, so a renderable that adds or removes renderables while drawing does not
    // disturb this loop.
    const auto list = renderables_;
    for (const auto& r : list)
        if (r.second) r.second();
}
