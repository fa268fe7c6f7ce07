// Feeds arbitrary point lists to the polygon repair and the convex decomposition: they must end,
// never crash, and only hand out convex clockwise pieces.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "level/ZLPolygon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small integer coordinates make duplicates, straight corners and crossings common.
    size_t n = size / 2;
    if (n > 48) n = 48;
    std::vector<float> xy;
    for (size_t i = 0; i < n; ++i) {
        xy.push_back(static_cast<float>(static_cast<int8_t>(data[2 * i])) / 4.0f);
        xy.push_back(static_cast<float>(static_cast<int8_t>(data[2 * i + 1])) / 4.0f);
    }
    RefPtr<ZLPolygon> p = ZLPolygon::polygonFromVerts(xy.data(), static_cast<int>(n), nullptr);
    p->validatePolygon();
    p->unintersect();
    p->offset(1.5f);
    for (auto& piece : p->convexPolygons()) {
        if (piece->pointCount() < 3 || !piece->isClockwise() || !piece->isConvex()) std::abort();
    }
    ZLPolygon::trianglesAsVectorWrappers({p});
    return 0;
}
