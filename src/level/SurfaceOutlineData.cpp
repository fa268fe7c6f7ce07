/*
 * Reads one surface-outline record from a level property list and later turns it into a closed,
 * linked loop of Edge objects in a construct's frame. The record comes in one of two formats: the
 * current one is a list of points sharing one edge type, and the older one is a list of edge
 * dictionaries, each with its own ends, id and type. initWithData picks the format, and
 * createEdgesForConstruct sends each format to its own builder. Both builders drop non-finite or
 * near-zero edges, link the rest, close the loop and then set loop offsets through
 * markEdgeOffsetsFrom.
 */
#include "level/SurfaceOutlineData.h"

#include <fmt/format.h>

#include <cmath>

#include "level/Edge.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<SurfaceOutlineData> SurfaceOutlineData::initWithData(const PlistValue& data, LevelDataReader*) {
    auto s = makeRef<SurfaceOutlineData>();
    s->ID_ = LevelValues::text(data.find("id")).value_or("");
    for (const PlistValue& name : data.get("shapes").items())
        if (name.isString()) s->shapeNames_.push_back(name.stringValue());
    const PlistValue* edgeType = data.find("edgeType");
    // The format is decided by whether "edgeType" is absent, not by the shape of "edges"; in the
    // older format outlineType_ stays 0 and each old edge keeps its own type.
    s->deprecatedFormat_ = edgeType == nullptr;
    if (edgeType) s->outlineType_ = static_cast<uint64_t>(LevelDataReader::readTypeTag(edgeType));
    const PlistValue* edges = data.find("edges");
    s->hasEdges_ = edges != nullptr;
    // With no "edges" entry the record keeps hasEdges_ false, and both builders then return an
    // empty list.
    if (!edges) return s;
    if (!edges->isArray()) {
        zlog::warn("{}: \"edges\" is {}, not a list; the outline has no edges", LevelDataReader::warningContext(),
                   edges->typeNameWithArticle());
        s->hasEdges_ = false;
        return s;
    }
    // An outline with an unreadable point is left out whole: it has no edges.
    if (!s->deprecatedFormat_) {
        // readablePointList gives nothing when any point is unreadable, so points_ stays empty
        // rather than holding part of the loop.
        if (auto points = LevelDataReader::readablePointList(*edges, "\"edges\"")) {
            s->points_ = std::move(*points);
        } else {
            s->hasEdges_ = false;
        }
        return s;
    }
    for (const PlistValue& e : edges->items()) {
        if (!e.isDict()) {
            zlog::warn("{}: an edge is {}, not a dictionary; skipped", LevelDataReader::warningContext(), e.typeNameWithArticle());
            continue;
        }
        OldEdge edge;
        std::optional<cpVect> v1 = LevelDataReader::readableVectForString(e.find("v1"));
        std::optional<cpVect> v2 = LevelDataReader::readableVectForString(e.find("v2"));
        // One unreadable end discards the edges already read, so the record yields no edges at
        // all, the same rule the current format follows.
        if (!v1 || !v2) {
            zlog::warn("{}: an edge has an unreadable end; the outline is left out", LevelDataReader::warningContext());
            s->oldEdges_.clear();
            s->hasEdges_ = false;
            return s;
        }
        edge.v1 = *v1;
        edge.v2 = *v2;
        edge.id = LevelValues::text(e.find("id"));
        edge.type = LevelDataReader::readTypeTag(e.find("type"));
        s->oldEdges_.push_back(std::move(edge));
    }
    return s;
}

// deprecatedFormat_ stays false, so the points path is used; with an empty list
// createEdgesForConstruct still returns no edges.
RefPtr<SurfaceOutlineData> SurfaceOutlineData::initWithPoint(const std::vector<cpVect>& points, int type, LevelDataReader*) {
    auto s = makeRef<SurfaceOutlineData>();
    s->points_ = points;
    s->outlineType_ = static_cast<uint64_t>(type);
    s->hasEdges_ = true;
    return s;
}

// ---------------------------------------------------------------- edges

namespace {
// Counts every edge request of the run, also those that make no edge.
int64_t gGeneratedEdgeCounter = 0;

bool finitePoint(cpVect p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The direction turned a quarter turn counter-clockwise, unit length.
cpVect leftNormal(cpVect a, cpVect b) {
    cpVect d = cpvsub(b, a);
    // This divides by the length; every caller first rejects edges of length 0.0001 or less, so
    // the length is never zero. For a=(0,0), b=(3,0): d=(3,0), turned (0,3), scaled to (0,1).
    return cpvmult(cpv(-d.y, d.x), 1.0 / cpvlength(d));
}

// Without a construct the points stay in level coordinates.
cpVect constructPosition(PhysConstruct* construct) { return construct ? construct->pos() : cpvzero; }

// Appends the edge and links it after the previous one.
void appendLinked(std::vector<RefPtr<Edge>>& edges, RefPtr<Edge> edge) {
    // The first edge gets no predecessor here; closeLoop supplies it.
    if (!edges.empty()) {
        edges.back()->setNextEdge(edge.get());
        edge->setPreviousEdge(edges.back().get());
    }
    edges.push_back(std::move(edge));
}

void closeLoop(std::vector<RefPtr<Edge>>& edges) {
    if (edges.empty()) return;
    // A single edge becomes its own next and previous edge.
    edges.back()->setNextEdge(edges.front().get());
    edges.front()->setPreviousEdge(edges.back().get());
}
}  // namespace

RefPtr<Edge> SurfaceOutlineData::createEdgeFrom(cpVect start, cpVect end, PhysConstruct* construct) const {
    // The counter advances before the checks, so a dropped edge still uses up a number: if request
    // 5 is dropped, the kept names run 4, then 6.
    std::string name = fmt::format("generated_edge_id_{}", gGeneratedEdgeCounter++);
    if (!finitePoint(start) || !finitePoint(end)) {
        zlog::warn("surface outline \"{}\": an edge point is not a finite number; the edge is dropped", ID_);
        return nullptr;
    }
    if (cpvdist(start, end) <= static_cast<double>(0.0001f)) return nullptr;
    RefPtr<Edge> edge = Edge::edgeFrom(start, end, leftNormal(start, end), outlineType_);
    edge->setUniqueName(std::move(name));
    edge->setConstruct(construct);
    return edge;
}

std::vector<RefPtr<Edge>> SurfaceOutlineData::createEdgesForConstruct(PhysConstruct* construct) const {
    if (deprecatedFormat_) return createEdgesForConstructOLD(construct);
    std::vector<RefPtr<Edge>> edges;
    if (!hasEdges_ || points_.empty()) return edges;
    const cpVect origin = constructPosition(construct);
    const size_t n = points_.size();
    // Each pair of neighbouring points gives one edge, and the closing edge follows at 239. For
    // points p0, p1, p2 this makes p0→p1, p1→p2, p2→p0. A single point gives only p0→p0, which is
    // rejected, so the list is empty.
    for (size_t i = 0; i + 1 < n; ++i)
        if (RefPtr<Edge> e = createEdgeFrom(cpvsub(points_[i], origin), cpvsub(points_[i + 1], origin), construct))
            appendLinked(edges, std::move(e));
    if (RefPtr<Edge> e = createEdgeFrom(cpvsub(points_[n - 1], origin), cpvsub(points_[0], origin), construct))
        appendLinked(edges, std::move(e));
    if (edges.empty()) {
        zlog::warn("surface outline \"{}\": all {} points coincide; the outline has no edges and is skipped", ID_, n);
        return edges;
    }
    closeLoop(edges);
    markEdgeOffsetsFrom(edges);
    return edges;
}

std::vector<RefPtr<Edge>> SurfaceOutlineData::createEdgesForConstructOLD(PhysConstruct* construct) const {
    std::vector<RefPtr<Edge>> edges;
    const cpVect origin = constructPosition(construct);
    for (const OldEdge& old : oldEdges_) {
        cpVect a = cpvsub(old.v1, origin), b = cpvsub(old.v2, origin);
        if (!finitePoint(a) || !finitePoint(b)) {
            zlog::warn("surface outline \"{}\": an edge point is not a finite number; the edge is dropped", ID_);
            continue;
        }
        // Here short edges are dropped without a log, while non-finite ones are logged.
        if (cpvdist(a, b) <= 0.0001) continue;
        RefPtr<Edge> edge = Edge::edgeFrom(a, b, leftNormal(a, b), static_cast<uint64_t>(old.type));
        // A missing id gives an empty name; this path never touches the generated-name counter.
        edge->setUniqueName(old.id.value_or(""));
        edge->setConstruct(construct);
        appendLinked(edges, std::move(edge));
    }
    if (edges.empty()) {
        // An empty older-format record returns quietly; the warning is only for edges that were
        // all dropped.
        if (!oldEdges_.empty())
            zlog::warn("surface outline \"{}\": every edge is degenerate; the outline has no edges and is skipped", ID_);
        return edges;
    }
    closeLoop(edges);
    markEdgeOffsetsFrom(edges);
    return edges;
}

void SurfaceOutlineData::markEdgeOffsetsFrom(const std::vector<RefPtr<Edge>>& edges) {
    if (edges.empty()) return;
    // The first edge starts the loop at 0 whatever its previous edge holds.
    edges.front()->setStartOffset(0);
    // The first edge ends at its own length: a local direction of (3,4) gives an end offset of 5.
    edges.front()->setEndOffset(static_cast<float>(cpvlength(edges.front()->localDir())));
    for (size_t i = 1; i < edges.size(); ++i) edges[i]->calcOffsetFromPreviousEdge();
    // The length is taken once, after every offset is set, and copied to each edge so that all of
    // them hold the same value.
    const float loop = edges.front()->calcLoopLength();
    for (const RefPtr<Edge>& e : edges) e->setLoopLength(loop);
}
