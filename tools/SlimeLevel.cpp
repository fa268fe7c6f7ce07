#include "LevelWriter.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <string>

namespace content {
namespace {

// ---------------------------------------------------------------------------------------------
// level09: slime. A toxic swamp: a sunken pool of slime to jump over (its star hangs over it),
// a pipe in the ceiling that pours waves of slime balls onto a drain in the path, a dripping tank
// that lets big drops of slime hang and fall onto a second drain, and the bunny on a rock past a
// slime-filled ditch. Slime kills at a touch, so the run times its way between the waves.

// A slime pool: the area's outline is its only shape and its crude outline.
void slimePool(LevelWriter& l, const std::string& id, const Poly& poly) {
    PlistValue custom = PlistValue::dict();
    custom.set("crudeOutline", points(poly));
    PlistValue& r = l.area(id, "SLIME_AREA_TAG", poly, custom);
    PlistValue extra = PlistValue::array();
    extra.push(points(poly));
    r.set("additionalShapes2", extra);
}

// A shooter or dropper: a point with a firing direction (degrees, counter-clockwise) and its settings.
void slimeSource(LevelWriter& l, const std::string& id, const std::string& type, Pt at, double degrees,
                 std::initializer_list<std::pair<const char*, std::string>> settings) {
    PlistValue custom = PlistValue::dict();
    for (const auto& [key, value] : settings) custom.set(key, value);
    PlistValue& s = l.sprite(id, type, at, custom);
    s.set("rot", num(degrees));
}

std::string level09() {
    LevelWriter l(3700, 1400);
    scenery(l, 5.3, 7, Area::Swamp);
    // One outline for the ground: the start, the sunken pool, the plain under the pipe and the
    // dripping tank, the ditch and the bunny's rock.
    l.metal("ground", {{60, 200}, {560, 200}, {560, 60}, {780, 60}, {780, 200}, {1380, 200}, {1380, 90}, {1500, 90}, {1500, 200}, {2700, 200}, {2700, 60},
                       {2860, 60}, {2860, 200}, {3640, 200}, {3640, 0}, {60, 0}});
    slimePool(l, "slime_pool", {{560, 160}, {620, 168}, {670, 162}, {720, 170}, {780, 164}, {780, 60}, {560, 60}});
    slimePool(l, "slime_ditch", {{2700, 166}, {2745, 172}, {2800, 164}, {2860, 170}, {2860, 60}, {2700, 60}});

    // The pipe: waves of slime poured straight down onto a drain in the path.
    l.fill("pipe", box(915, 720, 965, 1340), 0);
    l.fill("pipe_mouth", box(905, 700, 975, 730), 0);
    slimeSource(l, "pipe_shooter", "SLIME_SHOOTER_TAG", {940, 690}, 270,
                {{"slimeDelay", "0.1"}, {"waveDelay", "2.2"}, {"nSlimes", "10"}, {"shootSpeed", "120"},
                 {"initialDelay", "0"}, {"viscosity", "true"}, {"collisions", "true"}, {"viscosityForce", "4000"},
                 {"viscosityDamping", "30"}, {"viscosityMaxLength", "60"}});
    l.area("pipe_drain", "SLIME_DESPAWN_AREA_TAG", box(870, 200, 1010, 215));

    // The dripping tank: a wave of slime hangs under it, swells in and drops onto the second drain.
    // Its walls frame a window onto the slime inside.
    l.fill("tank_top", box(1880, 1000, 2040, 1340), 0);
    l.fill("tank_wall_left", box(1880, 680, 1905, 1000), 0);
    l.fill("tank_wall_right", box(2015, 680, 2040, 1000), 0);
    l.fill("tank_funnel", {{1880, 690}, {2040, 690}, {1985, 620}, {1935, 620}}, 0);
    slimeSource(l, "tank_dropper", "SLIME_DROPPER_TAG", {1960, 595}, 270,
                {{"slimeDelay", "0.8"}, {"waveDelay", "2.0"}, {"nSlimes", "8"}, {"shootSpeed", "0"},
                 {"initialDelay", "0.5"}, {"viscosity", "true"}, {"collisions", "true"}, {"viscosityForce", "3000"},
                 {"viscosityDamping", "20"}, {"viscosityMaxLength", "80"}});
    // A window in the tank shows the slime glowing inside.
    PlistValue window = PlistValue::dict();
    window.set("crudeOutline", points(box(1905, 685, 2015, 1000)));
    window.set("slime_group2", "true");
    window.set("slime_glowing", "true");
    PlistValue& w = l.area("tank_window", "SLIME_AREA_TAG", box(1905, 685, 2015, 1000), window);
    PlistValue wshapes = PlistValue::array();
    wshapes.push(points(box(1905, 685, 2015, 1000)));
    w.set("additionalShapes2", wshapes);
    l.area("tank_drain", "SLIME_DESPAWN_AREA_TAG", box(1880, 200, 2040, 215));

    l.spikes("pit_spikes", 1380, 90, 1500, 120);
    l.area("goal", "GOAL_TAG", box(3400, 200, 3480, 300));
    l.sprite("zent_start", "ZENT_TAG", {280, 270});
    l.sprite("star_1", "STAR_TAG", {640, 296});
    l.goals(40);
    // The slime of this swamp is a poisonous green.
    PlistValue* settings = l.sprites().findMutable("color_settings")->findMutable("custom_data");
    settings->set("slimeColor", "{0.45, 0.95, 0.2, 1}");
    const double grass[][2] = {{180, 200}, {460, 200}, {880, 200}, {1300, 200}, {1600, 200},
                               {2250, 200}, {2550, 200}, {3000, 200}, {3300, 200}, {3560, 200}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kLevel09Run = R"(# level09: walk to the sunken pool and jump it (taking the star), walk to the pipe
# and pass under it after a wave, pass the dripping tank after a drop, jump the ditch and walk to the bunny.
60 hold 3500 400
155 release
155 tap 700 500
200 hold 860 400
405 move 1800 400
598 release
598 tap 1500 500
645 hold 1800 400
805 move 3500 400
1142 release
1142 tap 2800 500
1190 hold 3500 400
1480 release
)";

}  // namespace

LevelDef slimeLevel() { return {"level09", level09, kLevel09Run}; }

}  // namespace content
