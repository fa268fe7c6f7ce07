// Fuzz target for the IMA4 CAF reader: parse the container, then decode every frame it claims.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/audio/CafIma4Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto decoder = CafIma4Decoder::fromBytes(std::vector<uint8_t>(data, data + size), &why);
    if (!decoder) return 0;
    std::vector<int16_t> buf(size_t(100) * size_t(decoder->channels()));
    size_t total = 0;
    while (size_t n = decoder->read(buf.data(), 100)) total += n;
    if (int64_t(total) != decoder->frameCount()) __builtin_trap();
    decoder->rewind();
    decoder->read(buf.data(), 100);
    return 0;
}
