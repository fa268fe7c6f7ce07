#pragma once
// A fixed grid of counted objects in row order (index x + y * width). Coordinates outside the
// grid read as null and are not written.
#include <cstdint>
#include <vector>

#include "platform/Log.h"
#include "platform/Ref.h"

template <class T>
class Array2d {
public:
    Array2d(int32_t width, int32_t height)
        : width_(width > 0 ? width : 0),
          height_(height > 0 ? height : 0),
          columns_(width_),
          array_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {}

    T* objectAtX(int32_t x, int32_t y) const {
        int64_t i = slot(x, y);
        return i < 0 ? nullptr : array_[static_cast<size_t>(i)].get();
    }
    void setObject(T* object, int32_t x, int32_t y) {
        int64_t i = slot(x, y);
        if (i < 0) {
            zlog::error("grid: ({}, {}) lies outside a {}x{} grid; not stored", x, y, columns_, rows());
            return;
        }
        array_[static_cast<size_t>(i)] = RefPtr<T>(object);
    }
    int64_t indexWithX(int32_t x, int32_t y) const { return int64_t(x) + int64_t(y) * width_; }
    int64_t count() const { return int64_t(width_) * height_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Changing the size does not resize the grid: slots keep their places.
    void setWidth(int32_t w) { width_ = w; }
    void setHeight(int32_t h) { height_ = h; }

private:
    int64_t rows() const { return columns_ ? int64_t(array_.size()) / columns_ : 0; }
    // Slot of a cell of the grid as it was made, or -1.
    int64_t slot(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= columns_ || int64_t(y) >= rows()) return -1;
        return int64_t(x) + int64_t(y) * columns_;
    }

    int32_t width_, height_;
    int32_t columns_;
    std::vector<RefPtr<T>> array_;
};
