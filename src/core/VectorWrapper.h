#pragma once
// One 2D point as a counted object, so that points can live in object collections (paths,
// outlines, touch recordings, geometry results). Wrappers come from a preallocated pool of 10000
// that grows by 1000: when the last reference to a wrapper goes, its slot returns to the pool
// and the next wrap() hands it out again; nothing is allocated per point.
#include <chipmunk/chipmunk.h>

#include "core/ObjectMemoryPool.h"
#include "platform/KeyedArchive.h"
#include "platform/Ref.h"

class VectorWrapper final : public Ref, public Archivable, public PooledObject<VectorWrapper> {
public:
    static constexpr int kInitialPoolSize = 10000;
    static constexpr int kPoolIncrement = 1000;

    // Creates the shared pool (once; later calls do nothing).
    static void preInitMemory();
    static ObjectMemoryPool& pool();

    // A wrapper of the point, taken from the pool.
    static RefPtr<VectorWrapper> wrap(cpVect v);
    // The point as archived: two 32-bit floats, widened back to doubles.
    static RefPtr<VectorWrapper> initWithVect(cpVect v) { return wrap(v); }
    static RefPtr<VectorWrapper> fromArchived(float x, float y);
    float archivedX() const;
    float archivedY() const;
    // Archived as two 32-bit floats under "x" and "y": a point read back keeps float precision.
    std::string archiveClassName() const override { return "VectorWrapper"; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static RefPtr<VectorWrapper> initWithCoder(const KeyedDecoder& coder);

    cpVect v() const { return v_; }
    // Changes the point in place, for every holder of the wrapper.
    void unsafeSetV(cpVect v) { v_ = v; }
    cpVect findPos() const { return v_; }
    // 0 for equal x, -1 when this x is smaller, +1 otherwise.
    int sortByX(const VectorWrapper& other) const;

    explicit VectorWrapper(cpVect v) : v_(v) {}

private:
    cpVect v_;
};
