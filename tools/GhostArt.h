#pragma once
// The pictures of the ghost runs that no sprite sheet holds.
#include <cairo.h>

#include <filesystem>

namespace content {

// "mini_zent_rope.png": the texture of a ghost's rope.
bool writeGhostArt(const std::filesystem::path& dir);

// Walking picture `frame` of `frames` ("jalkavipellys%04d.png" of the sheet game_objects): the
// whole small creature, a ball on six short legs that step in turn, upright with its feet on the
// picture's bottom edge.
void drawGhostWalkFrame(cairo_t* cr, double w, double h, int frame, int frames);

}  // namespace content
