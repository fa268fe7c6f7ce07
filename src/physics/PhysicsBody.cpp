#include "physics/PhysicsBody.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "physics/ChipmunkPrivate.h"
#include "platform/Log.h"

namespace {

constexpr cpFloat kInfinity = std::numeric_limits<cpFloat>::infinity();

// A body made by the adapter: the library's body followed by the game's extra fields. The library frees
// bodies with free(), so the whole block is allocated with calloc and the library's body comes first.
struct GameBody {
    cpBody cp;
    cpFloat velocityLimit;
    cpFloat angularVelocityLimit;
};
static_assert(offsetof(GameBody, cp) == 0);

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

cpVect clampLength(cpVect v, cpFloat limit) {
    if (limit == kInfinity) return v;
    cpFloat len2 = v.x * v.x + v.y * v.y;
    if (len2 <= limit * limit) return v;
    cpFloat s = limit / std::sqrt(len2);
    return cpv(v.x * s, v.y * s);
}

// Integrates velocity from the accumulated force like the library does, but leaves the force and the
// torque in place: the game clears them itself.
inline void integrate(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt, cpFloat vLimit, cpFloat wLimit) {
    if (cpBodyGetType(b) != CP_BODY_TYPE_DYNAMIC) return;
    if (!(b->m > 0 && b->i > 0)) return;  // the adapter never makes such a body; a foreign one is left still
    cpVect v = cpv(b->v.x * damping + (gravity.x + b->f.x * b->m_inv) * dt,
                   b->v.y * damping + (gravity.y + b->f.y * b->m_inv) * dt);
    cpFloat w = b->w * damping + b->t * b->i_inv * dt;
    v = clampLength(v, vLimit);
    if (w > wLimit) w = wLimit;
    if (w < -wLimit) w = -wLimit;
    if (!finite(v) || !std::isfinite(w)) {
        zlog::error("physics: a body's velocity became invalid (force {}, {}; torque {}); it is stopped",
                    b->f.x, b->f.y, b->t);
        v = cpvzero;
        w = 0;
    }
    b->v = v;
    b->w = w;
}

void gameVelocityFunc(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    auto* g = reinterpret_cast<GameBody*>(body);
    integrate(body, gravity, damping, dt, g->velocityLimit, g->angularVelocityLimit);
}

void adoptedVelocityFunc(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    integrate(body, gravity, damping, dt, kInfinity, kInfinity);
}

GameBody* gameBody(const cpBody* body) {
    if (!body || body->velocity_func != gameVelocityFunc) return nullptr;
    return reinterpret_cast<GameBody*>(const_cast<cpBody*>(body));
}

GameBody* allocate() {
    auto* g = static_cast<GameBody*>(std::calloc(1, sizeof(GameBody)));
    if (!g) std::abort();
    g->velocityLimit = kInfinity;
    g->angularVelocityLimit = kInfinity;
    return g;
}

cpFloat validMass(cpFloat m, const char* what) {
    if (std::isnan(m) || m <= 0 || m == kInfinity) {
        zlog::error("physics: invalid {} {} for a dynamic body; using 1", what, m);
        return 1;
    }
    return m;
}

// The library's force, torque and velocity setters first wake the body and reset the idle time of the bodies it
// touches. That only matters in a space where bodies can fall asleep; in a space without sleeping (the
// game's) nothing sleeps and no idle time is kept, so the fields are written directly there: the
// per-tick force reset and gravity of every construct skip the walk over the body's contacts.
// A body out of any space needs nothing either when it touches nothing, belongs to no sleeping group
// and keeps no idle time.
inline bool mayNeedWaking(const cpBody* body) {
    if (body->space) return body->space->sleepTimeThreshold != kInfinity;
    return body->arbiterList || body->sleeping.root ||
           !(body->sleeping.idleTime == 0 || body->sleeping.idleTime == kInfinity);
}

}  // namespace

cpBody* PhysicsBody::newBody(cpFloat mass, cpFloat moment) {
    if (mass == kInfinity) return newRogueBody();
    mass = validMass(mass, "mass");
    if (std::isnan(moment) || moment <= 0) {
        zlog::error("physics: invalid moment {} for a dynamic body; using 1", moment);
        moment = 1;
    }
    GameBody* g = allocate();
    cpBodyInit(&g->cp, mass, moment);
    g->cp.velocity_func = gameVelocityFunc;
    return &g->cp;
}

cpBody* PhysicsBody::newRogueBody() {
    GameBody* g = allocate();
    cpBodyInit(&g->cp, 0, 0);
    // A kinematic body: the step advances its position and angle by its velocity and angular velocity
    // like any body in the space (the library's own position update), while forces and impulses leave
    // that velocity alone. Out of the space it stays where the game puts it.
    cpBodySetType(&g->cp, CP_BODY_TYPE_KINEMATIC);
    g->cp.velocity_func = gameVelocityFunc;
    return &g->cp;
}

cpBody* PhysicsBody::newStaticBody() { return cpBodyNewStatic(); }

void PhysicsBody::freeBody(cpBody* body) {
    if (!body) return;
    if (cpBodyGetSpace(body)) {
        zlog::error("physics: a body was freed while still in its space; it is kept instead");
        return;
    }
    cpBodyFree(body);
}

bool PhysicsBody::isRogue(const cpBody* body) {
    return gameBody(body) && cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_KINEMATIC;
}

bool PhysicsBody::hasGameIntegration(const cpBody* body) {
    return body && (body->velocity_func == gameVelocityFunc || body->velocity_func == adoptedVelocityFunc);
}

void PhysicsBody::adopt(cpBody* body) {
    if (!body || hasGameIntegration(body)) return;
    if (body->velocity_func == cpBodyUpdateVelocity) body->velocity_func = adoptedVelocityFunc;
}

void PhysicsBody::setVelocityLimit(cpBody* body, cpFloat limit) {
    GameBody* g = gameBody(body);
    if (!g) {
        zlog::warn("physics: velocity limit on a body not made by the game is ignored");
        return;
    }
    if (std::isnan(limit) || limit < 0) {
        zlog::error("physics: invalid velocity limit {}", limit);
        return;
    }
    g->velocityLimit = limit;
}

cpFloat PhysicsBody::velocityLimit(const cpBody* body) {
    GameBody* g = gameBody(body);
    return g ? g->velocityLimit : kInfinity;
}

void PhysicsBody::setAngularVelocityLimit(cpBody* body, cpFloat limit) {
    GameBody* g = gameBody(body);
    if (!g) {
        zlog::warn("physics: angular velocity limit on a body not made by the game is ignored");
        return;
    }
    if (std::isnan(limit) || limit < 0) {
        zlog::error("physics: invalid angular velocity limit {}", limit);
        return;
    }
    g->angularVelocityLimit = limit;
}

cpFloat PhysicsBody::angularVelocityLimit(const cpBody* body) {
    GameBody* g = gameBody(body);
    return g ? g->angularVelocityLimit : kInfinity;
}

void PhysicsBody::resetForces(cpBody* body) {
    if (!body) return;
    if (mayNeedWaking(body)) {
        cpBodySetForce(body, cpvzero);
        cpBodySetTorque(body, 0);
        return;
    }
    body->f = cpvzero;
    body->t = 0;
}

void PhysicsBody::applyForce(cpBody* body, cpVect force, cpVect offset) {
    if (!body) return;
    if (!finite(force) || !finite(offset)) {
        zlog::error("physics: invalid force ({}, {}) ignored", force.x, force.y);
        return;
    }
    cpVect f = cpvadd(body->f, force);
    cpFloat t = body->t + cpvcross(offset, force);
    if (!finite(f) || !std::isfinite(t)) {
        zlog::error("physics: force ({}, {}) would overflow the body's force; ignored", force.x, force.y);
        return;
    }
    if (mayNeedWaking(body)) {
        cpBodySetForce(body, f);
        cpBodySetTorque(body, t);
        return;
    }
    body->f = f;
    body->t = t;
}

void PhysicsBody::applyImpulse(cpBody* body, cpVect impulse, cpVect offset) {
    if (!body) return;
    if (!finite(impulse) || !finite(offset)) {
        zlog::error("physics: invalid impulse ({}, {}) ignored", impulse.x, impulse.y);
        return;
    }
    cpBodyApplyImpulseAtWorldPoint(body, impulse, cpvadd(cpBodyGetPosition(body), offset));
}

bool PhysicsBody::setPosition(cpBody* body, cpVect p) {
    if (!body) return false;
    if (!finite(p)) {
        zlog::error("physics: invalid position ({}, {}) ignored", p.x, p.y);
        return false;
    }
    cpBodySetPosition(body, p);
    return true;
}

bool PhysicsBody::setVelocity(cpBody* body, cpVect v) {
    if (!body) return false;
    if (!finite(v)) {
        zlog::error("physics: invalid velocity ({}, {}) ignored", v.x, v.y);
        return false;
    }
    if (mayNeedWaking(body))
        cpBodySetVelocity(body, v);
    else
        body->v = v;
    return true;
}

bool PhysicsBody::setAngle(cpBody* body, cpFloat angle) {
    if (!body) return false;
    if (!std::isfinite(angle)) {
        zlog::error("physics: invalid angle {} ignored", angle);
        return false;
    }
    cpBodySetAngle(body, angle);
    return true;
}

bool PhysicsBody::setAngularVelocity(cpBody* body, cpFloat w) {
    if (!body) return false;
    if (!std::isfinite(w)) {
        zlog::error("physics: invalid angular velocity {} ignored", w);
        return false;
    }
    if (mayNeedWaking(body))
        cpBodySetAngularVelocity(body, w);
    else
        body->w = w;
    return true;
}

bool PhysicsBody::setMass(cpBody* body, cpFloat mass) {
    if (!body || cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return false;
    if (std::isnan(mass) || mass <= 0 || mass == kInfinity) {
        zlog::error("physics: invalid mass {} ignored", mass);
        return false;
    }
    cpBodySetMass(body, mass);
    return true;
}

bool PhysicsBody::setMoment(cpBody* body, cpFloat moment) {
    if (!body || cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return false;
    if (std::isnan(moment) || moment <= 0) {
        zlog::error("physics: invalid moment {} ignored", moment);
        return false;
    }
    cpBodySetMoment(body, moment);
    return true;
}

void PhysicsBody::zeroVelocitiesQuietly(cpBody* body) {
    if (!body) return;
    body->v = cpvzero;
    body->w = 0;
}
