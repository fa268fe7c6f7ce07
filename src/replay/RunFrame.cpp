/*
 * Reads and writes the text form of ghost-run frames. createFrame splits a piece on "=", reads the
 * type with readInt, then the position and velocity with readVectFrom, and reads the rope or death
 * fields only for the types that carry them. Each number must fill its whole field, be finite and
 * fit a float, or the whole frame is rejected as null. Each class's writeData builds the same
 * shape through writeHead and writeVect, and the number helper writes every coordinate with six
 * decimals.
 */
#include "replay/RunFrame.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::string_view trimmed(std::string_view s) {
    // Only space, tab, CR and LF are trimmed.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A whole field as a finite number that also fits a float (positions and lengths are drawn as
// floats).
std::optional<double> readNumber(std::string_view text) {
    text = trimmed(text);
    // std::from_chars rejects a leading '+', so a single one is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole field must be consumed: "1.5x" is rejected.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // For example, 1e39 is finite as a double but is rejected because it exceeds the float range.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
    return v;
}

std::optional<int> readInt(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // An int that overflows gives result_out_of_range and is rejected.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        // Empty parts are kept: "a==b" gives "a", "", "b", and a trailing separator gives a
        // trailing empty part.
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Six decimals: 1.5 is written "1.500000".
std::string number(double v) { return fmt::format("{:f}", v); }

}  // namespace

// ---------------------------------------------------------------- RunFrame

RefPtr<RunFrame> RunFrame::initAt(cpVect pos, cpVect vel, int frameType) {
    RefPtr<RunFrame> f(new RunFrame());
    f->pos_ = pos;
    f->vel_ = vel;
    f->frameType_ = frameType;
    return f;
}

// For example, {1.500000, -2.000000}.
std::string RunFrame::writeVect(cpVect v) { return "{" + number(v.x) + ", " + number(v.y) + "}"; }

std::string RunFrame::writeHead() const {
    return fmt::format("{}={}={}", frameType_, writeVect(pos_), writeVect(vel_));
}

std::string RunFrame::writeData() const { return writeHead(); }

std::optional<cpVect> RunFrame::readVectFrom(std::string_view text) {
    text = trimmed(text);
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    const size_t comma = text.find(',');
    // Exactly one comma is allowed, so "{1, 2, 3}" is rejected.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return std::nullopt;
    std::optional<double> x = readNumber(text.substr(0, comma));
    std::optional<double> y = readNumber(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return cpv(*x, *y);
}

RefPtr<RunFrame> RunFrame::createFrame(std::string_view text, float offset) {
    // split always returns at least one part, so fields[0] exists even for empty text.
    const std::vector<std::string_view> fields = split(text, '=');
    std::optional<int> type = readInt(fields[0]);
    if (!type) return nullptr;
    size_t needed = 0;
    switch (*type) {
        case kWalking:
        // Fields beyond the count a type needs are ignored.
        case kAir: needed = 3; break;
        case kRope:
        case kDeath: needed = 5; break;
        default: return nullptr;
    }
    if (fields.size() < needed) return nullptr;
    std::optional<cpVect> pos = readVectFrom(fields[1]);
    std::optional<cpVect> vel = readVectFrom(fields[2]);
    if (!pos || !vel) return nullptr;
    // The offset is added in double and the sum checked against the float range again, since a
    // valid x plus the offset can exceed it. Velocity is never shifted.
    const double shifted = pos->x + offset;
    if (!std::isfinite(shifted) || std::fabs(shifted) > std::numeric_limits<float>::max()) return nullptr;
    pos->x = shifted;
    if (*type == kWalking || *type == kAir) return initAt(*pos, *vel, *type);

    std::optional<cpVect> at = readVectFrom(fields[3]);
    if (!at) return nullptr;
    // The rope anchor or death point is shifted by the same offset as the position.
    const double atX = at->x + offset;
    if (!std::isfinite(atX) || std::fabs(atX) > std::numeric_limits<float>::max()) return nullptr;
    at->x = atX;
    if (*type == kRope) {
        std::optional<double> length = readNumber(fields[4]);
        if (!length) return nullptr;
        // readNumber has already bounded the length, so the float cast stays in range.
        return RopeFrame::initAt(*pos, *vel, *at, static_cast<float>(*length));
    }
    std::optional<int> cause = readInt(fields[4]);
    if (!cause) return nullptr;
    return DeathFrame::initAt(*pos, *vel, *at, *cause);
}

// ---------------------------------------------------------------- RopeFrame

RefPtr<RopeFrame> RopeFrame::initAt(cpVect pos, cpVect vel, cpVect ropePos, float ropeLength) {
    RefPtr<RopeFrame> f(new RopeFrame());
    f->pos_ = pos;
    f->vel_ = vel;
    f->frameType_ = kRope;
    f->ropePos_ = ropePos;
    f->ropeLength_ = ropeLength;
    return f;
}

std::string RopeFrame::writeData() const {
    // Five fields: type, position, velocity, anchor and length.
    return fmt::format("{}={}={}", writeHead(), writeVect(ropePos()), number(ropeLength_));
}

// ---------------------------------------------------------------- DeathFrame

RefPtr<DeathFrame> DeathFrame::initAt(cpVect pos, cpVect vel, cpVect deathPos, int deathCause) {
    RefPtr<DeathFrame> f(new DeathFrame());
    f->pos_ = pos;
    f->vel_ = vel;
    f->frameType_ = kDeath;
    f->deathPos_ = deathPos;
    f->deathCause_ = deathCause;
    return f;
}

std::string DeathFrame::writeData() const {
    // The death cause is written as an integer, which readInt reads back.
    return fmt::format("{}={}={}", writeHead(), writeVect(deathPos_), deathCause_);
}
