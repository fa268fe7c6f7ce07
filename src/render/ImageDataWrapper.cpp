/*
 * Builds a wrapper of the given size and moves the pixel buffer in without copying it.
 */
#include "render/ImageDataWrapper.h"

RefPtr<ImageDataWrapper> ImageDataWrapper::initWithWidth(int width, int height, std::vector<uint8_t> data) {
    auto w = makeRef<ImageDataWrapper>();
    w->width_ = width;
    w->height_ = height;
    w->data_ = std::move(data);
    return w;
}
