#pragma once
// The world map's controller. The least the map scene needs until the world map is built: an empty layer.
#include "framework/CCLayer.h"

class DrawnMapControls : public CCLayer {
public:
    static RefPtr<DrawnMapControls> node() {
        RefPtr<DrawnMapControls> l = makeRef<DrawnMapControls>();
        l->init();
        return l;
    }
};
