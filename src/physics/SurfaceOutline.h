#pragma once
// Surface geometry as constructs and world queries use it: an outline is a closed loop of edges around
// one surface of a construct, following the construct's position and rotation. The level geometry
// code defines them.
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
