#pragma once
// Decoded pixels of one image in one texel format: width, height and the buffer (rows first row
// first, tightly packed). The wrapper owns the buffer.
#include <cstdint>
#include <vector>

#include "platform/Ref.h"

class ImageDataWrapper : public Ref {
public:
    ImageDataWrapper() = default;
    // Takes the buffer over.
    static RefPtr<ImageDataWrapper> initWithWidth(int width, int height, std::vector<uint8_t> data);

    int width() const { return width_; }
    void setWidth(int w) { width_ = w; }
    int height() const { return height_; }
    void setHeight(int h) { height_ = h; }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t>& data() { return data_; }
    void setData(std::vector<uint8_t> d) { data_ = std::move(d); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
};
