/*
 * Builds a scroll controller over a parallax scroller it does not own and passes each finger step
 * on as a camera move of from minus to: a 10-pixel drag to the right gives (-10, 0).
 */
#include "input/GestureController.h"

#include "render/PrallaxScroller.h"

RefPtr<ScrollController> ScrollController::initWithParallaxScrolled(PrallaxScroller* scroller) {
    RefPtr<ScrollController> c = makeRef<ScrollController>();
    c->init();
    c->parallaxScroller_ = scroller;
    return c;
}

void ScrollController::handleTouchMove(TouchData*, CCPoint from, CCPoint to) {
    if (parallaxScroller_) parallaxScroller_->onCameraMoved(CCPoint(from.x - to.x, from.y - to.y), to);
}
