#include "GhostRuns.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "LevelWriter.h"
#include "PlistOut.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace content {
namespace {

// One world step of the game, in seconds, and the creature's walking speed in points a second.
constexpr double kStep = 0.85 / 60.0;
constexpr double kWalkSpeed = 190.0;
// A ghost's jump: its take-off speed upwards and the pull that brings it down, in points a second
// (squared); about two thirds of a second in the air and some sixty points high.
constexpr double kJumpSpeed = 400.0;
constexpr double kJumpPull = 1300.0;
// Half the height of the walking picture (40 points at the drawing scale 0.54): the walking
// sprite is drawn centred on the frame's position, so its feet touch the hill this far below it.
constexpr double kWalkHalfHeight = 20.0 * 0.54;
// The time a run file says it was made: a fixed moment, so the bytes never change.
constexpr int64_t kCreatedAt = 1765756800;

// The camera's view is 1024 points wide and follows the creature, held inside the level; the
// hills at depth -1500 are drawn shifted by 0.15 times the camera's offset, while the ghost layer is
// drawn without a shift.
constexpr double kViewWidth = 1024.0;
constexpr double kNearHillParallax = 0.15;

// The hill line a ghost runs on, in the coordinates its layer draws in. A ghost at x is seen
// mostly when the camera is centred near it, and the hills then show the hill point x minus their
// parallax shift: the ghost walks on that point's height, so it stands on the hill it is seen on
// (a little off only near the screen's edges).
struct HillLine {
    double base = 0, amp = 0, phase = 0;
    double levelWidth = 0;
    double hillX(double x) const {
        const double camera = std::clamp(x - kViewWidth / 2, 0.0, std::max(0.0, levelWidth - kViewWidth));
        return x - kNearHillParallax * camera;
    }
    double y(double x) const { return hillHeight(hillX(x), base, amp, phase); }
    double slope(double x) const { return (y(x + 0.5) - y(x - 0.5)); }
};

// One run to synthesise: from `fromX` to `toX` on the hill line, jumping where `jumps` says (as
// x positions of take-off), walking at `pace` times the creature's speed.
struct RunPlan {
    const char* id;
    double fromX, toX, pace;
    std::vector<double> jumps;
    double scale, scaleVar;
    int copies;
    bool even;          // copies spread evenly along the run, else meanDistance ± distanceVar apart
    double meanDistance, distanceVar;
    int maxWaitFrames;
};

struct LevelPlan {
    const char* level;
    HillLine hills;
    std::vector<RunPlan> runs;
};

std::string fixed2(double v) {
    // Two decimals are plenty for a position drawn in the background; "-0.00" would read the same
    // but is written as "0.00".
    const std::string s = fmt::format("{:.2f}", v);
    return s == "-0.00" ? std::string("0.00") : s;
}

std::string frameText(int type, double x, double y, double vx, double vy) {
    return fmt::format("{}={{{}, {}}}={{{}, {}}}", type, fixed2(x), fixed2(y), fixed2(vx), fixed2(vy));
}

// The frames of one run: walking frames (type 0, the velocity is the hill's unit normal) along the
// hill line, one a world step, and jumps as parabolas (type 2, the real velocity) that end where
// they come down onto the hill again.
std::vector<std::string> synthesise(const HillLine& hill, const RunPlan& plan, double scale) {
    std::vector<std::string> frames;
    const double lift = kWalkHalfHeight * scale;
    const double stride = kWalkSpeed * plan.pace * kStep;
    size_t nextJump = 0;
    double x = plan.fromX;
    while (x < plan.toX) {
        const double s = hill.slope(x);
        const double len = std::sqrt(1 + s * s);
        const double nx = -s / len, ny = 1 / len;
        if (nextJump < plan.jumps.size() && x >= plan.jumps[nextJump]) {
            ++nextJump;
            double px = x + nx * lift, py = hill.y(x) + ny * lift;
            const double vx = kWalkSpeed * plan.pace;
            double vy = kJumpSpeed;
            // In the air until it comes down onto the hill (at most four seconds).
            for (int i = 0; i < 280; ++i) {
                frames.push_back(frameText(2, px, py, vx, vy));
                px += vx * kStep;
                vy -= kJumpPull * kStep;
                py += vy * kStep;
                if (vy < 0 && py - lift <= hill.y(px)) break;
            }
            // Back on the hill below where it came down: the walking frames hang the body off the
            // hill along its normal, so the foot point lies that much behind the body.
            const double ls = hill.slope(px);
            x = px + ls / std::sqrt(1 + ls * ls) * lift;
            continue;
        }
        frames.push_back(frameText(0, x + nx * lift, hill.y(x) + ny * lift, nx, ny));
        // The same distance along the hill every step, however steep it is.
        x += stride / len;
    }
    return frames;
}

PlistValue runEntry(const HillLine& hill, const RunPlan& plan, int* frameCount) {
    const std::vector<std::string> frames = synthesise(hill, plan, plan.scale);
    std::string data;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i) data += '|';
        data += frames[i];
    }
    if (frameCount) *frameCount = static_cast<int>(frames.size());
    PlistValue r = PlistValue::dict();
    r.set("id", plan.id);
    r.set("targetLayer", "Background");
    r.set("nZents", fmt::format("{}", plan.copies));
    r.set("evenDistribution", plan.even ? "true" : "false");
    r.set("startOffset", "0");
    r.set("startFromBeginning", "false");
    r.set("maxWaitFrames", fmt::format("{}", plan.maxWaitFrames));
    r.set("meanDistance", fixed2(plan.meanDistance));
    r.set("distanceVar", fixed2(plan.distanceVar));
    r.set("scale", fixed2(plan.scale));
    r.set("scaleVar", fixed2(plan.scaleVar));
    r.set("runOffset", "0");
    r.set("startFrameNdx", "0");
    r.set("createdAt", static_cast<long long>(kCreatedAt));
    r.set("frameData", data);
    return r;
}

// The near hills of a level's scenery (LevelWriter.h `kSceneryLayers`), drawn at depth -1500 like the
// "Background" ghost layer, in a level this wide.
HillLine nearHills(double levelPhase, double levelWidth) {
    const SceneryLayer& near = kSceneryLayers[2];
    return HillLine{near.base, near.amp, levelPhase + near.phaseOffset, levelWidth};
}

const std::vector<LevelPlan>& plans() {
    static const std::vector<LevelPlan> all = {
        // level03 (scenery phase 0.4, 3400 wide): a steady runner that jumps now and then, and a
        // quicker pair that hops often.
        {"level03",
         nearHills(0.4, 3400),
         {{"hill_runner", -120, 3520, 1.0, {420, 1180, 1900, 2650, 3150}, 1.15, 0.1, 3, true, 0, 0, 90},
          {"hill_hopper", -120, 3520, 1.25, {250, 700, 1120, 1600, 2050, 2480, 2900, 3300}, 1.0, 0.1, 2, false, 5,
           2, 60}}},
        // level04 (scenery phase 2.2, 3600 wide): its ground lies low, so the hills show along the
        // whole level.
        {"level04",
         nearHills(2.2, 3600),
         {{"hill_runner", -120, 3720, 1.0, {520, 1350, 2100, 2900}, 1.15, 0.1, 3, true, 0, 0, 90},
          {"hill_hopper", -120, 3720, 1.25, {300, 760, 1200, 1650, 2150, 2600, 3050, 3450}, 1.0, 0.1, 2, false, 5,
           2, 60}}},
        // level05 (scenery phase 4.0, 3900 wide): the hills show over its first half; behind the
        // cliff the ghosts run on unseen.
        {"level05",
         nearHills(4.0, 3900),
         {{"hill_runner", -120, 4020, 1.0, {600, 1500, 2300, 3100, 3700}, 1.15, 0.1, 3, true, 0, 0, 90},
          {"hill_hopper", -120, 4020, 1.2, {350, 900, 1400, 1950, 2500, 3000, 3500}, 1.0, 0.1, 2, false, 6, 2,
           60}}},
    };
    return all;
}

const LevelPlan* planOf(const std::string& level) {
    for (const LevelPlan& p : plans())
        if (level == p.level) return &p;
    return nullptr;
}

}  // namespace

std::vector<std::string> ghostRunLevels() {
    std::vector<std::string> out;
    for (const LevelPlan& p : plans()) out.emplace_back(p.level);
    return out;
}

std::vector<GhostRunEntry> ghostRunEntries(const std::string& level) {
    std::vector<GhostRunEntry> out;
    const LevelPlan* plan = planOf(level);
    if (!plan) return out;
    for (const RunPlan& r : plan->runs) {
        int frames = 0;
        (void)runEntry(plan->hills, r, &frames);
        out.push_back({r.id, frames, r.copies});
    }
    return out;
}

std::string ghostRunFileText(const std::string& level) {
    const LevelPlan* plan = planOf(level);
    if (!plan) return {};
    PlistValue root = PlistValue::array();
    for (const RunPlan& r : plan->runs) root.push(runEntry(plan->hills, r, nullptr));
    std::vector<uint8_t> xml = Plist::toXml(root);
    return std::string(xml.begin(), xml.end());
}

bool writeGhostRuns(const std::filesystem::path& dir) {
    bool ok = true;
    for (const LevelPlan& p : plans()) {
        PlistValue root = PlistValue::array();
        for (const RunPlan& r : p.runs) root.push(runEntry(p.hills, r, nullptr));
        ok = writePlist(dir / (std::string(p.level) + "_sr.xml"), root) && ok;
    }
    return ok;
}

}  // namespace content
