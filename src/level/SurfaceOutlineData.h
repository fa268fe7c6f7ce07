#pragma once
// A surface-outline record of a level file: the loop of points around a surface, the type of its
// edges and the construct shapes that use it. Edges are made from it by the surface code.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/Ref.h"

class Edge;
class LevelDataReader;
class PhysConstruct;

class SurfaceOutlineData : public Ref {
public:
    // One edge of the older format.
    struct OldEdge {
        cpVect v1 = cpvzero, v2 = cpvzero;
        std::optional<std::string> id;
        int type = 0;
    };

    static RefPtr<SurfaceOutlineData> initWithData(const PlistValue& data, LevelDataReader* reader);
    // A current-format record of the given points and type, without id or shapes.
    static RefPtr<SurfaceOutlineData> initWithPoint(const std::vector<cpVect>& points, int type, LevelDataReader* reader);

    const std::string& ID() const { return ID_; }
    // The loop's points in level coordinates (current format).
    const std::vector<cpVect>& points() const { return points_; }
    // The edges of the older format, in loop order.
    const std::vector<OldEdge>& oldEdges() const { return oldEdges_; }
    const std::vector<std::string>& shapeNames() const { return shapeNames_; }
    uint64_t outlineType() const { return outlineType_; }
    bool deprecatedFormat() const { return deprecatedFormat_; }
    // The record had an "edges" entry.
    bool hasEdges() const { return hasEdges_; }

    // A fresh loop of edges in the construct's frame (the points minus its position now), linked and
    // with loop offsets; empty when the record has no edges or every edge is degenerate (logged).
    // The older format is handed to createEdgesForConstructOLD.
    std::vector<RefPtr<Edge>> createEdgesForConstruct(PhysConstruct* construct) const;
    std::vector<RefPtr<Edge>> createEdgesForConstructOLD(PhysConstruct* construct) const;
    // One edge of the outline's type named "generated_edge_id_<n>" (n counts every call of the run),
    // or null when it is shorter than 0.0001 or not finite.
    RefPtr<Edge> createEdgeFrom(cpVect start, cpVect end, PhysConstruct* construct) const;
    // Loop offsets along the list, and the loop length on every edge.
    static void markEdgeOffsetsFrom(const std::vector<RefPtr<Edge>>& edges);

private:
    std::string ID_;
    std::vector<cpVect> points_;
    std::vector<OldEdge> oldEdges_;
    std::vector<std::string> shapeNames_;
    uint64_t outlineType_ = 0;
    bool deprecatedFormat_ = false;
    bool hasEdges_ = false;
};
