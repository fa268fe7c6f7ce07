// final_boss_test_4: the boss fight. A long factory hall at dusk; the machine wakes behind the
// creature and chases it to the right with a wall of saw teeth, two shredders grinding sparks out of
// the floor and a spinning blade. The creature runs ahead over a spiked pit and a raised deck; when
// the machine reaches the end of its track it stops, and the bunny is shot out of a hatch in the
// arena floor. Catching it wins the fight; the credits roll over the feast and the game ends.
#include "LevelWriter.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>

namespace content {
namespace {

constexpr const char* kName = "final_boss_test_4";
constexpr double kW = 5200, kH = 1500, kFloor = 160;
// The floor of the spiked pit (its spikes stand on it). The saw wall reaches down to just above it,
// so that it sweeps the pit as it passes: hanging on the pit's walls is no hiding place.
constexpr double kPitFloor = 60, kSawBottom = kPitFloor + 4;

// Where the machine starts and where its track ends (it stops when its centre passes the end). Its
// saw wall stands kReach ahead of its centre, so that while it chases (rushing when the creature leads
// by more than 750, braking at 650) the wall and the shredders show at the left of the screen.
constexpr Pt kMachine = {-60, 560};
constexpr double kReach = 250;
constexpr double kTrackEnd = 3050;

PlistValue texts(std::initializer_list<std::pair<const char*, std::string>> kv) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : kv) d.set(k, v);
    return d;
}

// A silhouette in the play plane that rides on `parent` (a construct following its tick parent).
void rider(LevelWriter& l, const std::string& id, const Poly& poly, const std::string& parent) {
    PlistValue r = l.construct(id, "FILL_TAG", poly, 0);
    r.set("collisions_enabled", "false");
    r.set("custom_data", texts({{"pathParent", parent}}));
    l.constructs().set(id, r);
}

// The machine's front: a wall of saw teeth pointing right, from the floor to `top`.
Poly sawTeeth(double x0, double y0, double y1, double depth, int teeth) {
    Poly p;
    p.push_back({x0, y1});
    const double each = (y1 - y0) / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double top = y1 - i * each;
        p.push_back({x0 + depth, std::round(top - each / 2)});
        p.push_back({x0 + 12, std::round(top - each)});
    }
    p.back() = {x0, y0};
    return p;
}

// A toothed disc (a shredder's blade or the rotator's star), clockwise with y up.
Poly blade(Pt c, double r, int teeth, double inner) {
    Poly p;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a = -M_PI * i / teeth;
        const double rr = i % 2 == 0 ? r : r * inner;
        p.push_back({std::round(c.x + rr * std::cos(a)), std::round(c.y + rr * std::sin(a))});
    }
    return p;
}

// The machine and its followers: the hull and the saw wall ride on the machine, the shredders swing
// across the floor ahead of it and the rotator spins its blade on the hull.
void machine(LevelWriter& l) {
    PlistValue& m = l.sprite("btt", "BUNNY_TRONOTRON_TAG", kMachine);
    m.set("custom_data", PlistValue::dict());
    const double x = kMachine.x, f = x + kReach;
    // Hull: a long housing with a chimney, riding on the machine.
    rider(l, "btt_hull", {{x - 250, 1180}, {x - 120, 1180}, {x - 120, 1260}, {x - 80, 1260}, {x - 80, 1180},
                          {f + 120, 1180}, {f + 150, 1120}, {f + 150, kFloor + 10}, {x - 250, kFloor + 10}},
          "btt");
    // The teeth go down below the floor line (where the floor hides them) into the pit as they pass it.
    rider(l, "btt_teeth", sawTeeth(f + 150, kSawBottom, 1120, 56, 18), "btt");
    // The deadly front: a spike area along the teeth, riding on the machine.
    l.area("btt_spikes", "SPIKE_TAG", box(f + 150, kSawBottom, f + 206, 1120), texts({{"pathParent", "btt"}}));

    // Shredders: a horizontal one grinding along the floor in front of the teeth, a vertical one
    // chewing up and down the teeth; each carries its blade.
    auto shredder = [&](const std::string& id, Pt at, bool vertical, double length, double phaseTime, double offset,
                        double radius) {
        PlistValue& s = l.sprite(id, "BTT_SHREDDER_HOLDER_TAG", at,
                                 texts({{"pathParent", "btt"},
                                        {"verticalMovement", vertical ? "true" : "false"},
                                        {"pathLength", num(length)},
                                        {"phaseTime", num(phaseTime)},
                                        {"pathOffset", num(offset)},
                                        {"shootParticles", "true"},
                                        {"shreddinRadius", num(radius)}}));
        (void)s;
        rider(l, id + "_blade", blade(at, radius + 14, 10, 0.72), id);
    };
    shredder("btt_shredder_floor", {f + 300, kFloor}, false, 150, 4, 0.0, 46);
    shredder("btt_shredder_teeth", {f + 232, 640}, true, 700, 6, 0.25, 40);
    // The rotator spins a star blade high on the hull.
    l.sprite("btt_rotator", "BTT_ROTATOR_TAG", {f - 40, 900}, texts({{"pathParent", "btt"}}));
    rider(l, "btt_rotor", blade({f - 40, 900}, 110, 6, 0.35), "btt_rotator");
}

// The hall: floor with a spiked pit, a raised deck, the arena with the bunny's hatch.
void hall(LevelWriter& l) {
    l.metal("floor", {{60, kFloor}, {1700, kFloor}, {1700, kPitFloor}, {1860, kPitFloor}, {1860, kFloor}, {2440, kFloor},
                      {2600, 290}, {2900, 290}, {3080, kFloor}, {5140, kFloor}, {5140, 0}, {60, 0}});
    l.spikes("pit_spikes", 1700, kPitFloor, 1860, kPitFloor + 30);
    // Girders hanging from the ceiling, drawn in the play plane.
    for (int i = 0; i < 9; ++i) {
        const double gx = 500 + i * 540;
        l.fill(fmt::format("girder_{}", i), box(gx - 14, kH - 360 - 40 * (i % 3), gx + 14, kH - 60), 0);
        l.fill(fmt::format("girder_{}_foot", i), box(gx - 60, kH - 380 - 40 * (i % 3), gx + 60, kH - 350 - 40 * (i % 3)), 0);
    }
    // Chimneys with their caps and gantries behind the play plane, in the depth layers.
    for (int i = 0; i < 7; ++i) {
        const double cx = std::round(300 + i * 760 + 120 * std::sin(i * 1.9)), top = 560 + 70 * (i % 3);
        sceneryFill(l, fmt::format("stack_far_{}", i), box(cx - 22, 200, cx + 22, top), 0);
        sceneryFill(l, fmt::format("stack_far_{}_cap", i), box(cx - 34, top, cx + 34, top + 26), 0);
        const double gx = cx + 380;
        sceneryFill(l, fmt::format("gantry_mid_{}", i),
               {{gx - 160, 520}, {gx + 160, 520}, {gx + 160, 490}, {gx + 120, 490}, {gx + 120, 150}, {gx + 100, 150},
                {gx + 100, 490}, {gx - 100, 490}, {gx - 100, 150}, {gx - 120, 150}, {gx - 120, 490}, {gx - 160, 490}},
                    1);
    }
    // The arena's bunny: the spawner under the arena floor's hatch shoots it up and to the left.
    l.sprite("bunny_shooter", "BUNNY_SHOOTER_TAG", {4420, 210},
             texts({{"shootSpeed", "140"}, {"collisionsDisabledTime", "0.3"}}));
    l.sprites().findMutable("bunny_shooter")->set("rot", "115");
    l.fill("hatch", {{4380, kFloor + 14}, {4460, kFloor + 14}, {4480, kFloor}, {4360, kFloor}}, 0);
}

std::string script() {
    struct Entry {
        const char* start;
        double delay;
        const char* shoot;
        std::string data;
    };
    const Entry entries[] = {
        // The machine wakes: its cruising speed, the end of its track, its shredders; then it moves.
        {"LEVEL_STARTED", 0, "BTT_SET_SPEED", "150"},
        {"LEVEL_STARTED", 0, "BTT_PATH_END", vec({kTrackEnd, 0})},
        {"LEVEL_STARTED", 0, "BTT_START_CONSTANT_SOUNDS", ""},
        {"LEVEL_STARTED", 0.6, "BTT_START_SHREDDERS", ""},
        {"LEVEL_STARTED", 1.2, "BTT_RIGHT", ""},
        // At the end of its track it stops, its shredders run down and the bunny comes out.
        {"BTT_HORIZONTAL_END_REACHED", 0.5, "BTT_STOP_SHREDDER", "btt_shredder_teeth"},
        {"BTT_HORIZONTAL_END_REACHED", 1.0, "SPAWN_BUNNY", ""},
        {"BTT_HORIZONTAL_END_REACHED", 2.5, "BTT_STOP_SOUNDS", ""},
        // Caught: the credits roll over the feast, then the game ends: the final fade layer takes the
        // screen to black, paints the closing picture, holds it and goes to the map (about 15.5 s),
        // before the credits' column has come to its own end (about 41.5 s after the catch).
        {"BUNNY_DIED", 2.0, "SHOW_CREDITS", ""},
        {"BUNNY_DIED", 24.0, "THE_END", ""},
    };
    PlistValue a = PlistValue::array();
    for (const Entry& e : entries) {
        PlistValue d = PlistValue::dict();
        d.set("delay", num(e.delay));
        if (!e.data.empty()) d.set("eventData", e.data);
        d.set("shootEvent", e.shoot);
        d.set("startEvent", e.start);
        a.push(d);
    }
    std::vector<uint8_t> bytes = Plist::toXml(a);
    return std::string(bytes.begin(), bytes.end());
}

std::string level() {
    LevelWriter l(kW, kH);
    scenery(l, 5.3, 6, Area::Factory);
    hall(l);
    machine(l);
    l.sprite("zent_start", "ZENT_TAG", {640, 230});
    PlistValue boss = PlistValue::dict();
    boss.set("bossFightTime", "60");
    PlistValue& b = l.sprite("boss_time", "BOSS_GOAL_SETTINGS_TAG", {100, kH - 200}, boss);
    b.erase("rot"), b.erase("scale_x"), b.erase("scale_y"), b.erase("z_order");
    l.sprite("script", "SCRIPT_TAG", {100, kH - 250}, texts({{"scriptFile", std::string(kName) + "_script"}}));
    const double grass[][2] = {{400, kFloor}, {1100, kFloor}, {2100, kFloor}, {2750, 290}, {3500, kFloor},
                               {4000, kFloor}, {4700, kFloor}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kRun = R"(# final_boss_test_4: run from the machine, jump the spiked pit, cross the deck and wait in the
# arena until the machine stops and the bunny is shot out; then catch it.
60 hold 4200 400
425 release
425 tap 1780 450
475 hold 4150 400
1380 release
1500 hold 4450 400
1900 release
)";

}  // namespace

LevelDef bossLevel() {
    return {kName, level, kRun,
            [] { return std::map<std::string, std::string>{{std::string(kName) + "_script.xml", script()}}; }};
}

}  // namespace content
