/*
 * Creates a pupil sprite from a sprite-sheet frame or an image file and stores the eye offset and
 * the largest movement. Each tick moves the pupil offset toward the stare target at a limited
 * speed. The sprite is then placed at body position + eye centre offset + pupil offset.
 */
#include "creature/Pupil.h"

#include "creature/Zent2.h"
#include "framework/CCSpriteFrameCache.h"

RefPtr<Pupil> Pupil::pupilWithFile(const std::string& file, cpVect offset, float movement, Zent2* zent) {
    auto p = makeRef<Pupil>();
    // A failed frame or file load gives null instead of a half-set-up sprite.
    if (!p->initWithFile(file, offset, movement, zent)) return nullptr;
    return p;
}

bool Pupil::initWithFile(const std::string& file, cpVect offset, float movement, Zent2* zent) {
    // A frame of a loaded sheet first, the image file otherwise.
    const bool ok = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file) ? initWithSpriteFrameName(file)
                                                                                           : CCSprite::initWithFile(file);
    if (!ok) return false;
    speed_ = 2;
    maxMovement_ = movement;
    eyeCenterOffset_ = offset;
    pupilOffset_ = cpvzero;
    // Places the sprite at once, so it is in the right spot before the first tick.
    placeOver(zent);
    return true;
}

void Pupil::placeOver(Zent2* zent) {
    // Without a creature or a body, the eye offset is measured from the origin.
    cpBody* body = zent ? zent->body() : nullptr;
    const cpVect centre = body ? cpBodyGetPosition(body) : cpvzero;
    const cpVect p = cpvadd(cpvadd(centre, eyeCenterOffset_), pupilOffset_);
    setPositionInPixels(CCPoint(p.x, p.y));
}

void Pupil::tick(float dt, Zent2* zent, cpVect stareDir) {
    const cpVect target = cpvmult(stareDir, maxMovement_);
    const cpVect delta = cpvsub(target, pupilOffset_);
    const float step = speed_ * dt;
    const float length = float(cpvlength(delta));
    // Snaps to the target when it is within one step; this also avoids dividing by a zero length.
    // Example: speed 2 and dt 0.1 give step 0.2. A delta of length 1 then moves by 0.2 of that
    // delta.
    if (length <= step)
        pupilOffset_ = target;
    else
        pupilOffset_ = cpvadd(pupilOffset_, cpvmult(delta, double(step) / double(length)));
    placeOver(zent);
}
