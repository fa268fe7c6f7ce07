/*
 * Computes a view frame for an interface orientation and applies it to the current GL view's
 * window. willRotateToInterfaceOrientation falls back to the window size when the stored bounds
 * are empty, keeps the frame as lastFrame and resizes the window to it.
 */
#include "app/RootViewController.h"

#include "app/InterfaceOrientation.h"
#include "framework/CCDirector.h"
#include "platform/GLView.h"

RootViewController::RootViewController(CCSize screenBounds) : screenBounds_(screenBounds) {}

CCRect RootViewController::frameForOrientation(int orientation, CCSize bounds, double scale) {
    CCRect frame;
    switch (orientation) {
        case kInterfaceOrientationPortrait:
        case kInterfaceOrientationPortraitUpsideDown: frame = CCRect(0, 0, bounds.width, bounds.height); break;
        case kInterfaceOrientationLandscapeRight:
        case kInterfaceOrientationLandscapeLeft: frame = CCRect(0, 0, bounds.height, bounds.width); break;
        default: return CCRect();
    }
    // Example: a landscape orientation with bounds 320x480 and scale 2 gives 480x320, then a
    // 960x640 frame.
    if (scale != 1.0) {
        frame.size.width *= scale;
        frame.size.height *= scale;
    }
    return frame;
}

void RootViewController::willRotateToInterfaceOrientation(int orientation, double) {
    GLView* view = GLView::current();
    CCSize bounds = screenBounds_;
    if ((bounds.width <= 0 || bounds.height <= 0) && view) bounds = CCSize(view->windowWidth(), view->windowHeight());
    lastFrame_ = frameForOrientation(orientation, bounds, CCDirector::sharedDirector()->contentScaleFactor());
    // The zero frame of an unknown orientation, or any side below 1, leaves the window size
    // unchanged.
    if (view && lastFrame_.size.width >= 1 && lastFrame_.size.height >= 1)
        view->setWindowSize(int(lastFrame_.size.width), int(lastFrame_.size.height));
}
