// level08: enemies and their spawners, at dusk in a violet wood. A nest on the start plain sends
// walking roaches along it, a ditch swallows the rolling roaches that a nest on the hill sends down
// the ramp, a mine floats over the ditch, and a nest by the bunny shoots flying shredders over the
// spiked pit before the bunny's ledge. Nothing here can be eaten or fought: the creature jumps the
// roaches and times its jump over the pit between two shredders.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "LevelWriter.h"

namespace content {
namespace {

// An enemy spawner record: it launches `kind` from `at` against its rotation (0 degrees launches to
// the left, 180 to the right) at `speed`, `inWave` creatures a wave, the first wave after `offset`
// seconds. A mine stays where it is made.
void spawner(LevelWriter& l, const std::string& id, Pt at, double rotDegrees, const std::string& kind, double speed,
             int inWave, double betweenCreatures, double betweenWaves, double offset, double ghostTime) {
    PlistValue c = PlistValue::dict();
    c.set("creatureType", kind);
    c.set("creaturesInWave", std::to_string(inWave));
    c.set("delayBetweenCreatures", num(betweenCreatures));
    c.set("delayBetweenWaves", num(betweenWaves));
    c.set("ghostTimeAfterSpawn", num(ghostTime));
    c.set("initialJumpSpeed", num(speed));
    c.set("offset", num(offset));
    PlistValue& s = l.sprite(id, "ENEMY_SPAWNER_TAG", at, c);
    s.set("rot", num(rotDegrees));
}

// The nest an enemy comes out of: a round burrow on a crooked stalk from the ground, a silhouette in
// the play plane like the ground itself, with tufts growing on it. Nothing collides with it.
void nest(LevelWriter& l, const std::string& id, Pt at, double r, double groundY) {
    const double w = std::max(8.0, std::round(r * 0.35));
    l.fill(id + "_stalk", {{at.x - w, at.y}, {at.x + w, at.y}, {at.x + w * 1.6, groundY - 10}, {at.x - w * 1.6, groundY - 10}}, 0);
    l.fill(id + "_burrow", circle(at, r, 18), 0);
    l.deco(id + "_tuft", "grass_tuft.png", "tiles_front", 1, {at.x, at.y + r - 4}, 0.3);
}

std::string level08() {
    LevelWriter l(3800, 1400);
    l.sky("{0.86, 0.55, 0.62, 1}", "{0.16, 0.12, 0.34, 1}");
    scenery(l, 5.3, 7);
    // One outline for the ground: the start plain with the roaches' walk, the ditch, the ramp up to
    // the hill, the spiked pit and the bunny's ledge.
    l.metal("ground", {{60, 200}, {1700, 200}, {1700, 60}, {1820, 60}, {1820, 200}, {2500, 470}, {2920, 470},
                       {2920, 330}, {3080, 330}, {3080, 470}, {3740, 470}, {3740, 0}, {60, 0}});
    l.spikes("ditch_spikes", 1700, 60, 1820, 90);
    l.spikes("pit_spikes", 2920, 330, 3080, 360);
    // The shredders die on this hanging wall, so they never reach the ramp.
    l.metal("shield", {{2700, 1340}, {2760, 1340}, {2766, 612}, {2748, 575}, {2718, 582}, {2696, 616}});

    // Walking roaches along the start plain, one every few seconds, from a nest at its end.
    nest(l, "walker_nest", {1600, 300}, 30, 200);
    spawner(l, "walker_spawner", {1600, 300}, 0, "WALKING_ROACH", 4, 1, 0, 9, 0, 0);
    // Rolling roaches from a nest on the hill, down the ramp and into the ditch.
    nest(l, "roller_nest", {2820, 560}, 30, 470);
    spawner(l, "roller_spawner", {2820, 560}, 0, "ROLLING_ROACH", 70, 1, 0, 8, 1, 0);
    // A mine floating over the ditch.
    spawner(l, "mine_spawner", {1760, 370}, 0, "MINE", 0, 1, 0, 100000, 0, 0);
    // Flying shredders over the pit, from a nest in the bunny's wall, straight to the left.
    nest(l, "shredder_nest", {3660, 590}, 26, 470);
    spawner(l, "shredder_spawner", {3660, 590}, 0, "FLYING_SHREDDER", 260, 2, 0.6, 3, 0.5, 0.3);

    l.area("goal", "GOAL_TAG", box(3460, 470, 3540, 570));
    l.sprite("zent_start", "ZENT_TAG", {260, 270});
    l.sprite("star_1", "STAR_TAG", {3000, 550});
    l.goals(40);
    l.colours(0.76, 0.93, 0.4, 0.35, 0.5, 0.8);
    const double grass[][2] = {{180, 200}, {480, 200}, {820, 200}, {1180, 200}, {1480, 200},
                               {2640, 470}, {2820, 470}, {3300, 470}, {3650, 470}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kLevel08Run = R"(# level08: walk along the plain and jump the walking roach that comes from its nest, jump the ditch
# under the mine (a rolling roach drops into it meanwhile), walk up the ramp and jump the rolling
# roach at its top, walk the hill under the shield and jump the spiked pit just after a pair of
# shredders has passed (the star hangs over the pit; the next pair flies over the landing creature),
# and walk to the bunny.
60 hold 1700 400
427 release
427 tap 1400 800
437 hold 3500 600
568 release
568 tap 1800 500
580 hold 3500 600
898 release
898 tap 2600 700
910 hold 3500 600
1118 release
1118 tap 3000 700
1130 hold 3500 600
1420 release
)";

}  // namespace

LevelDef enemyLevel() { return {"level08", level08, kLevel08Run}; }

}  // namespace content
