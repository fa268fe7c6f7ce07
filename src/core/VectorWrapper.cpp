#include "core/VectorWrapper.h"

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
