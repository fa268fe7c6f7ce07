#pragma once
// Draws the creature's legs as their ribbon meshes, and a disc for its body, until the creature's own
// layer draws the creature. The tail layer refreshes the meshes once per drawn frame before this layer
// draws them.
#include "core/GameRunner.h"
#include "creature/TentacleMeshDrawer.h"
#include "framework/CCLayer.h"

class TentacleMeshLayer : public CCLayer {
public:
    static RefPtr<TentacleMeshLayer> node() {
        RefPtr<TentacleMeshLayer> l = makeRef<TentacleMeshLayer>();
        l->init();
        return l;
    }
    void draw() override {
        if (GameRunner* world = GameRunner::instance()) TentacleMeshDrawer::drawLegsOf(world->theZent());
    }
};
