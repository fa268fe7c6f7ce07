/*
 * A layer that, on each draw, moves a faint outline sprite at twice its size to the creature's
 * position plus an offset that onCameraMoved sets to the camera's clamped position. A missing
 * image leaves an empty but working layer, and having no runner or creature leaves the sprite
 * where it is.
 */
#include "render/MockSurfaceHighlightLayer.h"

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "platform/Log.h"

RefPtr<MockSurfaceHighlightLayer> MockSurfaceHighlightLayer::node() {
    auto l = makeRef<MockSurfaceHighlightLayer>();
    return l->init() ? l : nullptr;
}

bool MockSurfaceHighlightLayer::init() {
    if (!CCLayer::init()) return false;
    outline_ = CCSprite::spriteWithFile("mock_outline.png");
    if (!outline_) {
        zlog::warn("MockSurfaceHighlightLayer: no \"mock_outline.png\"; nothing to show");
        return true;
    }
    // 51 of 255 is 20 percent opacity.
    outline_->setOpacity(51);
    outline_->setScale(2.0);
    addChild(outline_.get());
    return true;
}

void MockSurfaceHighlightLayer::draw() {
    updateSpritePos();
    CCLayer::draw();
}

void MockSurfaceHighlightLayer::updateSpritePos() {
    if (!outline_) return;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    if (!zent) return;
    const cpVect p = zent->pos();
    outline_->setPositionInPixels(CCPoint(p.x + offset_.x, p.y + offset_.y));
}

void MockSurfaceHighlightLayer::onCameraMoved(CCPoint, CCPoint clampedPos) { offset_ = clampedPos; }
