// The construct templates of the template levels: the ragdoll parts, joints and pictures of
// "new_particles" and the single parts of "particles".
#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoaderRecordValues.h"
#include "level/SpriteData.h"
#include "level/TemplateData.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkHelper.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"
#include "render/BodyFollowingSprite.h"

// Shared by every template build. Each build takes the current value and advances it, so repeated
// builds of one part get different IDs.
unsigned& zentLevelLoaderTemplateCounter();

namespace {

using LoaderRecordValues::exactTrue;
// Tag 75 records are template parts. Tag 114 records under a part are its joints. Tag 115 records
// have their custom data passed through as limbs.
constexpr int kParticleShapeTag = 75, kConstraintTag = 114, kDeformedLimbTag = 115;
}  // namespace

// ---------------------------------------------------------------- templates

namespace {

// The largest distance of a polygon vertex from the body's origin, and the sum of the shapes'
// polygon moments for the mass.
void radiusAndMoment(const std::vector<cpShape*>& shapes, double mass, float& radius, double& moment) {
    // Reset first, so an empty list gives radius 0 and moment 0.
    radius = 0;
    moment = 0;
    for (cpShape* s : shapes) {
        // A negative count makes the vertex list empty and the shape adds nothing.
        int n = cpPolyShapeGetCount(s);
        std::vector<cpVect> verts(static_cast<size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            verts[static_cast<size_t>(i)] = cpPolyShapeGetVert(s, i);
            radius = std::max(radius, static_cast<float>(cpvlength(verts[static_cast<size_t>(i)])));
        }
        // The moment is taken about the body origin (cpvzero) with no radius, and summed over the
        // shapes.
        if (n > 0) moment += cpMomentForPoly(mass, n, verts.data(), cpvzero, 0);
    }
}

// Null-safe, so a missing shape is never counted as a polygon.
bool isPoly(cpShape* s) { return s && s->klass->type == CP_POLY_SHAPE; }

// Spring torque of template rotary springs: the springs pull the parts to the same orientation in
// the shorter direction, however many turns lie between them.
cpFloat templateSpringTorque(cpConstraint* spring, cpFloat) {
    cpBody* a = cpConstraintGetBodyA(spring);
    cpBody* b = cpConstraintGetBodyB(spring);
    // Chipmunk calls this in place of its own torque function. The rest angle is subtracted here;
    // the template springs made below use 0.
    cpFloat angle = -ChipmunkHelper::angleFrom(cpBodyGetRotation(a), cpBodyGetRotation(b));
    return cpDampedRotarySpringGetStiffness(spring) * (angle - cpDampedRotarySpringGetRestAngle(spring));
}

}  // namespace

// Counts rather than marks, so two joints between the same parts give 2.
void ZentLevelLoader::addConnectionTo(std::map<std::string, int>& dict, const std::string& partID) { dict[partID] += 1; }

// First pass: builds a body, shapes, pictures and a TemplateData for each built tag 75 child of
// the parent. Second pass: builds the joints listed under each built part. Then it collects the
// limb records. Aliases map part IDs to unique template IDs. Without a reader the result is empty.
RefPtr<ExplosionTemplateData> ZentLevelLoader::loadTemplatesOfParent(const std::string& parentID, cpVect q) {
    LevelDataReader* reader = particlesData();
    std::vector<RefPtr<TemplateData>> parts;
    std::map<std::string, std::string> aliases;
    std::vector<PlistValue> limbs;
    std::map<std::string, RefPtr<CCSprite>> spritesByID;
    if (!reader) {
        zlog::error("templates: no \"new_particles\" level; template \"{}\" has no parts", parentID);
        return ExplosionTemplateData::initWithAliases({}, {}, {});
    }
    GameRunner* world = GameRunner::instance();
    // Without a running loader the parts get no pictures.
    ZentLevelLoader* loader = world ? world->levelLoader() : nullptr;
    std::map<std::string, TemplateData*> templateByPart;
    std::map<std::string, cpBody*> bodyByPart;
    std::vector<ConstructData*> children;
    if (auto it = reader->constructsByParent().find(parentID); it != reader->constructsByParent().end())
        for (const RefPtr<ConstructData>& c : it->second) children.push_back(c.get());
    SpriteData* parentSprite = reader->spriteForID(parentID);
    const cpVect parentPos = parentSprite ? parentSprite->pos() : cpvzero;
    const std::string levelName = world ? world->currentLevelName() : std::string();

    for (ConstructData* part : children) {
        if (part->type() != kParticleShapeTag) continue;
        float mass = LevelValues::floatValue(part->custom("mass"));
        // Only in this level does a negative mass become 1, making the body dynamic. Elsewhere a
        // negative mass yields a static body.
        if (mass < 0 && levelName == "j_sinking_long2") mass = 1;
        // Scaled before the checks, so 0.5 becomes 3.
        mass *= 6;
        if (mass == 0 || !std::isfinite(mass)) {
            zlog::error("{}: template part \"{}\" of \"{}\" has mass 0; skipped", reader->sourceName(), part->ID(), parentID);
            continue;
        }
        cpBody* body = mass < 0 ? PhysicsBody::newStaticBody() : PhysicsBody::newBody(mass, 1);
        PhysicsBody::setPosition(body, part->pos());
        std::vector<cpShape*> shapes = part->createShapesWithBody(body);
        const float elasticity = LevelValues::floatValue(part->custom("elasticity"));
        std::vector<cpShape*> polys;
        for (cpShape* s : shapes) {
            cpShapeSetElasticity(s, elasticity);
            if (isPoly(s)) polys.push_back(s);
        }
        float radius;
        double moment;
        radiusAndMoment(polys, mass, radius, moment);
        // Floored at 0.1, so a part without polygons still gets a usable moment. Static bodies are
        // left as made.
        if (mass > 0) PhysicsBody::setMoment(body, std::max(moment, 0.1));
        auto t = TemplateData::init();
        std::vector<RefPtr<CCSprite>> pictures;
        if (auto it = reader->spritesByParent().find(part->ID()); it != reader->spritesByParent().end() && loader) {
            for (const RefPtr<SpriteData>& pic : it->second) {
                RefPtr<CCSprite> sprite = loader->createSpriteFromData(*pic);
                if (!sprite) continue;
                auto* follower = dynamic_cast<BodyFollowingSprite*>(sprite.get());
                if (follower) {
                    follower->setInitialRot(pic->rot());
                    follower->setOffset(cpvsub(pic->pos(), part->pos()));
                }
                if (exactTrue(*pic, "initiallyHidden")) sprite->setOpacity(0);
                if (exactTrue(*pic, "neverBlack"))
                    if (auto* patch = dynamic_cast<BodyFollowingPatchSprite*>(sprite.get())) patch->setNeverBlack(true);
                pictures.push_back(sprite);
                spritesByID[pic->ID()] = sprite;
            }
        }
        t->setOriginalPos(part->pos());
        t->setShapes(shapes);
        t->setBody(body);
        t->setSprites(pictures);
        t->setRadius(radius);
        // A part "arm" built when the counter is 7 gets "arm_SYS_7".
        t->setID(part->ID() + "_SYS_" + std::to_string(zentLevelLoaderTemplateCounter()++));
        t->setCustomData(part->customData());
        t->setOriginalID(part->ID());
        parts.push_back(t);
        bodyByPart[part->ID()] = body;
        templateByPart[part->ID()] = t.get();
        aliases[part->ID()] = t->ID();
        // Moves the part so the parent's point lands on q. Example: parent (100, 100), part (120,
        // 90), q (0, 0) gives (20, -10). All parts move alike, so the joint distances measured
        // later stay as laid out.
        PhysicsBody::setPosition(body, cpvadd(q, cpvsub(part->pos(), parentPos)));
    }

    for (ConstructData* part : children) {
        // Only parts the first pass built, so skipped parts contribute no joints.
        if (part->type() != kParticleShapeTag || !templateByPart.count(part->ID())) continue;
        auto joints = reader->constructsByParent().find(part->ID());
        if (joints == reader->constructsByParent().end()) continue;
        for (const RefPtr<ConstructData>& j : joints->second) {
            if (j->type() != kConstraintTag) continue;
            std::string endA = LevelValues::text(j->custom("endA")).value_or("");
            std::string endB = LevelValues::text(j->custom("endB")).value_or("");
            // Both ends must be parts built under this parent; a joint to any other body is
            // dropped.
            auto a = bodyByPart.find(endA), b = bodyByPart.find(endB);
            if (a == bodyByPart.end() || b == bodyByPart.end()) {
                zlog::error("{}: template joint \"{}\" of \"{}\" names a part that is not built (\"{}\", \"{}\"); skipped",
                            reader->sourceName(), j->ID(),
                            parentID, endA, endB);
                continue;
            }
            cpVect offA = LevelDataReader::vectForString(j->custom("offsetA"));
            cpVect offB = LevelDataReader::vectForString(j->custom("offsetB"));
            cpVect worldA = cpvadd(offA, cpBodyGetPosition(a->second)), worldB = cpvadd(offB, cpBodyGetPosition(b->second));
            // Distance from the current placement, so springs and slide joints rest at the
            // laid-out spacing. The slide joint uses it as both minimum and maximum.
            const double distance = cpvdist(worldA, worldB);
            const float stiffness = LevelValues::floatValue(j->custom("stiffness"));
            const float damping = LevelValues::floatValue(j->custom("damping"));
            const std::string type = LevelValues::text(j->custom("constraintType")).value_or("");
            cpConstraint* joint = nullptr;
            if (type == "DAMPED_SPRING") {
                joint = cpDampedSpringNew(a->second, b->second, offA, offB, distance, stiffness, damping);
            } else if (type == "SLIDE_JOINT") {
                joint = cpSlideJointNew(a->second, b->second, offA, offB, distance, distance);
            } else if (type == "PIN_JOINT") {
                joint = cpPinJointNew(a->second, b->second, offA, offB);
            } else if (type == "DAMPED_ROTARY_SPRING") {
                joint = cpDampedRotarySpringNew(a->second, b->second, 0, stiffness, damping);
                cpDampedRotarySpringSetSpringTorqueFunc(joint, templateSpringTorque);
            } else {
                zlog::error("{}: template joint \"{}\" of \"{}\" has the unknown constraint type \"{}\"; skipped",
                            reader->sourceName(), j->ID(), parentID,
                            type);
                continue;
            }
            // User data is the joint record.
            cpConstraintSetUserData(joint, j.get());
            // The joint is stored on the part whose record lists it, which need not be either end.
            templateByPart[part->ID()]->constraints().push_back(joint);
            const bool staticA = cpBodyGetType(a->second) == CP_BODY_TYPE_STATIC;
            const bool staticB = cpBodyGetType(b->second) == CP_BODY_TYPE_STATIC;
            // A joint touching a static part adds no connection. Dynamic pairs are counted both
            // ways by template ID.
            if (!staticA && !staticB) {
                TemplateData* ta = templateByPart[endA];
                TemplateData* tb = templateByPart[endB];
                addConnectionTo(ta->connections(), tb->ID());
                addConnectionTo(tb->connections(), ta->ID());
            }
        }
    }
    for (ConstructData* c : children)
        if (c->type() == kDeformedLimbTag) limbs.push_back(c->customData());
    RefPtr<ExplosionTemplateData> result = ExplosionTemplateData::initWithAliases(aliases, parts, limbs);
    result->setSpritesByNames(spritesByID);
    return result;
}

// Builds one body from "<name>_shape" and, when present, the sprite record "<name>". It returns
// null on a missing reader, a missing shape, or a mass that is not positive and finite. fromSheet
// picks the loader's sheet sprite over a sprite from a file.
static RefPtr<TemplateData> singleTemplate(LevelDataReader* reader, const std::string& name, float mass, bool fromSheet,
                                           std::optional<cpVect> pos) {
    if (!reader) {
        zlog::error("templates: template level missing; no template \"{}\"", name);
        return nullptr;
    }
    SpriteData* sprite = reader->spriteForID(name);
    ConstructData* shape = reader->constructForID(name + "_shape");
    if (!shape) {
        zlog::error("{}: template \"{}\" has no shape record \"{}_shape\"; none made", reader->sourceName(), name, name);
        return nullptr;
    }
    // `!(mass > 0)` also rejects NaN, which a plain `mass <= 0` would let through.
    if (!(mass > 0) || !std::isfinite(mass)) {
        zlog::error("{}: template \"{}\" asked with mass {}; none made", reader->sourceName(), name, mass);
        return nullptr;
    }
    cpBody* body = PhysicsBody::newBody(mass, 1);
    PhysicsBody::setPosition(body, shape->pos());
    std::vector<cpShape*> shapes = shape->createShapesWithBody(body);
    std::vector<cpShape*> polys;
    for (cpShape* s : shapes)
        if (isPoly(s)) polys.push_back(s);
    float radius;
    double moment;
    radiusAndMoment(polys, mass, radius, moment);
    // Dynamic only, so the 0.1 floor always applies.
    PhysicsBody::setMoment(body, std::max(moment, 0.1));
    std::vector<RefPtr<CCSprite>> sprites;
    if (sprite && sprite->spriteName()) {
        RefPtr<CCSprite> s;
        if (fromSheet) {
            GameRunner* world = GameRunner::instance();
            if (world && world->levelLoader()) s = world->levelLoader()->createSpriteFromData(*sprite);
            // Sheet sprites start unrotated. Sprites from a file keep their default.
            if (auto* f = dynamic_cast<BodyFollowingSprite*>(s.get())) f->setInitialRot(cpv(1, 0));
        } else {
            s = BodyFollowingSprite::spriteWithFile(*sprite->spriteName());
        }
        if (s) sprites.push_back(s);
    }
    // Places the body relative to its parent sprite, as the ragdoll parts are. With no parent, pos
    // is added to the shape position.
    if (pos) {
        cpVect parentPos = cpvzero;
        if (sprite && sprite->parentName())
            if (SpriteData* parent = reader->spriteForID(*sprite->parentName())) parentPos = parent->pos();
        PhysicsBody::setPosition(body, cpvadd(*pos, cpvsub(shape->pos(), parentPos)));
    }
    auto t = TemplateData::init();
    t->setOriginalPos(shape->pos());
    t->setShapes(shapes);
    t->setBody(body);
    t->setSprites(sprites);
    t->setRadius(radius);
    // A shape "ball_shape" with counter 3 gets "ball_shape_3".
    t->setID(shape->ID() + "_" + std::to_string(zentLevelLoaderTemplateCounter()++));
    return t;
}

RefPtr<TemplateData> ZentLevelLoader::loadConstructTemplateForName(const std::string& name, float mass) {
    // With no position the body stays at the shape's recorded position.
    return singleTemplate(particlesTemplatesData(), name, mass, false, std::nullopt);
}

RefPtr<TemplateData> ZentLevelLoader::loadConstructTemplateForName2(const std::string& name, float mass, cpVect pos) {
    // Uses the "new_particles" reader and its loaded sheets, and places the body relative to pos.
    return singleTemplate(particlesData(), name, mass, true, pos);
}
