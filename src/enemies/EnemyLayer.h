#pragma once
// A layer that draws the world's enemies of the kinds 801 and 802 by asking each to draw itself. No
// construct of the game has those kinds, so it draws nothing in practice.
#include <vector>

#include "framework/CCLayer.h"
#include "physics/PhysConstruct.h"

class EnemyLayer : public CCLayer {
public:
    static RefPtr<EnemyLayer> node();
    // A new list of the current world's constructs of kind 802, then 801.
    std::vector<RefPtr<PhysConstruct>> enemies();
    void draw() override;
};
