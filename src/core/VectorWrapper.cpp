#include "core/VectorWrapper.h"

#include <cmath>

#include "platform/Log.h"

ObjectMemoryPool& VectorWrapper::pool() {
    // Never destroyed: wrappers released during shutdown still find their pool.
    static ObjectMemoryPool* shared =
        new ObjectMemoryPool(sizeof(VectorWrapper), alignof(VectorWrapper), kInitialPoolSize, kPoolIncrement);
    return *shared;
}

void VectorWrapper::preInitMemory() { (void)pool(); }

RefPtr<VectorWrapper> VectorWrapper::wrap(cpVect v) { return RefPtr<VectorWrapper>(new VectorWrapper(v)); }

int VectorWrapper::sortByX(const VectorWrapper& other) const {
    if (v_.x == other.v_.x) return 0;
    return v_.x < other.v_.x ? -1 : 1;
}

// Out of line on purpose: GCC 12 at -O2 folded the float rounding away when these were inlined
// next to the construction of the wrapper.
float VectorWrapper::archivedX() const { return static_cast<float>(v_.x); }
float VectorWrapper::archivedY() const { return static_cast<float>(v_.y); }

RefPtr<VectorWrapper> VectorWrapper::fromArchived(float x, float y) {
    return wrap(cpv(static_cast<double>(x), static_cast<double>(y)));
}

void VectorWrapper::encodeWithCoder(KeyedEncoder& coder) const {
    coder.encodeFloat("x", archivedX());
    coder.encodeFloat("y", archivedY());
}

RefPtr<VectorWrapper> VectorWrapper::initWithCoder(const KeyedDecoder& coder) {
    float x = coder.decodeFloatForKey("x"), y = coder.decodeFloatForKey("y");
    if (!std::isfinite(x) || !std::isfinite(y)) {
        zlog::warn("archived point ({}, {}) is not finite; read as (0, 0)", x, y);
        x = y = 0;
    }
    return fromArchived(x, y);
}
