/*
 * Sends each touch that begins, after the base controller's handling, to the current runner's
 * ender if there is one.
 */
#include "tutorial/IntroVideoControls.h"

#include "tutorial/IntroRunner.h"

void IntroVideoControls::onTouchBegan(TouchData* d) {
    GestureControllerBase::onTouchBegan(d);
    IntroRunner* runner = IntroRunner::instance();
    if (IntroEnder* ender = runner ? runner->ender() : nullptr) {
        RefPtr<IntroEnder> keep(ender);
        ender->onTap();
    }
}
