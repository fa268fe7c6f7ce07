// level07: chains, rails and hinged platforms among ruins: a conveyor chain hung from the
// ceiling carries the creature up over a spiked chasm to a plateau, a cart on a rail crosses the
// next chasm when the creature's weight pushes it, and three hinged platforms that tip under the
// creature bridge the spiked pit before the bunny's rock.
#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "platform/PropertyList.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A closed conveyor chain round two gears of radius `r`: its top run goes from `a` to `b` (the
// gears' centres lie `r` below the run's ends), then round the gear at `b`, back along the bottom
// run and round the gear at `a`. A positive speed moves the top run from `a` towards `b`.
struct Conveyor {
    Pt a, b;
    double r;
};

PlistValue chainPath(const Conveyor& c) {
    const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, len = std::hypot(dx, dy);
    const Pt n{-dy / len * c.r, dx / len * c.r};  // from a gear's centre up to the top run
    const Pt ca{c.a.x - n.x, c.a.y - n.y}, cb{c.b.x - n.x, c.b.y - n.y};
    const double up = std::atan2(n.y, n.x);
    PlistValue path = PlistValue::array();
    auto straight = [&](Pt s, Pt e) {
        PlistValue p = PlistValue::dict();
        p.set("end_pos", vec(e));
        p.set("start_pos", vec(s));
        p.set("type", "straight_part");
        path.push(p);
    };
    auto curve = [&](Pt centre, double from, double to) {
        PlistValue p = PlistValue::dict();
        p.set("clockwise", "true");
        p.set("curve_center", vec(centre));
        p.set("end_angle", fmt::format("{:.6f}", to));
        p.set("insideChain", "true");
        p.set("nLinks", "8");
        p.set("radius", num(c.r));
        p.set("start_angle", fmt::format("{:.6f}", from));
        p.set("type", "curve_part");
        path.push(p);
    };
    straight(c.a, c.b);
    curve(cb, up, up - kPi);
    straight({cb.x - n.x, cb.y - n.y}, {ca.x - n.x, ca.y - n.y});
    curve(ca, up - kPi, up);
    return path;
}

std::string level07() {
    LevelWriter l(4300, 1500);
    scenery(l, 5.3, 7, Area::Ruins);
    // One outline for the ground: the start, the chain's chasm, the plateau, the rail's chasm, the
    // landing, the pit of the hinged platforms and the bunny's rock.
    l.metal("ground", {{60, 200}, {700, 200}, {700, 60}, {1500, 60}, {1500, 560}, {2100, 560}, {2100, 60},
                       {2900, 60}, {2900, 560}, {3150, 560}, {3150, 60}, {3850, 60}, {3850, 560}, {4240, 560},
                       {4240, 0}, {60, 0}});
    l.spikes("chasm_spikes", 700, 60, 1500, 90);
    l.spikes("rail_spikes", 2100, 60, 2900, 90);
    l.spikes("pit_spikes", 3150, 60, 3850, 90);

    // The conveyor: its top run rises from the start's edge to the plateau.
    const Conveyor belt{{690, 200}, {1512, 562}, 22};
    {
        const double dx = belt.b.x - belt.a.x, dy = belt.b.y - belt.a.y, len = std::hypot(dx, dy);
        const Pt n{-dy / len * belt.r * 2, dx / len * belt.r * 2};
        PlistValue custom = PlistValue::dict();
        custom.set("chain_is_closed", "true");
        custom.set("chain_link_length", "24");
        custom.set("chain_moment", "0");
        custom.set("chain_path", chainPath(belt));
        custom.set("chain_speed", "160");
        PlistValue& r = l.metal("belt", {belt.a, belt.b, {belt.b.x - n.x, belt.b.y - n.y}, {belt.a.x - n.x, belt.a.y - n.y}}, custom);
        r.set("type", "CHAIN_TAG");
        r.erase("triangles");
        // The two gears the chain runs round.
        l.fill("belt_gear_a", circle({belt.a.x - n.x / 2, belt.a.y - n.y / 2}, belt.r - 6, 16), 0);
        l.fill("belt_gear_b", circle({belt.b.x - n.x / 2, belt.b.y - n.y / 2}, belt.r - 6, 16), 0);
        // Hung from the ceiling on two rods.
        for (int i = 0; i < 2; ++i) {
            const double t = i == 0 ? 0.22 : 0.78;
            const double x = std::round(belt.a.x + dx * t), y = std::round(belt.a.y + dy * t);
            l.fill(fmt::format("belt_rod_{}", i), box(x - 4, y, x + 4, 1440), 0);
        }
    }

    // The cart: a platform riding a wheel on a level rail over the second chasm.
    {
        PlistValue wheel = PlistValue::dict();
        wheel.set("damping", "0.995");
        wheel.set("gravity", "0");
        wheel.set("maxAV", "720");
        wheel.set("moment", "750");
        wheel.set("radius", "20");
        l.sprite("cart_wheel", "RAIL_FOLLOWER_TAG", {2240, 500}, wheel).set("path_id", "path_rail");
        l.path("path_rail", {{2240, 500}, {2760, 500}});
        PlistValue cart = PlistValue::dict();
        cart.set("dontRotateWithParent", "true");
        cart.set("gearID", "cart_wheel");
        cart.set("isHinged", "true");
        cart.set("isRailMotor", "true");
        cart.set("pathParent", "cart_wheel");
        // The cart narrows down to its wheel, which runs on the rail.
        l.metal("cart", {{2110, 560}, {2370, 560}, {2290, 512}, {2190, 512}}, cart);
        l.fill("rail", box(2080, 492, 2920, 500), 0);
        for (double x : {2090.0, 2500.0, 2910.0}) l.fill(fmt::format("rail_post_{}", x), box(x - 5, 90, x + 5, 492), -10);
    }

    // The hinged platforms over the pit.
    const double hinges[] = {3330, 3640};
    for (size_t i = 0; i < std::size(hinges); ++i) {
        PlistValue h = PlistValue::dict();
        h.set("hingedMoment", "4000000");
        h.set("isHinged", "true");
        l.metal(fmt::format("hinge_{}", i), box(hinges[i] - 120, 535, hinges[i] + 120, 560), h);
        l.fill(fmt::format("hinge_{}_post", i), box(hinges[i] - 5, 90, hinges[i] + 5, 530), -10);
        l.fill(fmt::format("hinge_{}_hub", i), circle({hinges[i], 547}, 8, 12), 0);
    }

    l.area("goal", "GOAL_TAG", box(4020, 560, 4100, 660));
    l.sprite("zent_start", "ZENT_TAG", {260, 270});
    l.sprite("star_1", "STAR_TAG", {1100, 440});
    l.goals(40);
    l.batch("links", "chain_links", 0);
    const double grass[][2] = {{180, 200}, {470, 200}, {1650, 560}, {1950, 560}, {3000, 560}, {3950, 560}, {4180, 560}};
    grassTufts(l, grass);

    // The chain's record belongs in the chains section.
    std::optional<PlistValue> root = Plist::parse(l.text());
    if (!root) return {};
    PlistValue* constructs = root->findMutable("constructs");
    PlistValue chain = constructs->get("belt");
    constructs->erase("belt");
    root->findMutable("chains")->set("belt", chain);
    std::vector<uint8_t> bytes = Plist::toXml(*root);
    return std::string(bytes.begin(), bytes.end());
}

const char* const kLevel07Run = R"(# level07: jump onto the chain and ride it up over the chasm (the star hangs over it),
# jump onto the plateau, onto the cart, stand at its front until it has crossed, then over
# the hinged platforms to the bunny.
60 hold 1500 700
200 release
200 tap 900 420
260 hold 1600 800
415 release
415 tap 1650 660
470 hold 2300 700
565 release
565 tap 2230 600
660 hold 2300 600
690 release
1045 tap 3100 620
1100 hold 3400 700
1130 release
1130 tap 3400 700
1230 hold 3700 700
1250 release
1250 tap 3700 700
1350 hold 4100 700
1368 release
1368 tap 4100 700
1470 hold 4060 700
1650 release
)";

}  // namespace

LevelDef chainLevel() { return {"level07", level07, kLevel07Run}; }

}  // namespace content
