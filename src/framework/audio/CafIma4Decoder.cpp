/*
 * Parses an IMA4-coded Core Audio Format file held in memory and decodes it on demand. fromBytes
 * walks the chunks once, checks the description and packet layout, and records where the packets
 * start, how many whole packets there are, how many priming frames to drop and how many frames to
 * hand out. read() decodes one packet at a time into packet_ and copies interleaved frames out
 * until framesLeft_ reaches zero. rewind() resets that cursor and skips the priming frames again.
 */
#include "framework/audio/CafIma4Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// CAF stores numbers big-endian, so these helpers build each value byte by byte; beDouble reuses
// the same 64 bits as a double.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }
double beDouble(const uint8_t* p) {
    uint64_t bits = be64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
bool fourcc(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

struct Desc {
    double sampleRate = 0;
    bool ima4 = false;
    uint32_t bytesPerPacket = 0, framesPerPacket = 0, channels = 0;
};

// Reads only the fields this decoder uses from the 32-byte description: sample rate at offset 0,
// format tag at 8, bytes and frames per packet at 16 and 20, and channel count at 24.
bool readDesc(const uint8_t* p, uint64_t size, Desc& d) {
    if (size < 32) return false;
    d.sampleRate = beDouble(p);
    d.ima4 = fourcc(p + 8, "ima4");
    d.bytesPerPacket = be32(p + 16);
    d.framesPerPacket = be32(p + 20);
    d.channels = be32(p + 24);
    return true;
}

// Finds the description chunk, which the format requires to come first.
bool firstDesc(const uint8_t* data, size_t size, Desc& d) {
    // Needs the 8-byte file header plus a 12-byte chunk header, and the chunk's size is checked
    // against the bytes after them before readDesc sees the body.
    if (size < 8 + 12 || !fourcc(data, "caff")) return false;
    if (!fourcc(data + 8, "desc")) return false;
    uint64_t chunkSize = be64(data + 12);
    if (chunkSize > size - 20) return false;
    return readDesc(data + 20, chunkSize, d);
}

}  // namespace

bool CafIma4Decoder::isCaf(const uint8_t* data, size_t size) { return size >= 4 && fourcc(data, "caff"); }

bool CafIma4Decoder::isCafIma4(const uint8_t* data, size_t size) {
    Desc d;
    return firstDesc(data, size, d) && d.ima4;
}

std::unique_ptr<CafIma4Decoder> CafIma4Decoder::fromBytes(std::vector<uint8_t> bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<CafIma4Decoder> {
        if (error) *error = why;
        return nullptr;
    };
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (size < 8 || !fourcc(data, "caff")) return fail("not a CAF file");
    // Bytes 4 and 5 are the big-endian file version; only 1 is accepted.
    if ((uint32_t(data[4]) << 8 | data[5]) != 1) return fail("unsupported CAF version");

    Desc desc;
    bool haveDesc = false, haveData = false, havePakt = false;
    size_t dataStart = 0, dataBytes = 0;
    int64_t validFrames = -1;
    uint64_t priming = 0;

    size_t pos = 8;
    // Each chunk is a 4-byte type and an 8-byte signed size, then its body. Because bodySize never
    // exceeds the bytes left, pos always lands on the next header or the end, so the walk stays
    // inside the buffer. Chunks of other types are skipped.
    while (pos < size) {
        if (size - pos < 12) return fail("truncated chunk header");
        const uint8_t* head = data + pos;
        const int64_t declared = int64_t(be64(head + 4));
        const size_t bodyStart = pos + 12;
        const uint64_t available = size - bodyStart;
        const bool isData = fourcc(head, "data");
        uint64_t bodySize;
        if (declared == -1 && isData) {
            bodySize = available;  // a data chunk of unknown size runs to the end of the file
        } else if (declared < 0) {
            return fail("negative chunk size");
        } else if (uint64_t(declared) > available) {
            if (!isData) return fail("chunk runs past the end of the file");
            bodySize = available;  // truncated audio: decode the whole packets that are there
        } else {
            bodySize = uint64_t(declared);
        }
        const uint8_t* body = data + bodyStart;

        if (fourcc(head, "desc")) {
            if (haveDesc || !readDesc(body, bodySize, desc)) return fail("bad description chunk");
            haveDesc = true;
        } else if (isData) {
            if (haveData) return fail("two data chunks");
            if (bodySize < 4) return fail("data chunk too short");
            dataStart = bodyStart + 4;  // skip the edit count
            dataBytes = size_t(bodySize - 4);
            haveData = true;
        } else if (fourcc(head, "pakt")) {
            if (bodySize < 24) return fail("bad packet table chunk");
            // The valid-frame count sits at body offset 8 and the priming count at 16; a negative
            // priming count reads as 0.
            validFrames = int64_t(be64(body + 8));
            int32_t prime = int32_t(be32(body + 16));
            priming = prime > 0 ? uint64_t(prime) : 0;
            havePakt = true;
        }
        pos = bodyStart + size_t(bodySize);
    }

    if (!haveDesc) return fail("no description chunk");
    if (!desc.ima4) return fail("not IMA4 audio");
    if (!std::isfinite(desc.sampleRate) || desc.sampleRate < kMinSampleRate || desc.sampleRate > kMaxSampleRate)
        return fail("sample rate out of range");
    if (desc.channels < 1 || desc.channels > uint32_t(kMaxChannels)) return fail("unsupported channel count");
    // Requiring exactly 34 bytes per channel per packet also makes bytesPerPacket nonzero for the
    // division below.
    if (desc.framesPerPacket != kFramesPerPacket || desc.bytesPerPacket != kBytesPerChannelPacket * desc.channels)
        return fail("packet layout is not IMA4");
    if (!haveData) return fail("no data chunk");

    auto dec = std::unique_ptr<CafIma4Decoder>(new CafIma4Decoder());
    dec->channels_ = int(desc.channels);
    dec->sampleRate_ = int(std::lround(desc.sampleRate));
    dec->dataOffset_ = dataStart;
    // A trailing partial packet is dropped: stereo packets are 68 bytes, so 700 data bytes give 10
    // packets and leave 20 bytes unused.
    dec->packetCount_ = dataBytes / desc.bytesPerPacket;
    const uint64_t totalFrames = uint64_t(dec->packetCount_) * kFramesPerPacket;
    uint64_t frames = totalFrames;
    if (havePakt) {
        // The packet table may trim priming frames at the start and padding at the end; values
        // that do not fit the packets present are ignored.
        if (priming < totalFrames) dec->skipFrames_ = size_t(priming);
        // Example: 10 mono packets hold 640 frames. A priming count of 100 leaves 540, and a valid
        // count of 500 then gives 500 frames, while 600 would be ignored and give 540.
        uint64_t afterPriming = totalFrames - dec->skipFrames_;
        if (validFrames >= 0 && uint64_t(validFrames) <= afterPriming) frames = uint64_t(validFrames);
        else frames = afterPriming;
    }
    dec->frameCount_ = int64_t(frames);
    dec->bytes_ = std::move(bytes);
    dec->packet_.resize(kFramesPerPacket * desc.channels);
    dec->rewind();
    return dec;
}

void CafIma4Decoder::decodeBlock(const uint8_t* block, int16_t* out, size_t outStride) {
    const uint16_t header = uint16_t(block[0] << 8 | block[1]);
    // The header's top 9 bits are the first predictor, kept in place so they already sit at 16-bit
    // scale. The low 7 bits are the step index, capped at the last entry of the 89-entry table.
    int predictor = int16_t(header & 0xFF80);
    int index = std::min<int>(header & 0x7F, 88);
    for (size_t i = 0; i < kFramesPerPacket; ++i) {
        const uint8_t byte = block[2 + i / 2];
        const int code = (i & 1) ? (byte >> 4) : (byte & 0x0F);
        const int step = kStepTable[index];
        // The code picks fractions of the step: with step 16, code 5 gives 2 + 4 + 16 = 22, and
        // code 13 gives -22.
        int diff = step >> 3;
        if (code & 1) diff += step >> 2;
        if (code & 2) diff += step >> 1;
        if (code & 4) diff += step;
        if (code & 8) diff = -diff;
        // Both values are clamped, so a corrupt block still gives in-range samples and the index
        // never leaves kStepTable.
        predictor = std::clamp(predictor + diff, -32768, 32767);
        index = std::clamp(index + kIndexTable[code], 0, 88);
        out[i * outStride] = int16_t(predictor);
    }
}

bool CafIma4Decoder::decodeNextPacket() {
    if (nextPacket_ >= packetCount_) return false;
    const size_t ch = size_t(channels_);
    // Packets lie back to back, each holding one 34-byte block per channel. Channel c is written
    // from offset c with stride ch, which interleaves the channels in packet_.
    const uint8_t* p = bytes_.data() + dataOffset_ + nextPacket_ * kBytesPerChannelPacket * ch;
    for (size_t c = 0; c < ch; ++c) decodeBlock(p + c * kBytesPerChannelPacket, packet_.data() + c, ch);
    ++nextPacket_;
    packetPos_ = 0;
    packetFrames_ = kFramesPerPacket;
    return true;
}

size_t CafIma4Decoder::read(int16_t* out, size_t frames) {
    const size_t ch = size_t(channels_);
    size_t done = 0;
    while (done < frames && framesLeft_ > 0) {
        // A new packet is decoded only when the current one is used up; running out of packets
        // ends the read early.
        if (packetPos_ >= packetFrames_ && !decodeNextPacket()) break;
        size_t n = std::min({frames - done, packetFrames_ - packetPos_, framesLeft_});
        std::memcpy(out + done * ch, packet_.data() + packetPos_ * ch, n * ch * sizeof(int16_t));
        packetPos_ += n;
        done += n;
        framesLeft_ -= n;
    }
    return done;
}

bool CafIma4Decoder::rewind() {
    nextPacket_ = 0;
    packetPos_ = packetFrames_ = 0;
    framesLeft_ = size_t(frameCount_);
    // Drop the priming frames.
    size_t skip = skipFrames_;
    // Example: skipping 100 frames decodes packet 0 and uses all 64 of its frames, then decodes
    // packet 1 and starts at its frame 36.
    while (skip > 0 && decodeNextPacket()) {
        size_t n = std::min(skip, packetFrames_);
        packetPos_ = n;
        skip -= n;
    }
    return true;
}
