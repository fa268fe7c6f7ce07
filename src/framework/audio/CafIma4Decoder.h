#pragma once
// Decoder for Core Audio Format files holding IMA4 ADPCM ("ima4"): packets of 64 frames, each
// channel coded in 34 bytes (a 2-byte big-endian header with the predictor in its upper 9 bits and
// the step index in its lower 7, then 32 bytes of 4-bit codes, low nibble first). The container is
// read from memory and every offset, size and count in it is checked against the bytes present.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/AudioDecoder.h"

class CafIma4Decoder : public AudioDecoder {
public:
    static constexpr size_t kFramesPerPacket = 64;
    static constexpr size_t kBytesPerChannelPacket = 34;

    // True when the bytes start like a CAF file ("caff" magic); the format inside is checked by
    // fromBytes.
    static bool isCaf(const uint8_t* data, size_t size);
    // True when the bytes are a CAF file whose description names IMA4.
    static bool isCafIma4(const uint8_t* data, size_t size);

    // Parses the container. Null with `error` set when the bytes are not a usable IMA4 CAF file.
    static std::unique_ptr<CafIma4Decoder> fromBytes(std::vector<uint8_t> bytes, std::string* error);

    size_t read(int16_t* out, size_t frames) override;
    bool rewind() override;

    size_t packetCount() const { return packetCount_; }

    // Decodes one channel's 34-byte block into 64 samples.
    static void decodeBlock(const uint8_t* block, int16_t* out, size_t outStride);

private:
    CafIma4Decoder() = default;
    bool decodeNextPacket();

    std::vector<uint8_t> bytes_;
    size_t dataOffset_ = 0;       // first byte of the first packet
    size_t packetCount_ = 0;      // whole packets present
    size_t skipFrames_ = 0;       // priming frames dropped at the start
    size_t nextPacket_ = 0;
    size_t framesLeft_ = 0;       // frames still to hand out
    std::vector<int16_t> packet_; // decoded frames of the current packet, interleaved
    size_t packetPos_ = 0;        // next frame of packet_ to hand out
    size_t packetFrames_ = 0;     // frames held in packet_
};
