/*
 * Template bodies for the atlas's quad-array operations, parameterised on the quad type so an
 * atlas with wider quads can run them on its own array while sharing totalQuads_, capacity_,
 * dirty_ and logName_. They move quads with memmove and memcpy on raw bytes, so Quad must be
 * trivially copyable.
 */
#pragma once
// The atlas's operations on a quad array, written once for any quad type: the framework atlas
// runs them on its own quads, an atlas with wider quads on the array it keeps. Include where
// they are called.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/CCTextureAtlas.h"
#include "platform/Log.h"

template <class Quad>
void CCTextureAtlas::moveQuadInArray(Quad* quads, unsigned oldIndex, unsigned newIndex) {
    // Both indexes must lie within the used quads, and equal indexes do nothing. Moving 1 to 3
    // shifts quads 2..3 down to 1..2, then the saved quad lands at 3.
    if (oldIndex >= totalQuads_ || newIndex >= totalQuads_ || oldIndex == newIndex) return;
    const Quad q = quads[oldIndex];
    if (oldIndex > newIndex)
        std::memmove(&quads[newIndex + 1], &quads[newIndex], sizeof(Quad) * (oldIndex - newIndex));
    else
        std::memmove(&quads[oldIndex], &quads[oldIndex + 1], sizeof(Quad) * (newIndex - oldIndex));
    quads[newIndex] = q;
    dirty_ = true;
}

template <class Quad>
void CCTextureAtlas::removeQuadFromArray(Quad* quads, unsigned index) {
    if (index >= totalQuads_) {
        zlog::error("{}: removeQuadAtIndex {} of {} quads", logName_, index, totalQuads_);
        return;
    }
    // Removing index 2 of 5 moves the 2 quads after it down one slot.
    const unsigned remaining = totalQuads_ - 1 - index;
    if (remaining > 0) std::memmove(&quads[index], &quads[index + 1], sizeof(Quad) * remaining);
    --totalQuads_;
    dirty_ = true;
}

template <class Quad>
void CCTextureAtlas::removeQuadsFromArray(Quad* quads, unsigned index, unsigned amount) {
    // Once index is below totalQuads_, totalQuads_ - index cannot wrap, so the amount check is
    // exact.
    if (index >= totalQuads_ || amount > totalQuads_ - index) {
        zlog::error("{}: removeQuadsAtIndex {} +{} of {} quads", logName_, index, amount, totalQuads_);
        return;
    }
    const unsigned remaining = totalQuads_ - (index + amount);
    if (remaining > 0) std::memmove(&quads[index], &quads[index + amount], sizeof(Quad) * remaining);
    totalQuads_ -= amount;
    dirty_ = true;
}

template <class Quad>
void CCTextureAtlas::moveQuadsInArray(Quad* quads, unsigned oldIndex, unsigned amount, unsigned newIndex) {
    if (amount == 0 || oldIndex == newIndex) return;
    if (newIndex + amount > totalQuads_ || oldIndex + amount > totalQuads_) {
        zlog::error("{}: moveQuadsFromIndex outside the {} quads", logName_, totalQuads_);
        return;
    }
    // The moved block is copied out first because the shifting memmove overwrites it. Moving 2
    // quads from 4 to 1 shifts quads 1..3 to 3..5, then the saved pair lands at 1..2.
    std::vector<Quad> tmp(quads + oldIndex, quads + oldIndex + amount);
    if (newIndex < oldIndex)
        std::memmove(&quads[newIndex + amount], &quads[newIndex], sizeof(Quad) * (oldIndex - newIndex));
    else
        std::memmove(&quads[oldIndex], &quads[oldIndex + amount], sizeof(Quad) * (newIndex - oldIndex));
    std::memcpy(&quads[newIndex], tmp.data(), sizeof(Quad) * amount);
    dirty_ = true;
}

template <class Quad>
void CCTextureAtlas::moveQuadTailInArray(Quad* quads, unsigned index, unsigned newIndex) {
    // Unlike the others, this leaves the count and the dirty flag alone; the tail may land past
    // totalQuads_ as long as it fits in capacity.
    if (index > totalQuads_ || newIndex + (totalQuads_ - index) > capacity_) {
        zlog::error("{}: moveQuadsFromIndex {} -> {} outside capacity {}", logName_, index, newIndex, capacity_);
        return;
    }
    std::memmove(&quads[newIndex], &quads[index], sizeof(Quad) * (totalQuads_ - index));
}

template <class Quad>
void CCTextureAtlas::clearQuadsInArray(Quad* quads, unsigned index, unsigned amount) {
    // Clears slots up to capacity, not just the used ones, and leaves the count and dirty flag
    // unchanged.
    if (index >= capacity_) return;
    amount = std::min(amount, capacity_ - index);
    std::memset(static_cast<void*>(&quads[index]), 0, sizeof(Quad) * amount);
}
