// Time to read and write property lists and keyed archives as they grow: arrays of 10 000, 40 000
// and 160 000 names as XML and binary plists, a keyed archive holding a set of as many names (the
// saved progress's shape, read back as the progress store), and the same array and archive
// written. Each family ends with Google Benchmark's fit of time against the item count (a "BigO"
// line in N): time per item (the items_per_second counter) stays flat when reading and writing
// are linear. Then the largest XML plists the readers take and the cost of refusing larger ones,
// and the XML reader against libplist on the same bytes of a large save: the program ends with the
// line "XML reader vs libplist: R" (R, our time over libplist's, is kept at 0.85 or below).
// Bench links: zent::plist
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <plist/plist.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "progress/SavedStats.h"

namespace {

std::string name(int64_t i) { return "level_" + std::to_string(i) + "_gold_goal"; }

PlistValue namesList(int64_t n) {
    PlistValue list = PlistValue::array();
    for (int64_t i = 0; i < n; ++i) list.push(name(i));
    return list;
}

std::vector<uint8_t> arrayOfNames(int64_t n, Plist::Format format) {
    PlistValue list = namesList(n);
    return format == Plist::Format::Xml ? Plist::toXml(list) : Plist::toBinary(list);
}

// A saved-progress archive whose set of gold goals holds n names.
ArchiveRef statsRoot(int64_t n) {
    std::vector<ArchiveRef> names;
    names.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) names.push_back(ArchiveObject::string(name(i)));
    ArchiveRef root = ArchiveObject::object("SavedStats");
    KeyedEncoder coder(root);
    coder.encodeObject("finishedGoldGoals", ArchiveObject::set(std::move(names), "NSMutableSet"));
    return root;
}

void parse(benchmark::State& state, Plist::Format format) {
    zlog::setLevel(zlog::Level::Error);
    const std::vector<uint8_t> bytes = arrayOfNames(state.range(0), format);
    for (auto _ : state) {
        auto v = Plist::parse(bytes.data(), bytes.size());
        if (!v || int64_t(v->size()) != state.range(0)) state.SkipWithError("the array did not read back");
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_KB"] = double(bytes.size()) / 1024.0;
}

void BM_ParseXmlArray(benchmark::State& state) { parse(state, Plist::Format::Xml); }
BENCHMARK(BM_ParseXmlArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ParseBinaryArray(benchmark::State& state) { parse(state, Plist::Format::Binary); }
BENCHMARK(BM_ParseBinaryArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The array of names written as a binary and as an XML plist.
void write(benchmark::State& state, Plist::Format format) {
    zlog::setLevel(zlog::Level::Error);
    const PlistValue list = namesList(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = format == Plist::Format::Xml ? Plist::toXml(list) : Plist::toBinary(list);
        if (bytes.empty()) state.SkipWithError("the array was not written");
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_KB"] = double(size) / 1024.0;
}

void BM_WriteXmlArray(benchmark::State& state) { write(state, Plist::Format::Xml); }
BENCHMARK(BM_WriteXmlArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_WriteBinaryArray(benchmark::State& state) { write(state, Plist::Format::Binary); }
BENCHMARK(BM_WriteBinaryArray)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The keyed archive read into its object graph.
void BM_UnarchiveNames(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Error);
    const std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(statsRoot(state.range(0)));
    for (auto _ : state) {
        ArchiveRef root = KeyedArchive::unarchiveObjectWithData(bytes.data(), bytes.size());
        ArchiveRef set = root ? KeyedDecoder(root).decodeObjectForKey("finishedGoldGoals") : nullptr;
        if (!set || int64_t(set->size()) != state.range(0)) state.SkipWithError("the archive did not read back");
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["file_KB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_UnarchiveNames)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The largest XML plists read, and the ones refused: n values of `<true/>` (7 bytes each, the
// smallest value XML has). 1.5 million are read, within the budget a binary plist has for its
// values (64 bytes a value, 128 MB in all); 2.1 million are refused by that count, charged as the
// values are made; past 32 MB the size refuses the text before it is looked at. The largest read
// takes about 300 MB at its peak.
void BM_ParseXmlValuesAtTheBudget(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Silent);
    const size_t n = size_t(state.range(0));
    std::string xml = "<plist><array>";
    xml.reserve(n * 7 + 32);
    for (size_t i = 0; i < n; ++i) xml += "<true/>";
    xml += "</array></plist>";
    if (state.range(1)) xml.resize(Plist::kMaxXmlBytes + 1, ' ');
    const bool readable = n <= 1500000 && !state.range(1);
    for (auto _ : state) {
        auto v = Plist::parse(xml);
        if (bool(v) != readable) state.SkipWithError("the budget did not decide as expected");
        benchmark::DoNotOptimize(v);
    }
    state.counters["file_MB"] = double(xml.size()) / (1 << 20);
    state.counters["read"] = readable ? 1 : 0;
}
BENCHMARK(BM_ParseXmlValuesAtTheBudget)
    ->Args({1500000, 0})
    ->Args({2100000, 0})
    ->Args({1500000, 1})
    ->Unit(benchmark::kMillisecond);

// The same file read as the saved progress (what the game does at start with stats.data).
void BM_ReadSavedProgress(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Silent);
    const std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(statsRoot(state.range(0)));
    for (auto _ : state) {
        std::string why;
        std::unique_ptr<SavedStats> stats = SavedStats::fromData(bytes.data(), bytes.size(), &why);
        if (!stats) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadSavedProgress)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Writing the archive (the progress is saved again after a start).
void BM_ArchiveNames(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Error);
    const ArchiveRef root = statsRoot(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(root);
        if (bytes.empty()) state.SkipWithError("the archive was not written");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ArchiveNames)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A large XML save as the game writes them: the progress of 2000 levels (a dictionary each of
// integers, reals, booleans, a date, texts, some of them not ASCII, a list of goal names and a
// small data value) and 100 recorded ghost runs (a dictionary each, as SavedRun writes it, its 600
// frames one long text). About 3.5 MB.
PlistValue largeSave() {
    PlistValue levels = PlistValue::dict();
    for (int i = 0; i < 2000; ++i) {
        PlistValue level = PlistValue::dict();
        level.set("name", fmt::format("level_{:04}", i));
        level.set("title", i % 4 == 0 ? fmt::format("Höhle {} — Kapitel {}", i, i / 10) : fmt::format("The cave {}", i));
        level.set("bestScore", i * 137);
        level.set("bestTime", 12.5 + i * 0.37);
        level.set("attempts", 3 + i % 17);
        level.set("gold", i % 3 == 0);
        level.set("silver", i % 2 == 0);
        level.set("finishedAt", PlistValue::date(700000000.0 + i * 3600.0));
        PlistValue goals = PlistValue::array();
        for (int g = 0; g < 5; ++g) goals.push(fmt::format("level_{}_goal_{}", i, g));
        level.set("goals", std::move(goals));
        std::vector<uint8_t> thumb(48);
        for (size_t b = 0; b < thumb.size(); ++b) thumb[b] = uint8_t(i * 31 + int(b) * 7);
        level.set("thumb", PlistValue::data(thumb));
        levels.set(fmt::format("level_{:04}", i), std::move(level));
    }
    PlistValue runs = PlistValue::array();
    for (int r = 0; r < 100; ++r) {
        PlistValue run = PlistValue::dict();
        run.set("targetLayer", "GAME_LAYER");
        run.set("startFrameNdx", "0");
        run.set("id", fmt::format("saved_run_{}", r));
        run.set("createdAt", 1700000000LL + r);
        run.set("nZents", "12");
        run.set("maxWaitFrames", "30");
        run.set("scale", "1.000000");
        run.set("startFromBeginning", "true");
        std::string frames;
        for (int f = 0; f < 600; ++f) {
            if (f > 0) frames += '|';
            frames += fmt::format("1={{{:.2f}, {:.2f}}}={{{:.3f}, {:.3f}}}", r * 10 + f * 1.5, 200 - f * 0.25, 3.5 - f * 0.01,
                                  -0.125 * (f % 7));
        }
        run.set("frameData", std::move(frames));
        runs.push(std::move(run));
    }
    PlistValue root = PlistValue::dict();
    root.set("levels", std::move(levels));
    root.set("ghostRuns", std::move(runs));
    return root;
}

double gVsLibplist = 0;

// The same bytes read by Plist::parse and by libplist's plist_from_xml, one after the other in each
// iteration, each timed alone (making the values, not freeing them): the counter vs_libplist is our
// time over libplist's.
void BM_ReadLargeSaveVsLibplist(benchmark::State& state) {
    zlog::setLevel(zlog::Level::Error);
    const std::vector<uint8_t> bytes = Plist::toXml(largeSave());
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, theirsNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::optional<PlistValue> ours = Plist::parse(bytes.data(), bytes.size());
        const auto t1 = Clock::now();
        plist_t theirs = nullptr;
        plist_from_xml(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &theirs);
        const auto t2 = Clock::now();
        if (!ours || !theirs || plist_dict_get_size(theirs) != 2) state.SkipWithError("the save did not read back");
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        theirsNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(ours);
        if (theirs) plist_free(theirs);
    }
    const double n = double(state.iterations());
    state.counters["file_MB"] = double(bytes.size()) / (1 << 20);
    state.counters["ours_ms"] = oursNs / n / 1e6;
    state.counters["libplist_ms"] = theirsNs / n / 1e6;
    gVsLibplist = theirsNs > 0 ? oursNs / theirsNs : 0;
    state.counters["vs_libplist"] = gVsLibplist;
}
BENCHMARK(BM_ReadLargeSaveVsLibplist)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gVsLibplist > 0) std::printf("XML reader vs libplist: %.2f\n", gVsLibplist);
    return 0;
}
