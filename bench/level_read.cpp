// Time to read the largest bundled level: the whole file (property-list parse and records) and
// the records alone from an already parsed file. Reports the level's name and size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "level/LevelDataReader.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// The bundled ".cpd" file with the most bytes.
std::string largestLevel() {
    std::string best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Files::bundleDir(), ec)) {
        if (e.path().extension() != ".cpd") continue;
        if (e.file_size() > bestSize) {
            bestSize = e.file_size();
            best = e.path().stem().string();
        }
    }
    return best;
}

void setUp(benchmark::State& state, std::string& level) {
    zlog::setLevel(zlog::Level::Error);
    // The bundle named by $ZENT_BUNDLE_DIR (or "content" beside the working directory), else the
    // source tree's bundle next to this file.
    level = largestLevel();
    if (level.empty()) {
        Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
        level = largestLevel();
    }
    if (level.empty()) state.SkipWithError("no level in the bundle");
    state.SetLabel(level);
}

void BM_ReadLevelFile(benchmark::State& state) {
    std::string level;
    setUp(state, level);
    for (auto _ : state) {
        RefPtr<LevelDataReader> reader = LevelDataReader::readerWithLevel(level);
        benchmark::DoNotOptimize(reader.get());
    }
}
BENCHMARK(BM_ReadLevelFile)->Unit(benchmark::kMicrosecond);

void BM_ReadLevelRecords(benchmark::State& state) {
    std::string level;
    setUp(state, level);
    auto path = Files::bundlePath(level, "cpd");
    std::optional<PlistValue> root = path ? Plist::readFile(*path) : std::nullopt;
    if (!root) {
        state.SkipWithError("level file unreadable");
        return;
    }
    for (auto _ : state) {
        auto reader = makeRef<LevelDataReader>();
        reader->initWithDict(*root, level);
        benchmark::DoNotOptimize(reader.get());
    }
}
BENCHMARK(BM_ReadLevelRecords)->Unit(benchmark::kMicrosecond);

void BM_AllTagQueries(benchmark::State& state) {
    std::string level;
    setUp(state, level);
    RefPtr<LevelDataReader> reader = LevelDataReader::readerWithLevel(level);
    for (auto _ : state) {
        size_t n = 0;
        for (int tag = 0; tag <= LevelDataReader::kMaxTypeTag; ++tag)
            n += reader->spritesForTag(tag).size() + reader->constructsForTag(tag).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_AllTagQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
