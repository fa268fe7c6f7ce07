/*
 * Draws bulge sprites that travel along a leg's curve. init makes kNClombs hidden sprites with
 * jittered scales, placed on alternating sides. The first updateShape after each show spreads them
 * along the leg. Each update then moves every sprite by speed·timeStep around a 0..1 loop, scales
 * it by its position and the rope length, and places it on a path through the curve points, offset
 * sideways. Hiding clears inited_, so the next show spreads them again.
 */
#include "creature/TentacleBulger.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "replay/SavedZentState.h"
#include "physics/SimplePath.h"

RefPtr<TentacleBulger> TentacleBulger::node() {
    RefPtr<TentacleBulger> b = makeRef<TentacleBulger>();
    if (!b->init()) return nullptr;
    return b;
}

bool TentacleBulger::init() {
    if (!CCNode::init()) return false;
    clombs_.clear();
    for (int i = 0; i < kNClombs; ++i) {
        RefPtr<TentacleClomb> c = TentacleClomb::clombWithFile(kClombFile);
        // One random factor near 1 (±0.2) per sprite keeps its X and Y scales in the same
        // 0.85:0.25 ratio.
        const float r = GameRunner::unsafeRandomWithMean(1, 0.2f);
        c->setOrigScaleX(r * 0.85f * scaleForIndex(i));
        c->setOrigScaleY(r * 0.25f * scaleForIndex(i));
        c->setSpeed(-1);
        c->setOffset(offsetForIndex(i));
        clombs_.push_back(c);
        addChild(c.get());
    }
    setVisible(false);
    return true;
}

float TentacleBulger::offsetForIndex(int index) {
    if (index < 0 || index >= kNClombs) return 0;
    // Even indices sit 1.5 to one side of the path and odd ones 1.5 to the other; indices out of
    // range get 0.
    return index % 2 == 0 ? -1.5f : 1.5f;
}

float TentacleBulger::scaleForIndex(int index) {
    (void)index;
    return 1;
}

// Peaks at 0.8 in the middle and falls to 0.1 at either end; relPos 0.25 gives 0.8−0.7·0.5=0.45.
float TentacleBulger::scaleForRelPos(float relPos) { return 0.8f - 0.7f * 2 * std::fabs(relPos - 0.5f); }

void TentacleBulger::repositionClombs(float length) {
    (void)length;
    for (size_t i = 0; i < clombs_.size(); ++i)
        clombs_[i]->setDistanceTravelled(GameRunner::unsafeRandomWithMean(float(i) / kNClombs, 0.05f));
}

void TentacleBulger::setVisible(bool visible) {
    CCNode::setVisible(visible);
    if (!visible) inited_ = false;
}

void TentacleBulger::visit() {
    if (!isVisible()) return;
    CCNode::visit();
}

void TentacleBulger::updateShape(const cpVect* points, int nPoints, float timeStep, Tentacle4* tentacle) {
    if (!tentacle) return;
    // The pull shape shows in a recorded replay while this shape is shown.
    if (SavedZentState* frame = SavedZentState::currentFrame())
        frame->savePullDataOfTentacleNdx(tentacle->ndx(), tentacle->currentRopeLength(), isVisible());
    updateShape(points, nPoints, timeStep, tentacle->currentRopeLength());
}

void TentacleBulger::updateShape(const cpVect* points, int nPoints, float timeStep, float tentacleLength) {
    if (!inited_) {
        repositionClombs(tentacleLength);
        inited_ = true;
    }
    // Bulges shrink on a rope shorter than 100.
    const float f = std::min(tentacleLength * 2 / 200, 1.0f);
    const bool hasPath = points && nPoints > 0;
    RefPtr<SimplePath> path = hasPath ? SimplePath::initWithPoints(points, nPoints) : nullptr;
    for (const auto& c : clombs_) {
        float d = c->distanceTravelled() + c->speed() * timeStep;
        // With speed −1, a position of 0.02 and a step of 0.05 gives −0.03, which wraps to 0.97.
        if (d < 0) d += 1;
        c->setDistanceTravelled(d);
        const float s = scaleForRelPos(d);
        c->setScaleX(double(f * s * c->origScaleX()));
        c->setScaleY(double(f * s * c->origScaleY()));
        if (!path) continue;
        const PosAndRot at = path->pointWithDistance(path->length() * d);
        const cpVect dir = at.rot();
        // Shifts the sprite along the path's left normal (−y, x) by its offset.
        const cpVect p = cpvadd(at.pos(), cpvmult(cpv(-dir.y, dir.x), double(c->offset())));
        c->setPositionInPixels(CCPoint(p.x, p.y));
        // Converts radians to degrees and flips the sign, because the node's rotation turns the
        // other way.
        c->setRotation(std::atan2(dir.y, dir.x) * -57.29577951308232);
    }
}
