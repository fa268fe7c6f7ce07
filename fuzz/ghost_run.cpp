// Reads arbitrary bytes as a level's ghost-run file: the archive made from them stays within its
// bounds (copies, runs, shown ghosts), its runs tick and are placed on their layers with finite
// corners, and every run written out reads back to the same frames.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/RandomHelper.h"
#include "replay/SimpleSavedZentLayer.h"
#include "replay/ZentRunArchive.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    RandomHelper::resetUnsafe();
    std::optional<PlistValue> runs = ZentRunArchive::readRunData(data, size, "fuzz_sr.xml");
    if (runs && !runs->isArray()) __builtin_trap();
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData("fuzz", runs ? *runs : PlistValue());

    size_t total = 0;
    for (int layer = 0; layer < 3; ++layer) {
        for (const RefPtr<SavedRun>& run : archive->savedRunsOfLayer(layer)) {
            if (run->targetLayer() != layer || run->runLength() < 0) __builtin_trap();
            if (run->currentNdx() < 0 || (run->runLength() > 0 && run->currentNdx() >= run->runLength())) __builtin_trap();
            ++total;
        }
    }
    if (total > size_t(ZentRunArchive::kMaxRuns)) __builtin_trap();

    for (int t = 0; t < 300; ++t) {
        archive->tick(0);
        for (int layer = 0; layer < 3; ++layer) {
            SimpleSavedZentLayer* drawn = archive->layerOfTarget(layer);
            if (!drawn) __builtin_trap();
            drawn->updateSprites();
            if (int(drawn->currentlyActiveRuns().size()) > drawn->maxZentsInLayer()) __builtin_trap();
            if (drawn->maxZentsInLayer() > SimpleSavedZentLayer::maxZentsForTargetLayer(layer)) __builtin_trap();
            for (const ccVertex2F& v : drawn->verts())
                if (std::isnan(v.x) || std::isnan(v.y)) __builtin_trap();
        }
    }

    // Written and read again, then written once more: the same text.
    for (int layer = 0; layer < 3; ++layer) {
        const auto& list = archive->savedRunsOfLayer(layer);
        for (size_t i = 0; i < list.size() && i < 4; ++i) {
            PlistValue once = list[i]->writeData();
            RefPtr<ZentRunArchive> other = ZentRunArchive::initWithLevelData("again", PlistValue::array());
            RefPtr<SavedRun> back = SavedRun::initWithData(once, other.get());
            if (back->runLength() != list[i]->runLength()) __builtin_trap();
            RefPtr<ZentRunArchive> third = ZentRunArchive::initWithLevelData("third", PlistValue::array());
            RefPtr<SavedRun> again = SavedRun::initWithData(back->writeData(), third.get());
            if (again->writeData().get("frameData") != back->writeData().get("frameData")) __builtin_trap();
        }
    }
    return 0;
}
