/*
 * Reads a construct record from a level-file dictionary and turns it into physics input and chain
 * parts. readData fills its fields in a fixed order: first the position, then custom data, then
 * the outlines and triangles, whose points are made relative to that position. Because the convex
 * pieces are relative to pos, a body placed at pos gets shapes with zero offset.
 * postInitWithdataReader runs with the reader and resolves surface outline names into weak
 * references. The chain subclass reads the same keys, then its own chain settings, and feeds the
 * "chain_path" entries to a Chain2.
 */
#include "level/ConstructData.h"

#include <cmath>
#include <unordered_map>

#include "level/LevelDataReader.h"
#include "physics/PhysicsBody.h"
#include "level/LevelValues.h"
#include "level/MovementData.h"
#include "level/PathData.h"
#include "level/SurfaceOutlineData.h"
#include "level/ZLPolygon.h"
#include "physics/Chain2.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"

namespace {
// The layer mask set on every shape made by createShapesFrom.
constexpr uint32_t kLevelShapeLayers = 32;
}

RefPtr<ConstructData> ConstructData::initWithData(const PlistValue& data, LevelDataReader* reader) {
    auto c = makeRef<ConstructData>();
    c->readData(data, reader);
    return c;
}

void ConstructData::readData(const PlistValue& data, LevelDataReader* reader) {
    // Missing z_order or bezier_data keys leave the current values unchanged.
    if (const PlistValue* z = data.find("z_order")) zOrder_ = LevelValues::intValue(z);
    if (const PlistValue* b = data.find("bezier_data")) bezierData_ = *b;
    setDataReader(reader);
    ID_ = LevelValues::text(data.find("id")).value_or("");
    pos_ = LevelDataReader::vectForString(data.find("pos"));
    includedIfString_ = LevelValues::text(data.find("includedIf"));
    const PlistValue* center = data.find("rotationCenter");
    // A non-empty rotationCenter replaces "pos" as the record's position, so everything made
    // relative to pos below uses it. Example: pos (10,10) and rotationCenter (20,0) leave pos_ at
    // (20,0), and an outline point at (25,5) is stored as (5,5).
    if (LevelValues::nonEmptyText(center)) pos_ = LevelDataReader::vectForString(center);
    anchorOffset_ = LevelDataReader::vectForString(data.find("anchor_offset"));
    zentlatorDynamic_ = LevelValues::text(data.find("zl_dynamic"));
    const PlistValue* customDict = data.find("custom_data");
    customData_ = customDict && customDict->isDict() ? *customDict : PlistValue();

    // custom() reads customData_, so these lookups must stay after it is set above.
    if (const PlistValue* v = custom("additionalSaturation")) addSat_ = LevelValues::intValue(v);
    if (const PlistValue* v = custom("additionalBrightness")) addBright_ = LevelValues::intValue(v);

    type_ = LevelDataReader::readTypeTag(data.find("type"));
    // Entries of the ID list that are not strings are dropped without a warning.
    for (const PlistValue& id : data.get("surface_outline_ids").items())
        if (id.isString()) surfaceDataIDs_.push_back(id.stringValue());
    surfaceSpeed_ = LevelValues::floatValue(custom("surfaceSpeed"));

    std::optional<std::string> pathID = LevelValues::text(data.find("path_id"));
    // Without custom data there is no movement data, and isStationary is then false.
    movementData_ = hasCustomData() ? MovementData::dataForCustomData(customData_, pathID, reader) : nullptr;
    // The path is looked up only when the movement data names one and a reader exists.
    if (movementData_ && movementData_->pathName() && reader) setPath(reader->pathForID(*movementData_->pathName()));

    stationary_ = LevelValues::looseFlag(data.find("stationary"));
    readParentName();
    const PlistValue* collisions = data.find("collisions_enabled");
    // A missing key means collisions are on; a present one is read loosely.
    collisionsEnabled_ = collisions ? LevelValues::looseFlag(collisions) : true;

    const PlistValue& shapes = data.get("shapes");
    // With collisions off the main outlines are not read at all, while the two additional lists
    // below are read regardless.
    if (collisionsEnabled_) {
        RefPtr<ZLPolygon> polygon = readPolygonFrom(shapes);
        shapePointLists_ = readShapesData(shapes, polygon.get());
    }
    if (const PlistValue* extra = data.find("additionalShapes")) {
        RefPtr<ZLPolygon> polygon = readPolygonFrom(*extra);
        additionalShapePointLists_ = readShapesData(*extra, polygon.get());
    }
    if (const PlistValue* extra = data.find("additionalShapes2")) {
        RefPtr<ZLPolygon> polygon = readPolygonFrom(*extra);
        additionalShapePointLists2_ = readShapesData(*extra, polygon.get());
    }
    // Triangle points are made relative to pos_, which is final by now.
    readTriangles(data.get("triangles"));
    createDrawingData(data);

    scaleVect_ = cpv(LevelValues::floatValue(data.find("scale_x")), LevelValues::floatValue(data.find("scale_y")));
    if (const PlistValue* hinged = custom("isHinged")) isHinged_ = LevelValues::looseFlag(hinged);
    // The hinge settings are read only for hinged records; otherwise they keep their zero
    // defaults.
    if (isHinged_) {
        isChainMotor_ = LevelValues::looseFlag(custom("isChainMotor"));
        hingedDensity_ = LevelValues::floatValue(custom("hingedDensity"));
        hingedRadius_ = LevelValues::floatValue(custom("hingedRadius"));
        hingedMoment_ = LevelValues::floatValue(custom("hingedMoment"));
        isRailMotor_ = LevelValues::looseFlag(custom("isRailMotor"));
    }
}

RefPtr<ZLPolygon> ConstructData::readPolygonFrom(const PlistValue& outlines) const {
    // Zero or several outlines give null, which makes readShapesData cut each outline on its own.
    if (!outlines.isArray() || outlines.size() != 1) return nullptr;
    const PlistValue& outline = outlines.at(0);
    if (!outline.isArray()) {
        zlog::warn("{}: an outline is {}, not a list of points", LevelDataReader::warningContext(), outline.typeNameWithArticle());
        return nullptr;
    }
    auto points = LevelDataReader::readablePointList(outline, "\"outlines\"");
    if (!points) return nullptr;
    auto polygon = makeRef<ZLPolygon>();
    // Points are stored relative to pos, matching a body placed at pos.
    for (cpVect p : *points) polygon->addPoint(cpvsub(p, pos_));
    polygon->makeFinal();
    return polygon;
}

std::vector<ConstructData::PointList> ConstructData::readShapesData(const PlistValue& outlines, ZLPolygon* polygon) const {
    std::vector<PointList> lists;
    if (polygon) {
        for (const RefPtr<ZLPolygon>& piece : polygon->convexPolygons()) {
            // Pieces of zero area are dropped before they can become physics shapes.
            if (piece->area() == 0) continue;
            lists.push_back(piece->ringPositions());
        }
        return lists;
    }
    // Several outlines: each is cut on its own, like a single one (relative to pos, repaired,
    // clockwise convex pieces), so the physics library never sees a concave or doubly offset shape.
    for (const PlistValue& outline : outlines.items()) {
        // A bad outline is skipped with a warning; the other outlines still yield pieces.
        if (!outline.isArray()) {
            zlog::warn("{}: an outline is {}, not a list of points", LevelDataReader::warningContext(), outline.typeNameWithArticle());
            continue;
        }
        auto points = LevelDataReader::readablePointList(outline, "\"outlines\"");
        if (!points) continue;
        auto single = makeRef<ZLPolygon>();
        for (cpVect p : *points) single->addPoint(cpvsub(p, pos_));
        single->makeFinal();
        for (const RefPtr<ZLPolygon>& piece : single->convexPolygons()) {
            if (piece->area() == 0) continue;
            lists.push_back(piece->ringPositions());
        }
    }
    return lists;
}

void ConstructData::readTriangles(const PlistValue& triangles) {
    // Keys each vertex by its text, so corners written the same way share one point and one index,
    // while texts that differ only in formatting become separate points.
    std::unordered_map<std::string, uint16_t> indexOfText;
    for (const PlistValue& triangle : triangles.items()) {
        if (triangle.size() != 3) {
            zlog::warn("{}: a triangle has {} corners; skipped", LevelDataReader::warningContext(), triangle.size());
            continue;
        }
        // Stops before a triangle could push the point count past 65535, so every index fits in
        // uint16_t. Example: at 65533 points, 65533 + 3 = 65536 exceeds the limit and reading
        // stops, even when the triangle's corners already exist.
        if (trianglePoints_.size() + 3 > 65535) {
            zlog::warn("{}: too many triangle points; the rest are skipped", LevelDataReader::warningContext());
            break;
        }
        for (const PlistValue& vertex : triangle.items()) {
            std::string text = LevelValues::text(&vertex).value_or("");
            auto [it, added] = indexOfText.emplace(text, static_cast<uint16_t>(trianglePoints_.size()));
            // Only a new text adds a point; the pushed index is the existing one or the one just
            // added.
            if (added) trianglePoints_.push_back(cpvsub(LevelDataReader::vectForString(&vertex), pos_));
            triangleIndices_.push_back(it->second);
        }
    }
}

void ConstructData::postInitWithdataReader(LevelDataReader* reader) {
    // Runs before the reader check, so it is called even with a null reader.
    followPathLeader(reader);
    if (!reader) return;
    for (const std::string& name : surfaceDataIDs_) {
        if (SurfaceOutlineData* outline = reader->findSurfaceOutlineForName(name)) {
            // Stored as weak references; an outline freed later drops out of surfaceOutlineDatas.
            surfaceOutlineDatas_.emplace_back(outline);
        } else {
            zlog::warn("{}: surface outline \"{}\" does not exist; skipped", LevelDataReader::warningContext(), name);
        }
    }
}

const std::vector<SurfaceOutlineData*> ConstructData::surfaceOutlineDatas() const {
    std::vector<SurfaceOutlineData*> out;
    // Expired outlines are skipped, so the result can be shorter than surfaceDataIDs.
    for (const auto& w : surfaceOutlineDatas_)
        if (SurfaceOutlineData* s = w.get()) out.push_back(s);
    return out;
}

bool ConstructData::isStationary() const {
    // Needs movement data that is itself stationary and a type that notStationaryTag does not
    // exclude.
    return movementData_ && movementData_->isStationary() && !LevelDataReader::notStationaryTag(type_);
}

bool ConstructData::isStatic() const {
    // A record that is not dynamic, or that has no collision pieces, is static; otherwise only a
    // stationary record without a parent is.
    if (notZentlatorDynamic()) return true;
    if (shapePointLists_.empty()) return true;
    return stationary_ && !parentName_;
}

cpBody* ConstructData::createBody() const {
    // A body of infinite mass is a rogue body that only the game moves.
    cpBody* body = isStatic() ? PhysicsBody::newStaticBody() : PhysicsBody::newBody(INFINITY, INFINITY);
    // Shape points are relative to pos, so placing the body at pos puts its shapes where the level
    // file drew them.
    PhysicsBody::setPosition(body, pos_);
    return body;
}

std::vector<cpShape*> ConstructData::createShapesFrom(const std::vector<PointList>& lists, cpBody* body) const {
    std::vector<cpShape*> shapes;
    // Disabled collisions give no shapes, even for lists passed in by the caller.
    if (!collisionsEnabled_) return shapes;
    for (const PointList& points : lists) {
        // The offset is zero because the points are already relative to the body's position.
        cpShape* shape = PhysicsShape::newPolygon(body, points.data(), static_cast<int>(points.size()), cpvzero);
        // A list the shape factory refuses is skipped, so the result can hold fewer shapes than
        // there are lists.
        if (!shape) continue;
        cpShapeSetElasticity(shape, 1.0);
        cpShapeSetFriction(shape, 1.0);
        cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(type_));
        PhysicsShape::setGroup(shape, 0);
        PhysicsShape::setLayers(shape, kLevelShapeLayers);
        shapes.push_back(shape);
    }
    return shapes;
}

// ---------------------------------------------------------------- chains

RefPtr<ChainConstructData2> ChainConstructData2::initWithData(const PlistValue& data, LevelDataReader* reader) {
    auto c = makeRef<ChainConstructData2>();
    c->readData(data, reader);
    return c;
}

void ChainConstructData2::readData(const PlistValue& data, LevelDataReader* reader) {
    // Base keys first, so custom() below reads this record's custom data.
    ConstructData::readData(data, reader);
    chainSpeed_ = LevelValues::floatValue(custom("chain_speed"));
    linkLength_ = LevelValues::floatValue(custom("chain_link_length"));
    // The link height is always set equal to the link length.
    linkHeight_ = linkLength_;
    const PlistValue* path = custom("chain_path");
    // Only an array is kept; any other value leaves pathPartsData empty and the chain without
    // parts, with a warning.
    if (path && path->isArray()) {
        pathPartsData_ = *path;
    } else if (path) {
        zlog::warn("{}: \"chain_path\" of chain \"{}\" is {}, not a list of parts; the chain has no parts",
                   LevelDataReader::warningContext(), ID_, path->typeNameWithArticle());
    }
    moment_ = LevelValues::floatValue(custom("chain_moment"));
    // The negated test also catches NaN. Example: 0 or -5 becomes 1e7.
    if (!(moment_ > 0)) moment_ = kDefaultMoment;
    // Replaces the hinge flag read by the base from "isHinged"; the base's hinge fields were
    // already read or skipped according to that earlier value.
    isHinged_ = LevelValues::looseFlag(custom("chain_is_hinged"));
}

void ChainConstructData2::addPathPartsToChain(Chain2* chain) const {
    if (!chain) return;
    addPathParts(chain);
    // Closing comes after every part is added, so the chain closes over the whole path.
    chain->closeChain();
}

void ChainConstructData2::addPathParts(Chain2* chain) const {
    if (!chain) return;
    // A missing text key reads as an empty string.
    auto text = [](const PlistValue& entry, const char* key) { return LevelValues::text(entry.find(key)).value_or(""); };
    auto number = [](const PlistValue& entry, const char* key) { return LevelValues::floatValue(entry.find(key)); };
    auto flag = [](const PlistValue& entry, const char* key) { return LevelValues::looseFlag(entry.find(key)); };
    for (const PlistValue& entry : pathPartsData_.items()) {
        // A non-dictionary entry is skipped with a warning, and the parts after it are still
        // added.
        if (!entry.isDict()) {
            zlog::warn("{}: a part of chain \"{}\" is {}, not a dictionary; skipped", LevelDataReader::warningContext(),
                       ID_, entry.typeNameWithArticle());
            continue;
        }
        const std::string type = text(entry, "type");
        // Parts are added in array order, and type names must match exactly.
        if (type == "straight_part") {
            chain->addStraightPart(LevelDataReader::vectForString(entry.find("start_pos")),
                                   LevelDataReader::vectForString(entry.find("end_pos")));
        } else if (type == "curve_part") {
            chain->addCurvePartAround(LevelDataReader::vectForString(entry.find("curve_center")),
                                      number(entry, "start_angle"), number(entry, "end_angle"), flag(entry, "clockwise"),
                                      flag(entry, "insideChain"), number(entry, "radius"), text(entry, "gear_id"),
                                      text(entry, "middle_gear_id"), LevelValues::intValue(entry.find("nLinks")));
        }
        // "outer_curve_part" entries (and any other type) add nothing: no chain runs an outer curve.
    }
}
