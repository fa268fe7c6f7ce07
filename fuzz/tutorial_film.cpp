// Reads arbitrary bytes as a brush tutorial's recorded outline run. A recording that is accepted
// holds at least one frame and no more than the bounds allow, every number finite and within the
// coordinate bound; the bands of its outlines have nine vertices a point (none under three points),
// all finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tutorial/IntroOutlineLayer.h"

namespace {

bool bounded(cpVect p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= IntroOutlineLayer::kMaxCoordinate &&
           std::fabs(p.y) <= IntroOutlineLayer::kMaxCoordinate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string error;
    std::optional<std::vector<OutlineFrame>> frames = IntroOutlineLayer::parseRecording(data, size, &error);
    if (!frames) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (frames->empty() || frames->size() > IntroOutlineLayer::kMaxFrames) __builtin_trap();
    for (const OutlineFrame& f : *frames) {
        if (!bounded(f.centre) || f.outlines.size() > IntroOutlineLayer::kMaxOutlinesPerFrame) __builtin_trap();
        for (const auto& outline : f.outlines) {
            if (outline.size() > IntroOutlineLayer::kMaxPointsPerOutline) __builtin_trap();
            for (cpVect p : outline)
                if (!bounded(p)) __builtin_trap();
        }
    }
    // The bands of the first frames, as the tutorial draws them.
    const size_t shown = std::min<size_t>(frames->size(), 4);
    std::vector<OutlineFrame> first(frames->begin(), frames->begin() + long(shown));
    RefPtr<IntroOutlineLayer> layer = IntroOutlineLayer::initWithFrames(std::move(first));
    for (size_t f = 0; f < shown; ++f) {
        const OutlineFrame& frame = layer->frameDatas()[f];
        size_t expected = 0;
        for (const auto& outline : frame.outlines)
            if (outline.size() >= 3) ++expected;
        const auto bands = layer->createOutlineRenderDatasOfCurrentFrame();
        if (bands.size() != expected) __builtin_trap();
        size_t b = 0;
        for (const auto& outline : frame.outlines) {
            if (outline.size() < 3) continue;
            const auto& rd = bands[b++];
            if (size_t(rd->nVerts()) != 9 * outline.size()) __builtin_trap();
            for (int v = 0; v < rd->nVerts(); ++v)
                if (!std::isfinite(rd->verts()[v].x) || !std::isfinite(rd->verts()[v].y)) __builtin_trap();
        }
        layer->adjustFrame(1);
    }
    return 0;
}
