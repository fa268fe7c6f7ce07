// Level geometry on the largest bundled level: construct records (convex decomposition, fill
// triangles, soft outlines), and the surface searches the creature and the tap controls run
// (nearest edge, edge with a normal, aiming, step walks). A synthetic comb outline of many corners
// shows how the decomposition grows with the vertex count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "level/ConstructData.h"
#include "level/Edge.h"
#include "level/LevelDataReader.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "level/ZLPolygon.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

// Picks the largest .cpd by file size. The bundle directory is searched first, and the source
// content directory only when the bundle holds none. With the error_code, a missing directory
// yields no entries instead of throwing. Returns an empty path when no level is found.
std::filesystem::path largestLevelFile() {
    std::filesystem::path best;
    uintmax_t bestSize = 0;
    std::error_code ec;
    for (const auto& dir : {Files::bundleDir(), std::filesystem::path(ZENT_SOURCE_DIR) / "content"}) {
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            if (e.path().extension() != ".cpd") continue;
            if (e.file_size() > bestSize) {
                bestSize = e.file_size();
                best = e.path();
            }
        }
        if (!best.empty()) break;
    }
    return best;
}

// A level read once and shared by every benchmark: its plist root, its reader, its outlines and
// the probe points for the queries.
struct Level {
    std::string name;
    PlistValue root;
    RefPtr<LevelDataReader> reader;
    std::vector<RefPtr<SurfaceOutline>> outlines;
    // 16 x 16 = 256 points at the centres of a grid laid over the outlines' bounding box.
    std::vector<cpVect> probes;  // points over the level's outlines
};

// The lambda runs once per process and the Level is never freed. When no file is found, the Level
// keeps a null reader and each call marks the calling benchmark skipped. Callers must still check
// reader and return themselves.
Level* level(benchmark::State& state) {
    static Level* cached = [] {
        zlog::setLevel(zlog::Level::Error);
        auto* l = new Level;
        std::filesystem::path file = largestLevelFile();
        if (file.empty()) return l;
        l->name = file.stem().string();
        l->root = Plist::readFile(file).value_or(PlistValue());
        l->reader = makeRef<LevelDataReader>();
        l->reader->initWithDict(l->root, l->name);
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        // Records whose outlines yield no edges are skipped. Both the bounding box and the outline
        // list come only from records with edges.
        for (const auto& [id, record] : l->reader->surfaceOutlines()) {
            auto edges = record->createEdgesForConstruct(nullptr);
            if (edges.empty()) continue;
            for (const auto& e : edges) {
                minX = std::min({minX, e->localSP().x, e->localEP().x});
                maxX = std::max({maxX, e->localSP().x, e->localEP().x});
                minY = std::min({minY, e->localSP().y, e->localEP().y});
                maxY = std::max({maxY, e->localSP().y, e->localEP().y});
            }
            l->outlines.push_back(SurfaceOutline::initWithEdges(edges, record->shapeNames(), id, nullptr, true));
        }
        // Cell centres: with a box spanning x 0 to 1600, the first column sits at 1600 * 0.5 / 16
        // = 50 and the last at 1550. The isfinite check leaves probes empty when no outline had
        // edges.
        for (int i = 0; i < 16 && std::isfinite(minX); ++i)
            for (int j = 0; j < 16; ++j)
                l->probes.push_back(cpv(minX + (maxX - minX) * (i + 0.5) / 16, minY + (maxY - minY) * (j + 0.5) / 16));
        return l;
    }();
    if (!cached->reader) state.SkipWithError("no level in the bundle");
    state.SetLabel(cached->name);
    return cached;
}

// Every construct record of the level made again from its entry.
void BM_ConstructRecords(benchmark::State& state) {
    Level* l = level(state);
    if (!l->reader) return;
    const PlistValue& constructs = l->root.get("constructs");
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (const auto& [key, entry] : constructs.entries()) {
            RefPtr<ConstructData> c = ConstructData::initWithData(entry, l->reader.get());
            pieces += c->shapePointLists().size();
            benchmark::DoNotOptimize(c.get());
        }
    }
    state.counters["records"] = static_cast<double>(constructs.size());
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_ConstructRecords)->Unit(benchmark::kMicrosecond);

// A comb: n teeth along the x axis, 4n + 2 vertices, n + 1 convex pieces at least.
std::vector<cpVect> comb(int teeth) {
    std::vector<cpVect> ring = {cpv(0, 0), cpv(0, 20)};
    for (int i = 0; i < teeth; ++i) {
        double x = i * 20.0;
        ring.push_back(cpv(x + 5, 20));
        ring.push_back(cpv(x + 5, 60));
        ring.push_back(cpv(x + 15, 60));
        ring.push_back(cpv(x + 15, 20));
    }
    ring.push_back(cpv(teeth * 20.0, 20));
    ring.push_back(cpv(teeth * 20.0, 0));
    return ring;
}

// The polygon is rebuilt inside the loop, so each iteration times the decomposition from scratch.
// The vertices and pieces counters show how the piece count tracks the vertex count for 4, 16 and
// 64 teeth.
void BM_DecomposeComb(benchmark::State& state) {
    std::vector<cpVect> ring = comb(static_cast<int>(state.range(0)));
    size_t pieces = 0;
    for (auto _ : state) {
        RefPtr<ZLPolygon> p = ZLPolygon::polygonFromPoints(ring.data(), static_cast<int>(ring.size()), nullptr);
        auto parts = p->convexPolygons();
        pieces = parts.size();
        benchmark::DoNotOptimize(parts.data());
    }
    state.counters["vertices"] = static_cast<double>(ring.size());
    state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_DecomposeComb)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The level's outlines made again (edges, query space, sections).
void BM_MakeOutlines(benchmark::State& state) {
    Level* l = level(state);
    if (!l->reader) return;
    for (auto _ : state) {
        for (const auto& [id, record] : l->reader->surfaceOutlines()) {
            auto edges = record->createEdgesForConstruct(nullptr);
            if (edges.empty()) continue;
            auto o = SurfaceOutline::initWithEdges(edges, {}, id, nullptr, true);
            benchmark::DoNotOptimize(o.get());
        }
    }
    state.counters["outlines"] = static_cast<double>(l->outlines.size());
}
BENCHMARK(BM_MakeOutlines)->Unit(benchmark::kMicrosecond);

// One query per probe point and outline; the figure is per query.
template <class Query>
void runQueries(benchmark::State& state, Query query) {
    Level* l = level(state);
    if (!l->reader || l->outlines.empty()) return;
    size_t found = 0;
    for (auto _ : state)
        for (const auto& o : l->outlines)
            for (cpVect p : l->probes) found += query(o.get(), p) ? 1 : 0;
    const double perIteration = static_cast<double>(l->outlines.size() * l->probes.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * perIteration));
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_NearestEdge(benchmark::State& state) {
    // A circle of radius 60 around each probe.
    runQueries(state, [](SurfaceOutline* o, cpVect p) { return o->findEdgesWithCircleAt(p, 60) != nullptr; });
}
BENCHMARK(BM_NearestEdge);

void BM_EdgeWithNormal(benchmark::State& state) {
    // Looks for an edge whose normal points straight up, within 60 of the probe.
    runQueries(state, [](SurfaceOutline* o, cpVect p) { return o->findEdgeWithNormal(cpv(0, 1), p, 60) != nullptr; });
}
BENCHMARK(BM_EdgeWithNormal);

void BM_AimingSearch(benchmark::State& state) {
    runQueries(state, [](SurfaceOutline* o, cpVect p) {
        // Aims from the probe towards a point offset by (30, 40), a direction of length 50, with a
        // reach of 200.
        return static_cast<bool>(o->findClosestEdgesWithDirectionFrom(p, cpvadd(p, cpv(30, 40)), 200));
    });
}
BENCHMARK(BM_AimingSearch);

// A leg's walk of 40 points from each edge's middle, and a fan of 8 steps around it.
void BM_StepWalks(benchmark::State& state) {
    Level* l = level(state);
    if (!l->reader || l->outlines.empty()) return;
    size_t walks = 0;
    for (auto _ : state) {
        for (const auto& o : l->outlines) {
            for (const auto& e : o->edges()) {
                cpVect mid = cpvlerp(e->startPoint(), e->endPoint(), 0.5);
                // The results pass through DoNotOptimize so the walks are not dropped as unused.
                benchmark::DoNotOptimize(e->findNextStepPositionFrom(mid, 40, true).get());
                auto grip = StepPosition::positionAt(e.get(), mid);
                benchmark::DoNotOptimize(e->stepPositionsAround(grip.get(), 10, 8).data());
                ++walks;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(walks));
}
BENCHMARK(BM_StepWalks);

}  // namespace

BENCHMARK_MAIN();
