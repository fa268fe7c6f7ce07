#pragma once
// The triangle mesh every tentacle is drawn with: a thin black ribbon with a soft transparent fringe
// along the tentacle's curve points, a cap at the root and a short cap past the tip, wider near the tip
// of a long tentacle. Colours and triangles are fixed when the mesh is made; each drawn frame only
// rewrites the vertex positions in place. The tentacle's class operations make and fill meshes through
// these functions; the creature's layer draws them with its colour uniform.
//
// For n curve points the ribbon has 4n vertices and 18n - 6 indices: vertex 0 a cap point behind the
// first curve point, vertex 1 the first curve point (or the creature's centre), then four side points
// per curve point but the last (outer left, inner left, inner right, outer right), vertex 4n - 2 the
// last curve point and vertex 4n - 1 a cap point one unit beyond it.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class TentacleRepresentation;
class VBORenderDataVertIndicesColors;

class TentacleMesh {
public:
    // The ribbon for n curve points (n below 2 is raised to 2).
    static RefPtr<VBORenderDataVertIndicesColors> createTentacleRenderDataNormal(int n);
    // Writes the vertices of a ribbon made for nPoints curve points from the points; with drawFromZent
    // the root cap starts at the creature's position. The tentacle index, state and edge flag choose
    // the widths of a long tentacle; the knee index and representation are only recorded for replays.
    static void updateRenderDataNormal(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int nPoints,
                                       int kneeNdx, bool drawFromZent, int tentacleNdx, cpVect zentPos,
                                       int tentacleState, bool connectedToEdge, TentacleRepresentation* representation);

    // The outline variant: 2n opaque vertices around the curve, drawn as a line loop.
    static RefPtr<VBORenderDataVertIndicesColors> createTentacleRenderDataOutline(int n);
    static void updateRenderDataOutline(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int nPoints,
                                        int kneeNdx, bool drawFromZent, int tentacleNdx, cpVect zentPos,
                                        int tentacleState, bool connectedToEdge, TentacleRepresentation* representation);

    // Long tentacles are the ones whose index is a multiple of 3; their curves have 15 points, the
    // others 11.
    static bool isLong(int ndx) { return ndx % 3 == 0; }
    static int nCurvePoints(int ndx) { return isLong(ndx) ? 15 : 11; }
    // Width factor of inner curve point i of a long tentacle.
    static float widthFactor(int i, int tentacleNdx, int tentacleState, bool connectedToEdge);
};
