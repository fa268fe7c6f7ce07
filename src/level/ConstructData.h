#pragma once
// A construct record of a level file: a physical level object (a surface, a metal area, a fill, a
// hazard, a machine part) with its outlines, movement and the surface outlines it uses.
//
// This record reads the keys every stage needs, cuts its outlines into convex physics pieces and
// prepares what fills and fill lines draw: the fill triangles in the record's colour and a soft
// anti-aliased fringe (around a filled outline, or along both sides of a fill line).
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "level/GameEntityData.h"
#include "render/VBORenderData.h"

class Chain2;
class SurfaceOutlineData;
class ZLEdge;
class ZLPolygon;

class ConstructData : public GameEntityData {
public:
    using PointList = std::vector<cpVect>;

    static RefPtr<ConstructData> initWithData(const PlistValue& data, LevelDataReader* reader);
    // Reads the construct keys into this record (the chain record extends it).
    virtual void readData(const PlistValue& data, LevelDataReader* reader);
    void postInitWithdataReader(LevelDataReader* reader) override;

    bool isStationary() const override;
    bool isStatic() const override;
    cpVect rot() const override { return cpv(1, 0); }
    cpVect rotPos() const override { return pos_; }
    std::optional<std::string> gearID() const override { return customText("gearID"); }
    bool isChainFollowerMotor() const { return isHinged_ && customText("hingeChain").has_value(); }

    // A static body when isStatic, else one of infinite mass and moment; placed at pos.
    cpBody* createBody() const;
    // A body whose mass and moment are both hingedMoment (a bad value is logged and replaced by 1).
    cpBody* createHingedBody() const;
    // For debugging: per shape point list a circle around the list's mean point reaching the list
    // point farthest from the body origin, set up like the polygon shapes; none when collisions
    // are disabled.
    std::vector<cpShape*> createDBGCircleShapes(cpBody* body) const;
    // Polygon shapes (elasticity 1, friction 1, collision type = type, no group, layer mask 32) of
    // the shape point lists; none when collisions are disabled. Owned by the caller, not in a space.
    std::vector<cpShape*> createShapesWithBody(cpBody* body) const { return createShapesFrom(shapePointLists_, body); }
    std::vector<cpShape*> createShapesFrom(const std::vector<PointList>& lists, cpBody* body) const;

    // Outline pieces: with exactly one outline, its convex pieces relative to pos (clockwise);
    // with several, each outline as written.
    const std::vector<PointList>& shapePointLists() const { return shapePointLists_; }
    const std::vector<PointList>& additionalShapePointLists() const { return additionalShapePointLists_; }
    const std::vector<PointList>& additionalShapePointLists2() const { return additionalShapePointLists2_; }
    // Triangles of "triangles": distinct vertex texts as points relative to pos, and 3 indices per
    // triangle into them.
    const std::vector<cpVect>& trianglePoints() const { return trianglePoints_; }
    const std::vector<uint16_t>& triangleIndices() const { return triangleIndices_; }
    const PlistValue& bezierData() const { return bezierData_; }
    const std::vector<std::string>& surfaceDataIDs() const { return surfaceDataIDs_; }
    const std::vector<SurfaceOutlineData*> surfaceOutlineDatas() const;
    bool stationary() const { return stationary_; }
    bool collisionsEnabled() const { return collisionsEnabled_; }
    void setCollisionsEnabled(bool v) { collisionsEnabled_ = v; }
    float surfaceSpeed() const { return surfaceSpeed_; }
    bool isHinged() const { return isHinged_; }
    bool isChainMotor() const { return isChainMotor_; }
    bool isRailMotor() const { return isRailMotor_; }
    float hingedRadius() const { return hingedRadius_; }
    float hingedDensity() const { return hingedDensity_; }
    float hingedMoment() const { return hingedMoment_; }
    void setHingedMoment(float m) { hingedMoment_ = m; }
    std::string description() const { return ID_; }

    // ---- drawing ----
    // The fill colour by type: black for metal areas and for fills at z >= 0, the depth colour for
    // fills and fill lines behind the play plane, translucent colours for water, spikes and the rest.
    ccColor4F color() const;
    // Black for z >= 0, else the depth colour of z with the record's saturation and brightness offsets.
    ccColor4F colorForForcedZ(int z) const;
    // The fill triangles (or a fill line's band) in the record's colour; null when there is nothing
    // to draw.
    VBORenderDataVertIndicesUColor* triangles() const { return triangles_.get(); }
    // The soft fringe with a colour per vertex; null when the record has none.
    VBORenderDataVertIndicesColors* polygonSoftness() const { return polygonSoftness_.get(); }

    // Soft fringe 1.5 points wide on the outer (left) side of a clockwise ring of edges, opaque on
    // the ring and transparent outside; the points are moved by -offset. Becomes polygonSoftness.
    void createSoftPolygonOutlines(const std::vector<ZLEdge*>& edges, cpVect offset, int z, bool closed);
    // The band of a fill line (custom "linePoints", half width "lineWidth") and its soft edges.
    RefPtr<VBORenderDataVertIndicesUColor> createLineTriangles();
    void createLineSoftness() {}
    // One side of a fill line's soft edges, appended at the shared counters (see the .cpp).
    struct LineEdge {
        cpVect start, end, dir;  // dir: unit direction
    };
    void calcLinesSoftEdges(const std::vector<LineEdge>& edges, int& vertIndex, int& ndxNdx, std::vector<ccVertex2F>& verts,
                            std::vector<ccColor4F>& colors, std::vector<uint16_t>& indices, float width, bool flip,
                            const ccColor4F& color) const;

    // The one outline of a list of outlines as a finished (repaired, clockwise) polygon relative
    // to pos; none unless the list holds exactly one outline.
    RefPtr<ZLPolygon> readPolygonFrom(const PlistValue& outlines) const;

protected:
    std::vector<PointList> readShapesData(const PlistValue& outlines, ZLPolygon* polygon) const;
    void readTriangles(const PlistValue& triangles);
    // Fill triangles (or the fill line), the soft outline of filled outlines and the gradients.
    void createDrawingData(const PlistValue& data);
    // Render data of the fill triangles in the record's colour.
    RefPtr<VBORenderDataVertIndicesUColor> createTriangles();
    void applyGradient(VBORenderDataVertIndicesUColor* renderData) const;

    PlistValue bezierData_;
    std::vector<std::string> surfaceDataIDs_;
    std::vector<WeakRef<SurfaceOutlineData>> surfaceOutlineDatas_;
    bool stationary_ = false;
    bool collisionsEnabled_ = true;
    std::vector<PointList> shapePointLists_;
    std::vector<PointList> additionalShapePointLists_;
    std::vector<PointList> additionalShapePointLists2_;
    std::vector<cpVect> trianglePoints_;
    std::vector<uint16_t> triangleIndices_;
    RefPtr<VBORenderDataVertIndicesUColor> triangles_;
    RefPtr<VBORenderDataVertIndicesColors> polygonSoftness_;
    float surfaceSpeed_ = 0;
    bool isHinged_ = false, isChainMotor_ = false, isRailMotor_ = false;
    float hingedRadius_ = 0, hingedDensity_ = 0, hingedMoment_ = 0;
};

// A construct record of the "chains" section: a construct with chain settings from its custom
// data, and the parts of the chain's ring ("chain_path") that it hands to a new chain.
class ChainConstructData2 : public ConstructData {
public:
    static constexpr float kDefaultMoment = 1e7f;

    static RefPtr<ChainConstructData2> initWithData(const PlistValue& data, LevelDataReader* reader);
    void readData(const PlistValue& data, LevelDataReader* reader) override;
    // Adds the straight and curve parts of "chain_path" in order. Entries of other types, and entries
    // that are not dictionaries, are skipped.
    void addPathParts(Chain2* chain) const;
    // The parts, then closes the chain with at most Chain2::kMaxLinks links.
    void addPathPartsToChain(Chain2* chain) const;

    float chainSpeed() const { return chainSpeed_; }
    float linkLength() const { return linkLength_; }
    float linkHeight() const { return linkHeight_; }
    // 1e7 when the record gives none, or 0 or less.
    float moment() const { return moment_; }
    // The "chain_path" array (empty when missing or not an array).
    const PlistValue& pathPartsData() const { return pathPartsData_; }
    bool chainIsHinged() const { return isHinged_; }

private:
    float chainSpeed_ = 0, linkLength_ = 0, linkHeight_ = 0, moment_ = kDefaultMoment;
    PlistValue pathPartsData_;
};
