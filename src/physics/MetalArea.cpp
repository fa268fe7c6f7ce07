/*
 * Builds a metal surface that is not pulled by gravity and answers edge searches by asking its
 * outlines one by one in a cached search order. That order is built lazily on the first search
 * from the construct's outline map, skipping null entries, unless setSortedOutlines supplied it
 * first. The three searches walk the list and return the first hit, every hit joined together, or
 * one result per outline.
 */
#include "physics/MetalArea.h"

MetalArea::MetalArea(cpBody* body, const std::vector<cpShape*>& shapes, CCNode* sprite)
    : SimpleConstruct(kCollisionType, body, shapes, sprite) {
    setAffectedByGravity(false);
    setCollisionGroup(kCollisionGroup);
    setCollisionLayers(kCollisionLayers);
}

const std::vector<RefPtr<SurfaceOutline>>& MetalArea::sortedOutlines() {
    if (!outlinesSorted_) {
        // The flag is set before the walk, so the list is filled once and never rebuilt, even if
        // it stays empty.
        outlinesSorted_ = true;
        // The outlines are keyed by their ID, so the map's order is the search order.
        for (auto& [name, outline] : outlines())
            if (outline) sortedOutlines_.push_back(outline);
    }
    return sortedOutlines_;
}

void MetalArea::setSortedOutlines(std::vector<RefPtr<SurfaceOutline>> outlines) {
    sortedOutlines_ = std::move(outlines);
    // Marking the list as sorted stops sortedOutlines from later appending the map's outlines on
    // top of the given list.
    outlinesSorted_ = true;
}

Edge* MetalArea::findEdgesWithCircleAt(cpVect point, float radius) {
    for (auto& outline : sortedOutlines())
        if (Edge* e = outline->findEdgesWithCircleAt(point, radius)) return e;
    return nullptr;
}

std::vector<Edge*> MetalArea::findEdgesWithCircleAt2(cpVect point, float radius) {
    std::vector<Edge*> found;
    for (auto& outline : sortedOutlines()) {
        std::vector<Edge*> edges = outline->findEdgesWithCircleAt2(point, radius);
        found.insert(found.end(), edges.begin(), edges.end());
    }
    return found;
}

std::vector<RefPtr<EdgeClosenessResult>> MetalArea::findEdgesWithDirectionFrom(cpVect from, cpVect towards, float radius) {
    std::vector<RefPtr<EdgeClosenessResult>> found;
    for (auto& outline : sortedOutlines())
        if (auto r = outline->findClosestEdgesWithDirectionFrom(from, towards, radius)) found.push_back(r);
    return found;
}
