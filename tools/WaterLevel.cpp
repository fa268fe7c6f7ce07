// level06: water, wind and a trigger with the level's script. A pool too wide to jump lies between
// the start and a high cliff; an updraft over the pool carries the creature up and across (the
// star floats in it). On the cliff a pressure plate, a trigger area, fires the event that the
// level's script turns into the gate's start: the gate rises into the ceiling and lets the creature
// through to the bunny.
#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "LevelWriter.h"

namespace content {
namespace {

constexpr double kWidth = 3800, kHeight = 1500;
// The start plain, the pool, the cliff beyond it.
constexpr double kPlainTop = 220, kPoolLeft = 1000, kPoolRight = 1800, kPoolFloor = 40, kWaterTop = 190;
constexpr double kCliffTop = 560;
// The updraft over the pool and how high it reaches.
constexpr double kWindBottom = 240, kWindTop = 700;
// The pressure plate and the gate behind it.
constexpr double kPlateLeft = 2150, kPlateRight = 2330, kGateLeft = 2600, kGateRight = 2650, kGateRise = 420;

std::string level06() {
    LevelWriter l(kWidth, kHeight);
    // A flooded cave.
    scenery(l, 5.3, 7, Area::Cave);
    const double ceiling = kHeight - 60;
    // One outline for the ground: the start plain, the pool's basin, the cliff and its top up to the
    // right wall.
    l.metal("ground", {{60, kPlainTop}, {kPoolLeft, kPlainTop}, {kPoolLeft, kPoolFloor}, {kPoolRight, kPoolFloor},
                       {kPoolRight, kCliffTop}, {kWidth - 60, kCliffTop}, {kWidth - 60, 0}, {60, 0}});
    // The cliff's face over the pool is spiked: the creature must come over it, not up it.
    l.spikes("cliff_spikes", kPoolRight - 16, kWaterTop + 20, kPoolRight, kCliffTop - 20, true);
    // The pool: the water's surface is its top edge, drawn by its own triangles.
    l.area("pool", "WATER_TAG", box(kPoolLeft, kPoolFloor, kPoolRight, kWaterTop));
    // The game draws no water of its own: the pool shows as a deep blue fill just behind the play
    // plane, at a depth that does not scroll against it. (The fills of that depth band share one
    // colour, so the plate below is drawn in the same blue.)
    l.fill("pool_body", box(kPoolLeft, kPoolFloor, kPoolRight, kWaterTop), -90, 20, 5);
    // The updraft over the pool, blowing up and a little to the right. Its path runs from the area's
    // foot along the wind and gives the streaks their direction and length.
    const double windAngle = 90 * M_PI / 180;
    const Pt windFoot{std::round((kPoolLeft + kPoolRight) / 2), kWindBottom};
    const double windLength = kWindTop - windFoot.y;
    // A path is only read with a speed; this one is too slow to move the area in a level's time.
    PlistValue still = PlistValue::dict();
    still.set("speed", "0.001");
    PlistValue& wind =
        l.area("updraft", "WIND_AREA_TAG", box(kPoolLeft + 20, kWindBottom, kPoolRight - 20, kWindTop), still);
    wind.set("pos", vec(windFoot));
    wind.set("path_id", "path_updraft");
    wind.set("scale_x", "1");
    wind.set("scale_y", num((kPoolRight - kPoolLeft - 40) / 100));
    l.path("path_updraft", {windFoot, {std::round(windFoot.x + windLength * std::cos(windAngle) / std::sin(windAngle)),
                                       kWindTop}});
    // The pressure plate: a trigger area over a plate drawn on the cliff, fired when the creature
    // walks onto it.
    PlistValue plate = PlistValue::dict();
    PlistValue enter = PlistValue::array();
    enter.push("OPEN_GATE");
    plate.set("enterEvents", enter);
    plate.set("eventRepeatable", "false");
    plate.set("onlyIfZentWalks", "true");
    l.area("plate_trigger", "TRIGGER_AREA_TAG", box(kPlateLeft, kCliffTop, kPlateRight, kCliffTop + 120), plate);
    l.fill("plate", box(kPlateLeft + 10, kCliffTop - 4, kPlateRight - 10, kCliffTop + 7), -90, 20, 5);
    // The gate: from the cliff to the ceiling, so that nothing passes it; the script starts it, and
    // it rises into the ceiling.
    PlistValue gate = PlistValue::dict();
    gate.set("speed", "160");
    gate.set("startOnEvent", "GATE_GO");
    const Pt gateCentre{(kGateLeft + kGateRight) / 2, std::round((kCliffTop - 40 + ceiling) / 2)};
    l.metal("gate", box(kGateLeft, kCliffTop - 40, kGateRight, ceiling), gate).set("path_id", "path_gate");
    l.path("path_gate", {gateCentre, {gateCentre.x, gateCentre.y + kGateRise}});
    // The level's script: the plate's event starts the gate after a short wait, with the lock's sound.
    PlistValue script = PlistValue::dict();
    script.set("scriptFile", "level06_script");
    l.sprite("script", "SCRIPT_TAG", {150, kHeight - 300}, script);

    l.area("goal", "GOAL_TAG", box(3400, kCliffTop, 3480, kCliffTop + 100));
    l.sprite("zent_start", "ZENT_TAG", {300, kPlainTop + 70});
    l.sprite("star_1", "STAR_TAG", {1500, 1000});
    l.goals(40);
    // Faint mist rising off the pool drifts through the middle depth of the cave.
    mist(l, "mist", {-300, 420}, {4100, 480}, "0.07");
    // Grass in front of the play plane, thick reeds at the pool's rims.
    const double grass[][3] = {{180, kPlainTop, 0.8},   {480, kPlainTop, 0.8},  {820, kPlainTop, 0.8},
                               {940, kPlainTop, 1.1},   {1880, kCliffTop, 1.1}, {2000, kCliffTop, 0.8},
                               {2450, kCliffTop, 0.8},  {2900, kCliffTop, 0.8}, {3250, kCliffTop, 0.8},
                               {3650, kCliffTop, 0.8}};
    for (size_t i = 0; i < std::size(grass); ++i)
        l.deco(fmt::format("grass_{}", i), groundTuft(l.mapArea()), "tiles_front", 1, {grass[i][0], grass[i][1] + 12 * grass[i][2] / 0.8},
               grass[i][2], 0, i % 2 == 1);
    return l.text();
}

std::string level06Script() {
    PlistValue entries = PlistValue::array();
    auto entry = [&](const char* delay, const char* start, const char* shoot, const char* data) {
        PlistValue e = PlistValue::dict();
        e.set("delay", delay);
        if (data) e.set("eventData", data);
        e.set("shootEvent", shoot);
        e.set("startEvent", start);
        entries.push(e);
    };
    entry("0.5", "OPEN_GATE", "GATE_GO", nullptr);
    entry("0", "OPEN_GATE", "PLAY_SOUND", "DWOA_LOCK_OPEN");
    std::vector<uint8_t> bytes = Plist::toXml(entries);
    return std::string(bytes.begin(), bytes.end());
}

const char* const kLevel06Run = R"(# level06: walk to the pool's edge and jump into the updraft; it lifts the
# creature over the water (taking the star) to the cliff; walk onto the plate, wait for the gate
# and walk to the bunny.
60 hold 1100 400
320 release
320 tap 1300 600
690 hold 3440 650
1300 release
)";

}  // namespace

LevelDef waterLevel() {
    return {"level06", level06, kLevel06Run, [] { return std::map<std::string, std::string>{{"level06_script.xml", level06Script()}}; }};
}

}  // namespace content
