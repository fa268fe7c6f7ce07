#pragma once
// Draws tentacle meshes with the stock position-colour program: each frame the mesh's vertices,
// colours and triangles are streamed into buffer objects and drawn blended, so the transparent fringe
// softens the ribbon's edge.
#include <chipmunk/chipmunk.h>

class VBORenderDataVertIndicesColors;
class Zent2;

class TentacleMeshDrawer {
public:
    // Draws one mesh with the program in use (position and colour attributes).
    static void drawMesh(VBORenderDataVertIndicesColors* mesh);
    // Draws the mesh of every visible leg of the creature (as last refreshed), then a plain disc for
    // its body, with the modelview of the node being drawn.
    static void drawLegsOf(Zent2* zent);
};
