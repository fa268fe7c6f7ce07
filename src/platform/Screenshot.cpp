/*
 * Encodes and decodes 8-bit RGBA images as PNG through libpng's simplified png_image interface.
 * writePng checks the buffer, encodes into a sibling ".tmp" file and renames it over the target.
 * readPng decodes any PNG libpng accepts and converts it to RGBA.
 */
#include "platform/Screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/Log.h"

namespace Screenshot {

bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The size test multiplies in size_t, so 65535x65535 needs exactly 17,179,344,900 bytes with
    // no int overflow; any other buffer length is refused before libpng sees it.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        zlog::error("Screenshot: bad image {}x{} with {} bytes", width, height, rgba.size());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;

    std::filesystem::path tmp = path;
    tmp += ".tmp";
    // Row stride 0 tells libpng the rows are packed with the top row first; on failure
    // image.message holds libpng's reason.
    if (!png_image_write_to_file(&image, tmp.c_str(), 0, rgba.data(), 0, nullptr)) {
        zlog::error("Screenshot: cannot write {}: {}", tmp.string(), image.message);
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::error_code ec;
    // On failure the temporary is removed, so no .tmp file is left behind.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        zlog::error("Screenshot: cannot move {} into place: {}", path.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool readPng(const std::filesystem::path& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        zlog::warn("Screenshot: cannot read {}: {}", path.string(), image.message);
        return false;
    }
    // The format is set after the header is read, so libpng converts any colour type and depth to
    // 8-bit RGBA; PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        zlog::warn("Screenshot: cannot decode {}: {}", path.string(), image.message);
        png_image_free(&image);
        return false;
    }
    // The outputs are assigned only here, so on failure the caller's width, height and rgba keep
    // their old values.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba = std::move(buffer);
    return true;
}

}  // namespace Screenshot
