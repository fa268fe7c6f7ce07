// Time to read the local rankings as they grow: a board of 10 000, 50 000, 100 000 and 200 000
// players as the game writes it (leaderboards.json, about 40 bytes an entry), parsed into the
// store, and the whole load from the file as the game does at the end of a level. Each family ends
// with Google Benchmark's fit of time against the entry count (a "BigO" line in N log N): time per
// entry (the items_per_second counter) stays about flat when reading is n log n.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Log.h"
#include "services/LocalLeaderboards.h"

namespace fs = std::filesystem;

namespace {

// A store text with one board of n players; the scores come in no order and many are equal, and
// every tenth player is listed twice, the second time with a worse score.
std::string storeText(int64_t n) {
    LocalLeaderboards::Boards boards;
    auto& board = boards["j_slime_02"];
    board.reserve(size_t(n + n / 10));
    for (int64_t i = 0; i < n; ++i) {
        const int64_t score = 20000 + (i * 7919) % (n / 2 + 1);
        board.push_back({"player_" + std::to_string(i), score});
        if (i % 10 == 0) board.push_back({"player_" + std::to_string(i), score + 1});
    }
    return LocalLeaderboards::serialise(boards);
}

void BM_ParseRankings(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Error);
    const std::string text = storeText(state.range(0));
    for (auto _ : state) {
        LocalLeaderboards::Boards boards;
        std::string why;
        if (!LocalLeaderboards::parse(text, boards, &why) || int64_t(boards["j_slime_02"].size()) != state.range(0))
            state.SkipWithError("the rankings did not read back");
        benchmark::DoNotOptimize(boards);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_KB"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_ParseRankings)
    ->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The store loaded from its file: the read, the size check and the parse.
void BM_LoadRankingsFile(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Error);
    const fs::path dir = fs::temp_directory_path() / ("zent_bench_rankings_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / LocalLeaderboards::kFileName;
    const std::string text = storeText(state.range(0));
    if (!Files::writeAtomically(file, text.data(), text.size())) state.SkipWithError("the file was not written");
    for (auto _ : state) {
        LocalLeaderboards store(file);
        if (int64_t(store.entryCount("j_slime_02")) != state.range(0)) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(store);
    }
    fs::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_KB"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_LoadRankingsFile)
    ->Arg(10000)->Arg(50000)->Arg(100000)->Arg(200000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
