// The dark-world levels: harder forms of level01, level03 and level05 under a night sky, each with
// goals of its own (a quicker time, the star in a riskier place) and the recorded run that finishes
// it. level03 and level05 are built by their light levels' builders (Levels.cpp) from a harder form;
// level01 is hand-written, so its twin is written here on the same plan: a walled room with a
// ledge and spikes on the ground.
#include "LevelWriter.h"

namespace content {
namespace {

// The night: a dark sky and dim, bluer depth layers; the play plane stays dark for the creature and
// the spikes keep their own colours.
LevelColours night(double hueTop, double hueBottom) {
    return {"{0.3, 0.24, 0.4, 1}", "{0.04, 0.05, 0.13, 1}", hueTop, hueBottom, 0.5, 0.4, 0.42, 0.6};
}

// ---------------------------------------------------------------------------------------------
// level01_dw: level01's room with a wider spike strip and a second one after it, the star over the
// first strip at the top of the jump, and a quicker time for gold.

std::string darkGround() {
    LevelWriter l(2048, 1024);
    const LevelColours colours = night(0.62, 0.7);
    l.sky(colours.skyBottom, colours.skyTop);
    scenery(l, 1.3, 6);
    l.metal("ground", box(60, 0, 1988, 100));
    l.metal("ledge", box(700, 420, 1000, 460));
    l.spikes("spikes", 1210, 100, 1360, 130);
    l.spikes("spikes_far", 1560, 100, 1660, 130);
    l.area("goal", "GOAL_TAG", box(1820, 100, 1900, 200));
    l.sprite("zent_start", "ZENT_TAG", {220, 170});
    l.sprite("star_1", "STAR_TAG", {1285, 200});
    // As in level01: the star is silver, the time gold.
    l.goals(13, true);
    colours.apply(l);
    // Grass clear of the spikes (a tuft is 205 points wide).
    const double grass[][2] = {{300, 100}, {620, 100}, {1000, 100}, {1790, 100}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kDarkGroundRun = R"(# level01_dw: walk right, jump the wide spike strip through the star, land,
# jump the second strip and walk on to the bunny.
60 hold 1900 300
423 release
423 tap 1700 500
430 hold 1900 300
544 release
544 tap 1900 500
550 hold 1900 300
760 release
)";

// ---------------------------------------------------------------------------------------------
// level03_dw: level03 with a wider pit and its star higher over it, spikes on the start plain and on
// the plateau, and a quicker time for silver.

std::string darkShelf() {
    Level03Form f;
    f.pitLeft = 1580;
    f.pitRight = 1740;
    f.star = {1665, 365};
    f.silverSeconds = 20;
    f.moreSpikes = {{640, 160, 760, 190}, {2040, 260, 2140, 290}};
    f.colours = night(0.6, 0.68);
    return level03(f);
}

const char* const kDarkShelfRun = R"(# level03_dw: walk and jump the spikes of the start plain, climb the step, jump
# the wide pit at its near edge (taking the star over it), jump the spikes of the plateau, climb the
# block and walk to the bunny.
60 hold 1700 400
193 release
193 tap 1700 500
200 hold 1700 400
575 release
575 tap 1700 500
582 hold 3100 600
735 release
735 tap 2100 500
742 hold 3100 600
1040 move 3320 380
1300 release
)";

// ---------------------------------------------------------------------------------------------
// level05_dw: level05 with spikes on the plain before the lift shaft and on the cliff, the star
// high over the spiked pit by the bunny's rock, and a quicker time for silver.

std::string darkFerry() {
    Level05Form f;
    f.star = {3530, 795};
    f.silverSeconds = 36;
    f.moreSpikes = {{1950, 220, 2085, 250}, {2520, 620, 2620, 650}};
    f.colours = night(0.6, 0.72);
    return level05(f);
}

const char* const kDarkFerryRun = R"(# level05_dw: level05's run with two more jumps: the jump onto the lift leaves
# from before the spikes at the shaft, and one over the spikes on the cliff; the leap from the bar
# to the bunny's rock takes the star.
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
1140 hold 2090 400
1202 release
1202 tap 2300 400
1282 hold 1900 300
1300 release
1550 hold 2400 700
1562 release
1562 tap 2400 700
1700 hold 3150 700
1710 release
1710 tap 2700 800
1717 hold 3150 700
1985 release
2085 hold 3800 700
2100 release
2100 tap 3800 700
2150 hold 3800 700
2255 release
2255 tap 3800 700
2320 hold 3830 700
2370 release
)";

}  // namespace

LevelDef darkGroundLevel() { return {"level01_dw", darkGround, kDarkGroundRun}; }
LevelDef darkShelfLevel() { return {"level03_dw", darkShelf, kDarkShelfRun}; }
LevelDef darkFerryLevel() { return {"level05_dw", darkFerry, kDarkFerryRun}; }

}  // namespace content
