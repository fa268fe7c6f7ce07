#pragma once
// Draws tentacle meshes with the stock position-colour program: each frame the mesh's vertices,
// colours and triangles are streamed into buffer objects and drawn blended, so the transparent fringe
// softens the ribbon's edge.
#include <chipmunk/chipmunk.h>

class VBORenderDataVertIndicesColors;

class TentacleMeshDrawer {
public:
    // Draws one mesh with the program in use (position and colour attributes).
    static void drawMesh(VBORenderDataVertIndicesColors* mesh);
};
