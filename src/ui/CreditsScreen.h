#pragma once
// The credits shown on the final boss level. The least the level scene needs until the menus are built: an empty layer.
#include "framework/CCLayer.h"

class CreditsScreen : public CCLayer {
public:
    static RefPtr<CreditsScreen> node() {
        RefPtr<CreditsScreen> l = makeRef<CreditsScreen>();
        l->init();
        return l;
    }
};
