#pragma once
// The bulges that run along the rope while the creature pulls itself in: twelve small swellings
// spread along the rope, travelling from its far end back towards the creature one rope length per
// second, largest mid-rope and shrinking towards either end, alternately a little to either side of
// the rope's line. On a rope shorter than 100 units they shrink with it.
//
// Hidden at creation; show() makes it draw; after hide() the next update spreads the bulges again.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "creature/TentacleClomb.h"
#include "framework/CCNode.h"

class Tentacle4;

class TentacleBulger : public CCNode {
public:
    static constexpr int kNClombs = 12;
    static constexpr const char* kClombFile = "tentacle_clomb.png";

    static RefPtr<TentacleBulger> node();
    bool init() override;

    // Records the pull into the visual replay being recorded, then moves the bulges along the points
    // with the leg's current rope length.
    void updateShape(const cpVect* points, int nPoints, float timeStep, Tentacle4* tentacle);
    // Moves the bulges along the points by the time step and sizes them for a rope of that length.
    void updateShape(const cpVect* points, int nPoints, float timeStep, float tentacleLength);
    // Spreads the bulges evenly along the rope, each jittered by up to a twentieth of its length.
    void repositionClombs(float length);
    // The size along the rope: 0.8 in the middle down to 0.1 at either end.
    static float scaleForRelPos(float relPos);
    static float offsetForIndex(int index);
    static float scaleForIndex(int index);

    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Hiding also forgets the spread, so the next pull starts evenly spread again.
    void setVisible(bool visible) override;
    // Draws the bulges only while shown.
    void visit() override;

    const std::vector<RefPtr<TentacleClomb>>& clombs() const { return clombs_; }
    bool inited() const { return inited_; }
    void setInited(bool inited) { inited_ = inited; }

private:
    std::vector<RefPtr<TentacleClomb>> clombs_;
    bool inited_ = false;
};
