#pragma once
// The level's end-of-run overlays: the level-finished overlay (ui/FinishHimOverlay.h), whose class
// operations fade in and slide away the nodes of both, and the level-failed overlay
// (ui/LevelFailedOverlay.h).
#include "ui/FinishHimOverlay.h"
#include "ui/LevelFailedOverlay.h"
