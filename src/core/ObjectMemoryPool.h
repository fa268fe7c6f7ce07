#pragma once
// A free list of reusable object slots of one size. Objects made in great numbers every frame
// (points, trajectory points) take their memory from a pool and give it back instead of freeing
// it; the pool never shrinks and keeps every slot it ever saw for the rest of the run.
//
// A class joins a pool by deriving from PooledObject<T>: `new T` then takes a slot (the pool grows
// by its increment when empty) and `delete` (the last release of a Ref) gives the slot back.
#include <cstddef>
#include <new>
#include <vector>

class ObjectMemoryPool {
public:
    // Makes `initialCount` slots of `objectSize` bytes; an empty pool grows by `incrementSize`.
    ObjectMemoryPool(size_t objectSize, size_t alignment, int initialCount, int incrementSize);
    ~ObjectMemoryPool();
    ObjectMemoryPool(const ObjectMemoryPool&) = delete;
    ObjectMemoryPool& operator=(const ObjectMemoryPool&) = delete;

    // The last free slot; when none is free, first makes `incrementSize` new ones. Null when the
    // pool is empty and cannot grow.
    void* objectFromPool();
    // Appends a slot to the free list. The slot must be `objectSize` bytes with the pool's
    // alignment; it need not have come from this pool (it then joins it for good).
    void markFree(void* slot);

    size_t objectSize() const { return objectSize_; }
    size_t freeCount() const { return freeObjects_.size(); }
    // Slots the pool made itself.
    size_t madeCount() const { return madeCount_; }
    int incrementSize() const { return increment_; }

private:
    void grow(int count);

    size_t objectSize_;
    size_t alignment_;
    int increment_;
    size_t madeCount_ = 0;
    std::vector<void*> freeObjects_;
    std::vector<void*> blocks_;
};

// Gives T class-level allocation from a pool of its own. T must be final (every object of the
// pool has the size of T); T::pool() names the pool.
template <class T>
class PooledObject {
public:
    static void* operator new(size_t size) {
        if (size == sizeof(T)) {
            if (void* slot = T::pool().objectFromPool()) return slot;
        }
        return ::operator new(size, std::align_val_t(alignof(T)));
    }
    static void operator delete(void* p, size_t size) {
        if (!p) return;
        if (size == sizeof(T)) {
            T::pool().markFree(p);
            return;
        }
        ::operator delete(p, std::align_val_t(alignof(T)));
    }
};
