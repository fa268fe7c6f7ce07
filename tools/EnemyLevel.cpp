// level08: enemies and their spawners, among ruins. A mine hovers low over the start
// plain, a nest on the plain sends walking roaches along it, a ditch swallows the rolling roaches that
// a nest on the hill sends down the ramp, and a nest by the bunny shoots flying shredders over the
// spiked pit before the bunny's ledge, where they shatter on the pit's far wall. Nothing here can be
// eaten or fought: the creature jumps the mine and the roaches, and times its jump over the pit so
// that it drops onto the ledge between two shredders.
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
    scenery(l, 3.1, 7, Area::Ruins);
    // One outline for the ground: the start plain with the roaches' walk, the ditch, the ramp up to
    // the hill, the spiked pit and the bunny's ledge, lower than the hill.
    l.metal("ground", {{60, 200}, {1700, 200}, {1700, 60}, {1820, 60}, {1820, 200}, {2500, 470}, {2920, 470},
                       {2920, 260}, {3080, 260}, {3080, 400}, {3740, 400}, {3740, 0}, {60, 0}});
    l.spikes("ditch_spikes", 1700, 60, 1820, 90);
    l.spikes("pit_spikes", 2920, 260, 3080, 290);

    // A mine hovering low over the plain, at the height of the walking creature's body (and just above
    // the walking roaches, which pass under it): the creature jumps over it.
    spawner(l, "mine_spawner", {820, 238}, 0, "MINE", 0, 1, 0, 100000, 0, 0);
    // Walking roaches along the start plain, one every few seconds, from a nest at its end.
    nest(l, "walker_nest", {1600, 300}, 30, 200);
    spawner(l, "walker_spawner", {1600, 300}, 0, "WALKING_ROACH", 4, 1, 0, 9, 0, 0);
    // Rolling roaches from a nest on the hill, down the ramp and into the ditch.
    nest(l, "roller_nest", {2820, 560}, 30, 470);
    spawner(l, "roller_spawner", {2820, 560}, 0, "ROLLING_ROACH", 70, 1, 0, 8, 1, 0);
    // Flying shredders in pairs from a nest on the ledge, straight to the left, just over a walking
    // creature's head and through the fall of one that jumps down from the hill; they shatter on the
    // hill's face above the pit. The bunny sits behind the nest, out of their way.
    nest(l, "shredder_nest", {3380, 480}, 26, 400);
    spawner(l, "shredder_spawner", {3380, 480}, 0, "FLYING_SHREDDER", 260, 2, 0.6, 3, 0.5, 0.3);

    l.area("goal", "GOAL_TAG", box(3560, 400, 3640, 500));
    l.sprite("zent_start", "ZENT_TAG", {260, 270});
    l.sprite("star_1", "STAR_TAG", {3000, 550});
    l.goals(40);
    const double grass[][2] = {{180, 200}, {480, 200}, {1180, 200}, {1480, 200}, {2640, 470},
                               {2820, 470}, {3200, 400}, {3480, 400}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kLevel08Run = R"(# level08: walk along the plain and jump the hovering mine, jump the walking roach that comes
# from its nest, jump the ditch (a rolling roach drops into it meanwhile), walk up the ramp and jump
# the rolling roach at its top, walk the hill and jump the spiked pit just after a pair of shredders
# has passed under the jump (the star hangs over the pit), dropping through their lane onto the
# ledge; stop there (a hold straight up brakes) while the next pair flies over, and walk on to the
# bunny.
60 hold 1700 400
234 release
234 tap 1000 600
244 hold 3500 600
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
1130 hold 3620 500
1238 release
1240 hold 3260 1300
1270 release
1400 hold 3620 500
1600 release
)";

}  // namespace

LevelDef enemyLevel() { return {"level08", level08, kLevel08Run}; }

}  // namespace content
