#pragma once
// Wrapped points for the curve and render-data tests.
#include <chipmunk/chipmunk.h>

#include <initializer_list>
#include <vector>

#include "core/VectorWrapper.h"

namespace rendertest {

inline std::vector<RefPtr<VectorWrapper>> points(std::initializer_list<cpVect> ps) {
    VectorWrapper::preInitMemory();
    std::vector<RefPtr<VectorWrapper>> out;
    for (cpVect p : ps) out.push_back(VectorWrapper::wrap(p));
    return out;
}

}  // namespace rendertest
