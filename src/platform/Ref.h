#pragma once
// Intrusive reference counting for game and framework objects.
//   RefPtr<T>  a kept reference (retains on copy, releases on destruction)
//   T*         a reference that is not kept
//   WeakRef<T> a not-kept reference that reads null once the target is gone
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

class Ref;

namespace detail {
// Shared between an object and its weak references; outlives the object while weak refs exist.
struct WeakControl {
    Ref* target;
    uint32_t weakCount;
};
}  // namespace detail

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) : refCount_(0), weak_(nullptr) {}
    Ref& operator=(const Ref&) { return *this; }
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release() {
        assert(refCount_ > 0);
        if (--refCount_ == 0) delete this;
    }
    uint32_t retainCount() const { return refCount_; }

    detail::WeakControl* weakControl();

private:
    uint32_t refCount_ = 0;
    detail::WeakControl* weak_ = nullptr;
};

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
    template <class U>
    RefPtr(RefPtr<U>&& o) noexcept : p_(o.detach()) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator T*() const { return p_; }
    // Gives up the reference without releasing it.
    T* detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset() { *this = RefPtr(); }

private:
    T* p_ = nullptr;
};

// Makes a new object held by a RefPtr.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* p) { assign(p); }
    WeakRef(const WeakRef& o) : c_(o.c_) {
        if (c_) ++c_->weakCount;
    }
    WeakRef& operator=(const WeakRef& o) {
        if (this != &o) {
            drop();
            c_ = o.c_;
            if (c_) ++c_->weakCount;
        }
        return *this;
    }
    WeakRef& operator=(T* p) {
        drop();
        assign(p);
        return *this;
    }
    ~WeakRef() { drop(); }
    T* get() const { return c_ && c_->target ? static_cast<T*>(c_->target) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void assign(T* p) {
        c_ = p ? p->weakControl() : nullptr;
        if (c_) ++c_->weakCount;
    }
    // GCC 12 warns here when two handles to one control block are destroyed one after the other
    // in inlined code: it cannot see that the first leaves the count above zero.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void drop() {
        if (c_ && --c_->weakCount == 0 && !c_->target) delete c_;
        c_ = nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    detail::WeakControl* c_ = nullptr;
};
