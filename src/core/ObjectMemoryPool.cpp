#include "core/ObjectMemoryPool.h"

#include <algorithm>

#include "platform/Log.h"

ObjectMemoryPool::ObjectMemoryPool(size_t objectSize, size_t alignment, int initialCount, int incrementSize)
    : objectSize_(std::max<size_t>(objectSize, 1)),
      alignment_(std::max<size_t>(alignment, alignof(void*))),
      increment_(incrementSize) {
    // Every slot keeps the alignment inside a block.
    objectSize_ = (objectSize_ + alignment_ - 1) / alignment_ * alignment_;
    if (initialCount > 0) grow(initialCount);
}

ObjectMemoryPool::~ObjectMemoryPool() {
    // Slots that joined from outside were made with the global aligned new; they stay with
    // whoever made them: only the pool's own blocks are freed.
    for (void* block : blocks_) ::operator delete(block, std::align_val_t(alignment_));
}

void ObjectMemoryPool::grow(int count) {
    void* block = ::operator new(objectSize_ * static_cast<size_t>(count), std::align_val_t(alignment_));
    blocks_.push_back(block);
    freeObjects_.reserve(freeObjects_.size() + static_cast<size_t>(count));
    // Pushed in reverse so that the slots are handed out in address order.
    char* base = static_cast<char*>(block);
    for (int i = count - 1; i >= 0; --i) freeObjects_.push_back(base + static_cast<size_t>(i) * objectSize_);
    madeCount_ += static_cast<size_t>(count);
}

void* ObjectMemoryPool::objectFromPool() {
    if (freeObjects_.empty()) {
        if (increment_ <= 0) return nullptr;
        grow(increment_);
    }
    void* slot = freeObjects_.back();
    freeObjects_.pop_back();
    return slot;
}

void ObjectMemoryPool::markFree(void* slot) {
    if (slot) freeObjects_.push_back(slot);
}
