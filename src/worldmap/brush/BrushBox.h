#pragma once
// An axis-aligned box in map units (min x, min y, max x, max y), used for what a stamp, a stroke
// or a layer has painted and for a tile's area. The empty box is (-1, -1, -1, -1).
#include <algorithm>

struct BrushBox {
    double minX = -1, minY = -1, maxX = -1, maxY = -1;

    static BrushBox none() { return {}; }
    static BrushBox of(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y1}; }
    // Widens the box to hold another.
    void unite(const BrushBox& o) {
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
    }
    // Widens the box to hold a point.
    void add(double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Touching edges count as intersecting.
    bool intersects(const BrushBox& o) const {
        return !(o.maxX < minX || o.minX > maxX || o.maxY < minY || o.minY > maxY);
    }
    bool operator==(const BrushBox& o) const = default;
};
