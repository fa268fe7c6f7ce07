// Reads arbitrary bytes as a visual replay: a property list's "frames" array when the bytes are one,
// otherwise text lines. Every frame read holds only tentacles and tails of the creature's nine
// tentacles, bounded lists of finite numbers, and writes a line that reads back to the same counts;
// sound-only lines read back the same too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replay/SavedZentState.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

// Fuzzes the replay frame parser and its text writer. Input bytes become lines, taken from a
// property list's "frames" strings or else split on newlines, and readLines parses them twice:
// once as full frames and once as sound-only frames. Every parsed frame must pass check, then be
// written back to text, parsed again in the same mode and pass check again with matching list
// sizes. Any broken rule ends the run through __builtin_trap so the fuzzer records it.
bool finite(cpVect p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Traps at the first broken rule: every vector finite, every list within the per-list cap,
// tentacle and tail indices in [0, kNTentacles), and sound types 1 to 5.
void check(const SavedZentState& f) {
    if (!finite(f.zentPos()) || !finite(f.v()) || !finite(f.relV())) __builtin_trap();
    if (!std::isfinite(f.trajTime()) || !std::isfinite(f.ropeLength())) __builtin_trap();
    const size_t maxItems = SavedZentState::kMaxItemsPerList;
    if (f.tentales().size() > maxItems || f.tailStates().size() > maxItems || f.soundStates().size() > maxItems ||
        f.stepParticles().size() > maxItems || f.grabParticles().size() > maxItems ||
        f.crashParticles().size() > maxItems)
        __builtin_trap();
    for (const SavedTentacleState& t : f.tentales()) {
        if (t.ndx < 0 || t.ndx >= SavedZentState::kNTentacles) __builtin_trap();
        // The stored counts go through size_t, so a negative count becomes huge and can never
        // equal a list size.
        if (size_t(t.nPoints) != t.tentaclePoints.size() || size_t(t.nPointsToKnee) != t.pointsBelowKnee.size())
            __builtin_trap();
        if (t.tentaclePoints.size() > SavedZentState::kMaxPointsPerList ||
            t.pointsBelowKnee.size() > SavedZentState::kMaxPointsPerList)
            __builtin_trap();
        for (cpVect p : t.tentaclePoints)
            if (!finite(p)) __builtin_trap();
        if (!finite(t.kneePos) || !finite(t.kneeDir) || !finite(t.tentacleStart)) __builtin_trap();
    }
    for (const SavedTailState& t : f.tailStates())
        if (t.tentacleNdx < 0 || t.tentacleNdx >= SavedZentState::kNTentacles || !finite(t.pos)) __builtin_trap();
    for (const auto& s : f.soundStates())
        if (!s || s->ssType() < 1 || s->ssType() > 5) __builtin_trap();
}

void readLines(const std::vector<std::string_view>& lines) {
    // The same lines go through both parse modes, and each round trip writes and reads back in the
    // mode that produced the frame.
    for (bool onlySounds : {false, true}) {
        std::vector<RefPtr<SavedZentState>> frames = SavedZentState::framesFromLines(lines, onlySounds);
        // The parser may give at most one frame per line and never more than kMaxFrames.
        if (frames.size() > lines.size() || frames.size() > SavedZentState::kMaxFrames) __builtin_trap();
        for (const auto& f : frames) {
            check(*f);
            const std::string again = f->convertToString(onlySounds);
            RefPtr<SavedZentState> back = SavedZentState::init();
            const bool ok = onlySounds ? back->initOnlySoundsFromString(again) : back->initFromString(again);
            if (!ok) __builtin_trap();
            check(*back);
            // The round trip is judged by the sizes of four lists, not by their values.
            if (back->tentales().size() != f->tentales().size() ||
                back->soundStates().size() != f->soundStates().size() ||
                back->tailStates().size() != f->tailStates().size() ||
                back->stepParticles().size() != f->stepParticles().size())
                __builtin_trap();
            // For sound-only frames, writing the reparsed frame must give exactly the text it was
            // read from.
            if (onlySounds && again != back->convertToString(true)) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initializer runs once per process, so logging stays silent for every later input.
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::vector<std::string_view> lines;
    std::optional<PlistValue> root;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only bytes with an XML or binary property list signature are parsed as one; a failed parse
    // falls back to text lines.
    if (text.starts_with("<?xml") || text.starts_with("bplist")) root = Plist::parse(data, size);
    if (root) {
        // A missing "frames" key or non-string items simply add no lines; readLines still runs,
        // possibly on an empty list.
        if (const PlistValue* frames = root->find("frames"))
            for (const PlistValue& item : frames->items())
                if (item.isString()) lines.push_back(item.stringValue());
    } else {
        size_t start = 0;
        // The "<=" keeps a trailing empty line: "a\n" gives "a" and "", and empty input gives one
        // empty line.
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    readLines(lines);
    return 0;
}
