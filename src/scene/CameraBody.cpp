/*
 * Keeps a body with no shapes and no gravity on the camera's clamp of the creature's position. The
 * position is set once from the origin at construction, and then again on every tick before the
 * construct's own tick runs.
 */
#include "scene/CameraBody.h"

#include <cmath>

#include "core/GameRunner.h"
#include "scene/PanCamera.h"
#include "physics/PhysConstruct.h"
#include "physics/PhysicsBody.h"

namespace {
cpVect clampedByCamera(cpVect p) {
    PanCamera* camera = PanCamera::instance();
    // Without a pan camera the point is returned unchanged, so the body then follows the creature
    // with no limits.
    if (!camera) return p;
    CCPoint c = camera->clamp(CCPoint(p.x, p.y));
    return cpv(c.x, c.y);
}
}  // namespace

CameraBody::CameraBody(cpVect)
    : SimpleConstruct(kCollisionType, PhysicsBody::newBody(INFINITY, INFINITY), {}, nullptr) {
    setAffectedByGravity(false);
    setUniqueName("CAMERA_BODY");
    const cpVect start = clampedByCamera(cpvzero);
    cpBodySetPosition(body(), start);
    setInitialPos(start);
    setAlwaysActive(true);
    setFreeMovement(true);
}

void CameraBody::tick(float dt, GameRunner* world, bool parentStationary) {
    GameRunner* current = GameRunner::instance();
    if (PhysConstruct* zent = current ? current->creatureConstruct() : nullptr)
        cpBodySetPosition(body(), clampedByCamera(zent->pos()));
    SimpleConstruct::tick(dt, world, parentStationary);
}
