#include "level/SurfaceOutlineData.h"

#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<SurfaceOutlineData> SurfaceOutlineData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto s = makeRef<SurfaceOutlineData>();
    s->ID_ = LevelValues::text(data.find("id")).value_or("");
    for (const PlistValue& name : data.get("shapes").items())
        if (name.isString()) s->shapeNames_.push_back(name.stringValue());
    const PlistValue* edgeType = data.find("edgeType");
    s->deprecatedFormat_ = edgeType == nullptr;
    if (edgeType) s->outlineType_ = static_cast<uint64_t>(LevelDataReader::readTypeTag(edgeType));
    const PlistValue* edges = data.find("edges");
    s->hasEdges_ = edges != nullptr;
    if (!edges) return s;
    if (!edges->isArray()) {
        zlog::warn("{}: \"edges\" is a {}, not a list; the outline has no edges", LevelDataReader::warningContext(),
                   edges->typeName());
        s->hasEdges_ = false;
        return s;
    }
    for (const PlistValue& e : edges->items()) {
        if (!s->deprecatedFormat_) {
            s->points_.push_back(LevelDataReader::vectForString(&e));
            continue;
        }
        if (!e.isDict()) {
            zlog::warn("{}: an edge is a {}, not a dictionary; skipped", LevelDataReader::warningContext(), e.typeName());
            continue;
        }
        OldEdge edge;
        edge.v1 = LevelDataReader::vectForString(e.find("v1"));
        edge.v2 = LevelDataReader::vectForString(e.find("v2"));
        edge.id = LevelValues::text(e.find("id"));
        edge.type = LevelDataReader::readTypeTag(e.find("type"));
        s->oldEdges_.push_back(std::move(edge));
    }
    return s;
}

RefPtr<SurfaceOutlineData> SurfaceOutlineData::initWithPoint(const std::vector<cpVect>& points, int type, LevelDataReader*) {
    auto s = makeRef<SurfaceOutlineData>();
    s->points_ = points;
    s->outlineType_ = static_cast<uint64_t>(type);
    s->hasEdges_ = true;
    return s;
}
