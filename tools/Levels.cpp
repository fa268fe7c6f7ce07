#include "Levels.h"

#include "LevelWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "ContentFiles.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace content {
namespace {

// ---------------------------------------------------------------------------------------------
// The runs of the hand-written levels (content/level01.cpd, content/level02.cpd).

const char* const kLevel01Run = R"(# level01: walk left and up the wall, along the ceiling over the ledge, drop onto
# the ledge through the star, walk and jump off its end over the spike strip, and walk on to the
# bunny (the quick time is the gold goal).
60 hold 0 150
130 move 0 1100
460 move 860 1100
740 release
740 tap 850 400
760 hold 1900 300
888 release
888 tap 1900 600
895 hold 1900 300
1250 release
)";

const char* const kLevel02Run = R"(# level02: walk left and up the wall and along the ceiling to over the turning bar;
# drop from the ceiling when the bar comes level below, through the star onto the bar, ride it round
# to its low right end and leap off it over the gate, walk down the gate's far side and on to the
# bunny (the star is the gold goal).
60 hold 0 150
130 move 0 1100
460 move 1460 1100
1060 release
1060 tap 1440 400
1070 hold 2400 300
1360 release
1360 tap 2000 500
1370 hold 2400 300
1520 move 2060 -200
1635 release
1640 hold 2400 300
1900 release
)";

}  // namespace

// ---------------------------------------------------------------------------------------------
// level03: walking and jumping. A flat start, a step to walk up, a narrow spike pit to jump over
// (its star hangs over the pit, within a jump), a pillar to climb over, and a high shelf with the
// goal bunny. Its dark-world twin (DarkLevels.cpp) is a harder form of the same level.

std::string level03(const Level03Form& f) {
    LevelWriter l(3400, 1300);
    scenery(l, 0.4, 8);
    // The ground is one outline, so that no hidden edge lies between its parts: a start plain, a
    // step, the spike pit, a plateau, a tall block and the bunny's shelf.
    l.metal("ground", {{60, 160}, {1000, 160}, {1000, 260}, {f.pitLeft, 260}, {f.pitLeft, 120}, {f.pitRight, 120},
                       {f.pitRight, 260}, {2450, 260}, {2450, 420}, {2650, 420}, {2770, 330}, {3340, 330}, {3340, 0}, {60, 0}});
    l.spikes("pit_spikes", f.pitLeft, 120, f.pitRight, 150);
    moreSpikes(l, f.moreSpikes);
    l.area("goal", "GOAL_TAG", box(3080, 330, 3160, 430));
    l.sprite("zent_start", "ZENT_TAG", {260, 230});
    l.sprite("star_1", "STAR_TAG", f.star);
    l.goals(f.silverSeconds);
    // A harder twin brings its own night colours over the area's.
    if (f.colours.skyBottom) f.colours.apply(l);
    // Decorations in front of the play plane: grass on the ground and a pillar by the pit.
    const double grass[][2] = {{180, 160}, {520, 160}, {860, 160}, {1150, 260}, {1420, 260},
                               {1850, 260}, {2200, 260}, {2800, 330}, {3250, 330}};
    grassTuftsClearOf(l, grass, f.moreSpikes);
    return l.text();
}

namespace {

const char* const kLevel03Run = R"(# level03: walk to the step, climb it, run and jump the pit (taking the star),
# walk over the plateau, climb the block and walk to the bunny.
60 hold 1700 400
566 release
566 tap 1700 500
640 hold 3100 600
1040 move 3320 380
1300 release
)";

// ---------------------------------------------------------------------------------------------
// level04: ropes and swinging. A chasm with a spiked floor, too wide for a jump, under four beams
// to throw the rope at and swing from one to the next; the star hangs between the beams.

std::string level04() {
    LevelWriter l(3600, 1400);
    scenery(l, 2.2, 9, Area::Cave);
    l.metal("ground", {{60, 200}, {900, 200}, {900, 60}, {1840, 60}, {1840, 200}, {3540, 200}, {3540, 0}, {60, 0}});
    l.spikes("chasm_spikes", 900, 60, 1840, 90);
    const double beams[] = {1060, 1290, 1520, 1750};
    for (size_t i = 0; i < std::size(beams); ++i) {
        const double x = beams[i];
        l.metal(fmt::format("beam_{}", i), box(x - 70, 430, x + 70, 470));
        // The beam hangs from the ceiling on two rods drawn in the play plane.
        l.fill(fmt::format("beam_{}_rod_a", i), box(x - 50, 470, x - 42, 1340), 0);
        l.fill(fmt::format("beam_{}_rod_b", i), box(x + 42, 470, x + 50, 1340), 0);
    }
    l.area("goal", "GOAL_TAG", box(3300, 200, 3380, 300));
    l.sprite("zent_start", "ZENT_TAG", {300, 270});
    l.sprite("star_1", "STAR_TAG", {1445, 280});
    l.goals(30);
    // Faint mist drifting slowly through the middle depth of the cave, over the chasm and along the level.
    mist(l, "mist", {-300, 380}, {3900, 440}, "0.07");
    const double grass[][2] = {{200, 200}, {560, 200}, {820, 200}, {2100, 200}, {2500, 200}, {2900, 200}, {3450, 200}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kLevel04Run = R"(# level04: run to the chasm and jump, throw the rope at the first beam, and
# at each forward swing let go and throw it at the next beam (the star hangs in the third swing);
# let go of the last beam over the far edge and walk to the bunny.
60 hold 1100 400
282 release
282 tap 1100 500
322 tap 1040 520
370 tap 1200 400
398 tap 1250 470
460 tap 1400 400
485 tap 1470 470
580 tap 1600 400
605 tap 1700 470
680 tap 1900 400
760 hold 3500 300
1320 release
)";

}  // namespace

// ---------------------------------------------------------------------------------------------
// level05: moving parts. A platform ferries the creature over a spiked chasm, a piston pumps on the
// plain after it, a lift carries it up past a spiked wall to a cliff, and a slowly turning bar
// bridges the spiked pit between the cliff and the bunny's rock.

std::string level05(const Level05Form& f) {
    LevelWriter l(3900, 1400);
    scenery(l, 4.0, 9, Area::Cave);
    // One outline for the ground: the start, the chasm, the plain, the lift shaft, the cliff, the pit
    // and the bunny's rock.
    l.metal("ground", {{60, 220}, {700, 220}, {700, 60}, {1300, 60}, {1300, 220}, {2100, 220}, {2100, 60},
                       {2300, 60}, {2300, 620}, {3200, 620}, {3200, 60}, {3600, 60}, {3600, 620}, {3840, 620},
                       {3840, 0}, {60, 0}});
    l.spikes("chasm_spikes", 700, 60, 1300, 90);
    l.spikes("shaft_spikes", 2100, 60, 2300, 90);
    l.spikes("wall_spikes", 2284, 260, 2300, 590, true);
    l.spikes("pit_spikes", 3200, 60, 3600, 90);
    moreSpikes(l, f.moreSpikes);
    // The ferry: a platform on a path across the chasm, back and forth.
    PlistValue ferry = PlistValue::dict();
    ferry.set("comeBackFromEnd", "true");
    ferry.set("speed", "90");
    l.metal("ferry", box(710, 180, 870, 220), ferry).set("path_id", "path_ferry");
    l.path("path_ferry", {{790, 200}, {1210, 200}});
    // The piston on its crank over the plain.
    PlistValue crank = PlistValue::dict();
    crank.set("rotationSpeed", "70");
    l.sprite("piston_crank", "EMPTY_TAG", {1700, 440}, crank);
    PlistValue piston = PlistValue::dict();
    piston.set("pathParent", "piston_crank");
    piston.set("pistonAxisStartPoint", "{1700, 240}");
    piston.set("pistonEndPoint", "{1700, 560}");
    l.metal("piston", box(1620, 340, 1780, 380), piston);
    l.fill("piston_wheel", circle({1700, 440}, 60, 18), 0);
    // The lift in its shaft, up and down.
    PlistValue lift = PlistValue::dict();
    lift.set("comeBackFromEnd", "true");
    lift.set("speed", "90");
    l.metal("lift", box(2104, 180, 2256, 220), lift).set("path_id", "path_lift");
    l.path("path_lift", {{2180, 200}, {2180, 600}});
    // The turning bar over the pit, on its hub.
    PlistValue bar = PlistValue::dict();
    bar.set("rotationSpeed", "12");
    l.metal("bar", box(3170, 600, 3630, 630), bar);
    l.fill("bar_hub", circle({3400, 615}, 26, 14), 0);
    l.area("goal", "GOAL_TAG", box(3700, 620, 3780, 720));
    l.sprite("zent_start", "ZENT_TAG", {300, 290});
    l.sprite("star_1", "STAR_TAG", f.star);
    l.goals(f.silverSeconds);
    if (f.colours.skyBottom) f.colours.apply(l);
    const double grass[][2] = {{200, 220}, {520, 220}, {1450, 220}, {1950, 220}, {2450, 620}, {2950, 620}, {3700, 620}};
    grassTuftsClearOf(l, grass, f.moreSpikes);
    return l.text();
}

namespace {

const char* const kLevel05Run = R"(# level05: wait for the ferry, jump onto it, ride it over the chasm and jump off;
# walk under the piston, jump onto the lift, ride it up and jump onto the cliff (the star lies on
# it); wait for the bar to come level, jump onto it, walk and jump again onto the bunny's rock.
60 hold 560 400
200 release
600 hold 1100 400
657 release
657 tap 1000 400
755 hold 700 300
770 release
930 hold 1600 300
950 release
950 tap 1600 300
1120 hold 2090 400
1202 release
1202 tap 2300 400
1282 hold 1900 300
1300 release
1550 hold 2400 700
1562 release
1562 tap 2400 700
1660 hold 3150 700
2000 release
2085 hold 3800 700
2100 release
2100 tap 3800 700
2150 hold 3800 700
2255 release
2255 tap 3800 700
2320 hold 3830 700
2370 release
)";

const std::vector<LevelDef>& defs() {
    static const std::vector<LevelDef> d = [] {
        std::vector<LevelDef> all = {tutorialLevel01(), {"level03", [] { return level03(); }, kLevel03Run},
                                     {"level04", level04, kLevel04Run}, {"level05", [] { return level05(); }, kLevel05Run},
                                     tutorialLevel10()};
        for (LevelDef (*later)() : {waterLevel, chainLevel, enemyLevel, slimeLevel, bossLevel}) all.push_back(later());
        // The dark-world twins last: the map reaches them through their light levels' nodes.
        for (LevelDef (*dark)() : {darkGroundLevel, darkShelfLevel, darkFerryLevel}) all.push_back(dark());
        return all;
    }();
    return d;
}

}  // namespace

const std::vector<GeneratedLevel>& generatedLevels() {
    static const std::vector<GeneratedLevel> levels = [] {
        std::vector<GeneratedLevel> out = {{"level01", kLevel01Run, true}, {"level02", kLevel02Run, true}};
        for (const LevelDef& d : defs()) out.push_back({d.name, d.run});
        return out;
    }();
    return levels;
}

std::string levelFileText(const std::string& name) {
    for (const LevelDef& d : defs())
        if (name == d.name) return d.file();
    return {};
}

bool writeLevels(const std::filesystem::path& dir) {
    bool ok = true;
    for (const LevelDef& d : defs()) {
        const std::string text = d.file();
        if (text.empty()) {
            zlog::error("level {}: no level file made", d.name);
            ok = false;
            continue;
        }
        ok = writeFile(dir / (std::string(d.name) + ".cpd"), text) && ok;
        if (d.extraFiles)
            for (const auto& [fileName, fileText] : d.extraFiles()) ok = writeFile(dir / fileName, fileText) && ok;
    }
    return ok;
}

}  // namespace content
