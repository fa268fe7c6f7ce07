/*
 * Builds the hold ripple from its particle file with emission off, attaches it to the world's
 * front-most layer, and keeps its source at the finger aimed at the creature.
 */
#include "input/HoldRepresentation.h"

#include <cmath>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "level/TextureStore.h"

RefPtr<HoldRepresentation> HoldRepresentation::node() {
    const PlistValue& dict = TextureStore::fileAsDict(kParticleFile);
    if (!dict.isDict()) return nullptr;
    RefPtr<HoldRepresentation> r = makeRef<HoldRepresentation>();
    if (!r->initWithDictionary(dict)) return nullptr;
    r->setPositionType(kCCPositionTypeRelative);
    r->setEmittingEnabled(false);
    r->setPositionInPixels(CCPoint(0, 0));
    GameRunner* world = GameRunner::instance();
    // Without a running world or a front-most layer, the ripple is returned unattached.
    if (CCNode* front = world ? world->frontMostLayer() : nullptr) front->addChild(r.get(), kZOrder);
    return r;
}

float HoldRepresentation::angleTowards(cpVect p, cpVect c) {
    // Example: p=(0,0) and c=(10,0) give atan2(10,0), which is 90 degrees.
    return static_cast<float>(std::atan2(c.x - p.x, c.y - p.y) * 180.0 / M_PI);
}

void HoldRepresentation::updatePos(cpVect p) {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // Without a creature, c equals p, so atan2(0,0) gives an angle of 0.
    const cpVect c = zent ? zent->pos() : p;
    setAngle(angleTowards(p, c));
    setSourcePosition(CCPoint(p.x, p.y));
}

void HoldRepresentation::setEmittingEnabled(bool on) {
    emitting_ = on;
    setActive(on);
}
