#pragma once
// A surface-outline record of a level file: the loop of points around a surface, the type of its
// edges and the construct shapes that use it. Edges are made from it by the surface code.
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LevelDataReader;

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

private:
    std::string ID_;
    std::vector<cpVect> points_;
    std::vector<OldEdge> oldEdges_;
    std::vector<std::string> shapeNames_;
    uint64_t outlineType_ = 0;
    bool deprecatedFormat_ = false;
    bool hasEdges_ = false;
};
