#pragma once
// A device-rotation view controller. The game does not create one (its root controller is
// MyNavigationController); it fixes the interface and sizes the GL view for an orientation.
#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class RootViewController : public Ref {
public:
    // `screenBounds`: the size of the main screen in window units; when empty, the size of the
    // current GL view's window is used.
    explicit RootViewController(CCSize screenBounds = CCSize());

    bool shouldAutorotateToInterfaceOrientation(int orientation) const { (void)orientation; return false; }

    // The view frame for an orientation: the screen bounds for the two portrait orientations,
    // the bounds turned sideways for the two landscape ones, the zero rectangle otherwise; width
    // and height are multiplied by the content scale when it is not 1.
    static CCRect frameForOrientation(int orientation, CCSize screenBounds, double contentScale);

    // Computes the frame for the orientation and sets the GL view to it (an empty frame is not
    // applied to the window).
    void willRotateToInterfaceOrientation(int orientation, double duration);
    CCRect lastFrame() const { return lastFrame_; }

    void didReceiveMemoryWarning() {}
    void viewDidUnload() {}

private:
    CCSize screenBounds_;
    CCRect lastFrame_;
};
