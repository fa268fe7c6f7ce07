#pragma once
// The fade layer of the final boss level. The least the level scene needs until the final fades are
// built: a fade layer.
#include "ui/FadeController.h"

class FinalFadeController : public FadeController {
public:
    static RefPtr<FinalFadeController> node() {
        RefPtr<FinalFadeController> f = makeRef<FinalFadeController>();
        f->CCLayer::init();
        current() = f.get();
        return f;
    }
};
