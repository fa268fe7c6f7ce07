// Reads arbitrary bytes as a level file and asks the reader everything the loader asks: tag
// queries under changing events, lookups, indexes, records' derived values, bodies and shapes.
// Nothing may crash, hang, or hand out records out of ID order.
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/EventMemory.h"
#include "level/LevelDataReader.h"
#include "physics/PhysicsBody.h"
#include "level/MovementData.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

// Traps on a false condition, so any broken rule ends the run as a crash whether or not asserts
// are enabled.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

template <class T>
void checkSorted(const std::vector<T*>& records) {
    // Only a record whose ID is below its predecessor's fails, so equal IDs pass; only operator<
    // is needed on the ID type.
    for (size_t i = 1; i < records.size(); ++i) check(!(records[i]->ID() < records[i - 1]->ID()));
}

// Reads each derived value of an entity record: position and rotation must be finite, and so must
// both speeds when the record has movement data.
void touchEntity(const GameEntityData& r) {
    check(std::isfinite(r.pos().x) && std::isfinite(r.pos().y));
    check(std::isfinite(r.rot().x) && std::isfinite(r.rot().y));
    (void)r.isStatic();
    (void)r.isStationary();
    (void)r.gearID();
    if (MovementData* m = r.movementData()) {
        (void)m->calcInitialOffset(r, cpvzero);
        check(std::isfinite(m->pathSpeed()) && std::isfinite(m->rotationSpeed()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root) return 0;
    auto reader = makeRef<LevelDataReader>();
    reader->initWithDict(*root, "fuzz.cpd");
    // Holds for any input that parses, even one with no records.
    check(reader->batchNodeForName("slime") && reader->batchNodeForName("explotest"));

    auto& events = EventMemory::instance()->allEventsOfCurrentLevelSoFar();
    // The event memory is a shared instance that outlives each input, so it is emptied before the
    // queries and again after them, keeping one input's events from reaching the next.
    events.clear();
    // Round 0 queries with no events fired. Round 1 repeats after every includedIf name of sprites
    // and constructs is inserted, so conditional records can appear.
    for (int round = 0; round < 2; ++round) {
        // Tags run from 0 through kMaxTypeTag, both included.
        for (int tag = 0; tag <= LevelDataReader::kMaxTypeTag; ++tag) {
            auto sprites = reader->spritesForTag(tag);
            auto constructs = reader->constructsForTag(tag);
            auto drawings = reader->drawingsForTag(tag);
            checkSorted(sprites);
            checkSorted(constructs);
            checkSorted(drawings);
        }
        // Fire every name a condition mentions, so conditional records show up too.
        for (const auto& [key, s] : reader->sprites())
            if (s->includedIfString()) events.insert(*s->includedIfString());
        for (const auto& [key, c] : reader->constructs())
            if (c->includedIfString()) events.insert(*c->includedIfString());
    }
    events.clear();

    // Each sprite must come back as the same object by ID and by name. Its body is made and freed
    // at once.
    for (const auto& [key, s] : reader->sprites()) {
        check(reader->spriteForID(key) == s.get());
        check(reader->findDataForName(key) == s.get());
        touchEntity(*s);
        cpBody* body = s->createBody();
        PhysicsBody::freeBody(body);
    }
    for (const auto& [key, c] : reader->constructs()) {
        check(reader->constructForID(key) == c.get());
        touchEntity(*c);
        (void)c->surfaceOutlineDatas();
        // Every triangle index must point inside trianglePoints.
        for (uint16_t i : c->triangleIndices()) check(i < c->trianglePoints().size());
        cpBody* body = c->createBody();
        // Shapes are freed before the body they were made with.
        for (cpShape* shape : c->createShapesWithBody(body)) PhysicsShape::freeShape(shape);
        PhysicsBody::freeBody(body);
    }
    for (const auto& [key, d] : reader->drawings())
        for (const auto& r : d->renderDatas()) check(r.verts.size() == 2 * r.nVerts() && r.texCoords.size() == 2 * r.nVerts());
    for (BatchNodeData* b : reader->allBatchNodes()) {
        (void)b->isBlack();
        (void)BatchNodeData::gradientTopColor(b->customData());
        (void)BatchNodeData::gradientbottomColor(b->customData());
    }
    // Every sprite grouped under a parent must name that parent.
    for (const auto& [parent, list] : reader->spritesByParent())
        for (const auto& s : list) check(s->parentName() == parent);
    return 0;
}
