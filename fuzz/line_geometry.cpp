// Reads arbitrary bytes as a level file and builds the animated line geometry of its construct
// records' bezier data: nothing may crash or hang, and every line's arrays must agree in length.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "render/LineDataReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root) return 0;
    auto reader = makeRef<LevelDataReader>();
    reader->initWithDict(*root, "fuzz.cpd");
    std::vector<ConstructData*> records;
    for (const auto& [key, c] : reader->constructs()) records.push_back(c.get());
    std::sort(records.begin(), records.end(), [](ConstructData* a, ConstructData* b) { return a->ID() < b->ID(); });
    RefPtr<LineDataReader> lines = LineDataReader::initWithConstructDatas(records);
    for (const auto& [id, rd] : lines->lineRenderDatasByName()) {
        const size_t n = size_t(rd->nVerts()), z = size_t(rd->nZLVerts());
        if (rd->colors().size() != n || rd->delays().size() != n || rd->maxFadeAlphas().size() != n) __builtin_trap();
        if (rd->zlColors().size() != z || rd->zlDelays().size() != z || rd->zlTexcoords().size() != z ||
            rd->zlMaxFadeAlphas().size() != z)
            __builtin_trap();
        if (n % 3 != 0 || z % 3 != 0) __builtin_trap();
    }
    return 0;
}
