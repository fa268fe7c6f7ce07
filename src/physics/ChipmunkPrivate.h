#pragma once
// The physics library's structure layouts, for the few places of the adapter that read or write fields
// without the side effects of the public setters (waking bodies, assertions inside a step). The
// library's private header has no C++ linkage block of its own.
#include <chipmunk/chipmunk.h>
extern "C" {
#include <chipmunk/chipmunk_structs.h>
}
