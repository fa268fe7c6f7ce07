// The scenery of each map area: sky, depth colours, colour settings, the shapes of the three depth
// layers and the decorations. Everything here is non-colliding: fills without shapes behind the
// play plane and sprites on the level's tile sheet.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "LevelWriter.h"

namespace content {
namespace {

// The colours of an area. Fills take the depth colour of their layer, shifted in saturation and
// brightness (per cent) by the layer's `addSat` and `addBright`; the colour settings' curves are
// hue, saturation and brightness from 0 to 1.
struct AreaLook {
    const char* skyBottom;
    const char* skyTop;
    int addSat[3], addBright[3];  // far, mid, near
    double hueTop, hueBottom, satTop, satBottom, brightTop, brightBottom;
};

const AreaLook& lookOf(Area area) {
    // Forest: a pale gold morning under a sea-green sky, blue-grey hills.
    static const AreaLook forest{"{0.95, 0.88, 0.62, 1}", "{0.26, 0.47, 0.46, 1}", {-14, -10, -6}, {6, 2, 0},
                                 0.36, 0.14, 0.4, 0.35, 0.6, 0.85};
    // Cave: no sky: a dark vault over cold grey rock, darker the deeper it lies.
    static const AreaLook cave{"{0.19, 0.16, 0.15, 1}", "{0.03, 0.03, 0.05, 1}", {-20, -26, -32}, {-50, -30, -13},
                               0.6, 0.08, 0.2, 0.25, 0.3, 0.45};
    // Ruins: dusty apricot light under a mauve sky, pale stone.
    static const AreaLook ruins{"{0.98, 0.8, 0.57, 1}", "{0.48, 0.37, 0.5, 1}", {-24, -31, -36}, {10, 5, 0},
                                0.8, 0.09, 0.3, 0.4, 0.65, 0.9};
    // Swamp: a murky olive haze, dark banks (never as bright as the slime's green).
    static const AreaLook swamp{"{0.55, 0.6, 0.37, 1}", "{0.1, 0.16, 0.12, 1}", {-27, -38, -45}, {-22, -25, -18},
                                0.3, 0.2, 0.35, 0.3, 0.35, 0.55};
    // Factory: a smoky red glow under soot, steel-grey machinery.
    static const AreaLook factory{"{0.55, 0.24, 0.15, 1}", "{0.06, 0.05, 0.09, 1}", {-18, -24, -28}, {-42, -30, -16},
                                  0.04, 0.97, 0.45, 0.5, 0.3, 0.55};
    switch (area) {
        case Area::Cave: return cave;
        case Area::Ruins: return ruins;
        case Area::Swamp: return swamp;
        case Area::Factory: return factory;
        case Area::Forest: break;
    }
    return forest;
}

// One depth layer being filled: its name, depth and colour shift.
struct Layer {
    LevelWriter& l;
    const char* name;
    int z, addSat, addBright;
    void fill(const std::string& id, const Poly& poly) const { l.fill(id, poly, z, addSat, addBright); }
};

// A triangle standing on `foot` (its apex `height` above, `halfWidth` to each side), clockwise.
Poly spire(Pt foot, double halfWidth, double height, double lean = 0) {
    return {{std::round(foot.x + lean), std::round(foot.y + height)},
            {std::round(foot.x + halfWidth), std::round(foot.y)},
            {std::round(foot.x - halfWidth), std::round(foot.y)}};
}

// A pine: a trunk and three stacked boughs.
void pine(const Layer& layer, const std::string& id, Pt foot, double size) {
    const double trunkW = std::max(6.0, std::round(size * 0.1));
    layer.fill(id + "_trunk", box(foot.x - trunkW / 2, foot.y - 40, foot.x + trunkW / 2, foot.y + size * 0.5));
    const char* parts[] = {"_bough_a", "_bough_b", "_bough_c"};
    for (int i = 0; i < 3; ++i) {
        const double base = foot.y + size * (0.3 + 0.42 * i), half = size * (0.5 - 0.11 * i);
        layer.fill(id + parts[i], spire({foot.x, base}, half, size * (0.75 - 0.08 * i)));
    }
}

// A stalagmite: a rough cone of rock with a shoulder on each side.
Poly stalagmite(Pt foot, double halfWidth, double height, double lean) {
    return {{std::round(foot.x + lean), std::round(foot.y + height)},
            {std::round(foot.x + halfWidth * 0.35 + lean * 0.3), std::round(foot.y + height * 0.45)},
            {std::round(foot.x + halfWidth), std::round(foot.y - 30)},
            {std::round(foot.x - halfWidth), std::round(foot.y - 30)},
            {std::round(foot.x - halfWidth * 0.4 + lean * 0.3), std::round(foot.y + height * 0.5)}};
}

// Rock hanging from above: a band from `top` down to `bottom` along x0..x1 with stalactites hanging
// from its lower edge (one every `spacing` points, `length` long at most).
Poly stalactiteBand(double x0, double x1, double top, double bottom, double spacing, double length, double phase) {
    const auto edge = [&](double x) { return std::round(bottom + 24 * std::sin(x / 170.0 + phase)); };
    Poly p = {{x0, top}, {x1, top}, {x1, edge(x1)}};
    const int n = static_cast<int>((x1 - x0) / spacing);
    const double step = (x1 - x0) / (n + 1);
    for (int i = n; i >= 0; --i) {
        const double x = std::round(x0 + (i + 0.5) * step), y = edge(x);
        const double half = std::round(step * (0.16 + 0.1 * std::fabs(std::sin(i * 2.1 + phase))));
        const double len = std::round(length * (0.35 + 0.65 * std::fabs(std::sin(i * 1.37 + 0.5 * phase))));
        p.push_back({x + half, y});
        p.push_back({std::round(x + half * 0.15), y - len});
        p.push_back({x - half, y});
    }
    p.push_back({x0, edge(x0)});
    return p;
}

// A column standing on `foot`: a plinth and its shaft, broken off at a slant (or whole, with a capital).
void column(const Layer& layer, const std::string& id, Pt foot, double size, bool whole, double phase) {
    const double half = std::round(size * 0.13), height = std::round(size * (whole ? 2.1 : 0.9 + 0.9 * std::fabs(std::sin(phase))));
    layer.fill(id + "_plinth", box(foot.x - half * 1.5, foot.y - 40, foot.x + half * 1.5, foot.y + size * 0.12));
    const double top = foot.y + height;
    if (whole) {
        layer.fill(id + "_shaft", box(foot.x - half, foot.y, foot.x + half, top));
        layer.fill(id + "_capital", {{foot.x - half * 1.7, top + size * 0.14}, {foot.x + half * 1.7, top + size * 0.14},
                                     {foot.x + half, top}, {foot.x - half, top}});
    } else {
        // The break: higher on one side, with a notch.
        const double drop = std::round(size * 0.25), dir = std::sin(phase * 3) > 0 ? 1 : -1;
        const double left = top + (dir > 0 ? 0 : -drop), right = top + (dir > 0 ? -drop : 0);
        layer.fill(id + "_shaft", {{foot.x - half, left}, {std::round(foot.x - half * 0.2), std::round((left + right) / 2 - size * 0.08)},
                                   {std::round(foot.x + half * 0.35), std::round((left + right) / 2 + size * 0.05)},
                                   {foot.x + half, right}, {foot.x + half, foot.y}, {foot.x - half, foot.y}});
    }
}

// An arch on two piers standing on `foot` (its middle): the piers and the round vault as one shape.
Poly arch(Pt foot, double size) {
    const double outer = std::round(size * 0.75), inner = std::round(size * 0.5), spring = std::round(foot.y + size * 1.1);
    Poly p;
    const int n = 10;
    for (int i = 0; i <= n; ++i) {  // the outer curve, left to right over the top
        const double a = M_PI - M_PI * i / n;
        p.push_back({std::round(foot.x + outer * std::cos(a)), std::round(spring + outer * std::sin(a))});
    }
    p.push_back({foot.x + outer, foot.y - 40});
    p.push_back({foot.x + inner, foot.y - 40});
    for (int i = 0; i <= n; ++i) {  // the opening, right to left under the vault
        const double a = M_PI * i / n;
        p.push_back({std::round(foot.x + inner * std::cos(a)), std::round(spring + inner * std::sin(a))});
    }
    p.push_back({foot.x - inner, foot.y - 40});
    p.push_back({foot.x - outer, foot.y - 40});
    return p;
}

// A dead tree: a leaning, tapering trunk and two bare branches.
void deadTree(const Layer& layer, const std::string& id, Pt foot, double size, double phase) {
    const double lean = std::round(size * 0.2 * std::sin(phase * 2.3)), h = std::round(size * 1.5), w = std::max(6.0, std::round(size * 0.08));
    const Pt top{foot.x + lean, foot.y + h};
    layer.fill(id + "_trunk", {{top.x - w * 0.3, top.y}, {top.x + w * 0.3, top.y}, {foot.x + w, foot.y - 40}, {foot.x - w, foot.y - 40}});
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? -1 : 1, at = 0.45 + 0.2 * side;
        const Pt from{std::round(foot.x + lean * at), std::round(foot.y + h * at)};
        const Pt to{std::round(from.x + s * size * (0.5 - 0.1 * side)), std::round(from.y + size * (0.45 + 0.1 * side))};
        const double t = std::max(3.0, std::round(w * 0.35));
        // A thin quad from the trunk out to the tip, clockwise whichever side it points to.
        if (s < 0) layer.fill(id + (side ? "_branch_b" : "_branch_a"), {{to.x, to.y}, {from.x + t, from.y + t}, {from.x + t, from.y - t}, {to.x - 2, to.y - 2 * t}});
        else layer.fill(id + (side ? "_branch_b" : "_branch_a"), {{from.x - t, from.y + t}, {to.x, to.y}, {to.x + 2, to.y - 2 * t}, {from.x - t, from.y - t}});
    }
}

// The hills of a layer, wider than the world so that the layer's ends never show.
void hillsOf(const Layer& layer, const SceneryLayer& s, double width, double phase, double ampScale = 1, double baseShift = 0) {
    layer.fill(std::string("hills_") + s.name,
               skyline(hills(-600, width + 600, 40, s.base + baseShift, s.amp * ampScale, phase + s.phaseOffset), -400));
}

// The x of the i-th of n upright shapes along a layer, spread evenly with a little wobble.
double uprightX(int i, int n, double width, int layerNdx) {
    return std::round(-200 + (i + 0.5) * (width + 400) / n + 60 * std::sin(i * 2.3 + layerNdx));
}

void clouds(LevelWriter& l, double phase, double heightShift = 0) {
    const double w = l.width();
    const int n = static_cast<int>(w / 500);
    for (int i = 0; i < n; ++i)
        l.deco(fmt::format("cloud_{}", i), "cloud.png", "tiles_far", -7000,
               {std::round(260 + i * (w / n) + 90 * std::sin(i + phase)), std::round(700 + heightShift + 110 * (i % 3) + 30 * std::sin(i * 1.3))},
               1.0 + 0.3 * (i % 3));
}

// A picture of the tile sheet in its own colour (not the depth colour), on the batch node `sheet`.
void tinted(LevelWriter& l, const std::string& id, const char* frame, const std::string& sheet, int z, Pt pos, double scale,
            const std::string& colour, bool flip = false) {
    l.deco(id, frame, sheet, z, pos, scale, 0, flip);
    PlistValue own = PlistValue::dict();
    own.set("predefinedColors", "true");
    PlistValue& s = *l.sprites().findMutable(id);
    s.set("custom_data", own);
    s.set("color", colour);
}

void forest(LevelWriter& l, double phase, int trees) {
    const AreaLook& look = lookOf(Area::Forest);
    int ndx = 0;
    for (const SceneryLayer& s : kSceneryLayers) {
        const Layer layer{l, s.name, s.z, look.addSat[ndx], look.addBright[ndx]};
        hillsOf(layer, s, l.width(), phase);
        const int n = trees + ndx * 2;
        for (int i = 0; i < n; ++i) {
            const double x = uprightX(i, n, l.width(), ndx);
            const double y = std::round(hillHeight(x, s.base, s.amp, phase + s.phaseOffset)) - 6;
            const double size = s.treeSize * (0.8 + 0.4 * std::fabs(std::sin(i * 1.7)));
            const std::string id = fmt::format("tree_{}_{}", s.name, i);
            // Every third tree a pine, a little taller than the round ones.
            if ((i + ndx) % 3 == 1) pine(layer, id, {x, y}, size * 1.25);
            else {
                const double trunkW = std::max(6.0, std::round(size * 0.09)), height = std::round(size * 1.1);
                layer.fill(id + "_trunk", box(x - trunkW / 2, y - 40, x + trunkW / 2, y + height));
                layer.fill(id + "_crown_a", circle({x, y + height + size * 0.15}, size * 0.42));
                layer.fill(id + "_crown_b", circle({x - size * 0.3, y + height - size * 0.05}, size * 0.3));
                layer.fill(id + "_crown_c", circle({x + size * 0.3, y + height - size * 0.02}, size * 0.32));
            }
        }
        ++ndx;
    }
    l.batch("tiles_far", "level_tiles", -7000);
    l.batch("tiles_front", "level_tiles", 1);
    clouds(l, phase);
}

void cave(LevelWriter& l, double phase, int trees) {
    const AreaLook& look = lookOf(Area::Cave);
    const double w = l.width();
    // The rock overhead: higher and with longer stalactites the farther it lies.
    const double bandBottom[] = {820, 900, 0}, bandLength[] = {150, 210, 0};
    int ndx = 0;
    for (const SceneryLayer& s : kSceneryLayers) {
        const Layer layer{l, s.name, s.z, look.addSat[ndx], look.addBright[ndx]};
        // The far rock wall rises high behind the others.
        hillsOf(layer, s, w, phase, ndx == 0 ? 1.6 : 1.0, ndx == 0 ? 90 : 0);
        if (bandLength[ndx] > 0)
            layer.fill(std::string("vault_") + s.name,
                       stalactiteBand(-600, w + 600, 3000, bandBottom[ndx], 120 + 40 * ndx, bandLength[ndx], phase + ndx));
        const int n = trees + ndx * 2;
        for (int i = 0; i < n; ++i) {
            const double x = uprightX(i, n, w, ndx);
            const double y = std::round(hillHeight(x, s.base, s.amp, phase + s.phaseOffset)) - 6;
            const double size = s.treeSize * (0.7 + 0.6 * std::fabs(std::sin(i * 1.7)));
            layer.fill(fmt::format("stalagmite_{}_{}", s.name, i),
                       stalagmite({x, y}, size * 0.32, size * 1.3, size * 0.12 * std::sin(i * 2.9)));
        }
        ++ndx;
    }
    l.batch("tiles_far", "level_tiles", -7000);
    l.batch("tiles_front", "level_tiles", 1);
}

void ruins(LevelWriter& l, double phase, int trees) {
    const AreaLook& look = lookOf(Area::Ruins);
    const double w = l.width();
    int ndx = 0;
    for (const SceneryLayer& s : kSceneryLayers) {
        const Layer layer{l, s.name, s.z, look.addSat[ndx], look.addBright[ndx]};
        hillsOf(layer, s, w, phase, 0.55);
        const int n = trees + ndx * 2;
        for (int i = 0; i < n; ++i) {
            const double x = uprightX(i, n, w, ndx);
            const double y = std::round(hillHeight(x, s.base, s.amp * 0.55, phase + s.phaseOffset)) - 6;
            const double size = s.treeSize * (0.85 + 0.3 * std::fabs(std::sin(i * 1.7)));
            const std::string id = fmt::format("ruin_{}_{}", s.name, i);
            if (i % 4 == 2) layer.fill(id + "_arch", arch({x, y}, size));
            else column(layer, id, {x, y}, size, i % 4 == 0, phase + i * 1.3 + ndx);
        }
        ++ndx;
    }
    l.batch("tiles_far", "level_tiles", -7000);
    l.batch("tiles_front", "level_tiles", 1);
    clouds(l, phase, 60);
}

void swamp(LevelWriter& l, double phase, int trees) {
    const AreaLook& look = lookOf(Area::Swamp);
    const double w = l.width();
    // Reeds in the two nearer layers in the layer's own murky green, bubbles in the far water.
    const char* reedColour[] = {"", "{0.2, 0.26, 0.17, 1}", "{0.12, 0.16, 0.1, 1}"};
    l.batch("tiles_far", "level_tiles", -7000);
    l.batch("tiles_mid", "level_tiles", -4000);
    l.batch("tiles_near", "level_tiles", -1500);
    l.batch("tiles_front", "level_tiles", 1);
    const char* sheets[] = {"tiles_far", "tiles_mid", "tiles_near"};
    int ndx = 0;
    for (const SceneryLayer& s : kSceneryLayers) {
        const Layer layer{l, s.name, s.z, look.addSat[ndx], look.addBright[ndx]};
        // Low, flat banks.
        hillsOf(layer, s, w, phase, 0.35, -40);
        const int n = trees + ndx * 2;
        for (int i = 0; i < n; ++i) {
            const double x = uprightX(i, n, w, ndx);
            const double y = std::round(hillHeight(x, s.base - 40, s.amp * 0.35, phase + s.phaseOffset)) - 6;
            const double size = s.treeSize * (0.8 + 0.4 * std::fabs(std::sin(i * 1.7)));
            if (i % 2 == 0) deadTree(layer, fmt::format("deadtree_{}_{}", s.name, i), {x, y}, size, phase + i);
            else if (ndx > 0)
                tinted(l, fmt::format("reeds_{}_{}", s.name, i), "reed_bed.png", sheets[ndx], s.z,
                       {x, std::round(y + 64 * size / 100 - 8)}, size / 100, reedColour[ndx], i % 4 == 1);
        }
        ++ndx;
    }
    const int bubbles = static_cast<int>(w / 300);
    for (int i = 0; i < bubbles; ++i) {
        const double x = std::round(150 + i * (w / bubbles) + 70 * std::sin(i * 1.9 + phase));
        const double y = std::round(hillHeight(x, kSceneryLayers[0].base - 40, kSceneryLayers[0].amp * 0.35,
                                               phase + kSceneryLayers[0].phaseOffset)) + 20 + 40 * (i % 3);
        tinted(l, fmt::format("bubble_{}", i), "bubble.png", "tiles_far", -7000, {x, y}, 0.5 + 0.25 * (i % 3),
               "{0.78, 0.82, 0.62, 0.7}");
    }
}

void factory(LevelWriter& l, double phase, int trees) {
    const AreaLook& look = lookOf(Area::Factory);
    const double w = l.width();
    const Layer far{l, "far", kSceneryLayers[0].z, look.addSat[0], look.addBright[0]};
    const Layer mid{l, "mid", kSceneryLayers[1].z, look.addSat[1], look.addBright[1]};
    const Layer near{l, "near", kSceneryLayers[2].z, look.addSat[2], look.addBright[2]};
    // Far: the sheds' skyline (flat roofs and saw-tooth roofs) with chimneys.
    Poly sheds;
    int shed = 0;
    for (double x = -600; x < w + 600; ++shed) {
        const double width = 260 + 140 * std::fabs(std::sin(shed * 1.7 + phase)), roof = std::round(330 + 70 * std::sin(shed * 2.3 + phase));
        if (shed % 3 == 1) {
            for (int t = 0; t < 4; ++t) {  // saw teeth: a steep glazed face and a long slope
                const double x0 = x + t * width / 4;
                sheds.push_back({std::round(x0), roof});
                sheds.push_back({std::round(x0), roof + 50});
                sheds.push_back({std::round(x0 + width / 4 - 1), roof + 4});
            }
        } else {
            sheds.push_back({std::round(x), roof});
            sheds.push_back({std::round(x + width - 1), roof});
        }
        x += width;
    }
    far.fill("sheds_far", skyline(sheds, -400));
    for (int i = 0; i < trees; ++i) {
        const double x = uprightX(i, trees, w, 0), top = std::round(640 + 80 * std::fabs(std::sin(i * 1.3 + phase)));
        far.fill(fmt::format("chimney_far_{}", i), {{x - 18, top}, {x + 18, top}, {x + 26, 300}, {x - 26, 300}});
    }
    // Mid: trusses on posts, braced diagonally, and gear wheels.
    const double beamY = 560;
    mid.fill("truss_mid", box(-600, beamY, w + 600, beamY + 34));
    const int posts = trees + 2;
    for (int i = 0; i < posts; ++i) {
        const double x = uprightX(i, posts, w, 1);
        mid.fill(fmt::format("truss_post_mid_{}", i), box(x - 12, -400, x + 12, beamY));
        mid.fill(fmt::format("truss_brace_mid_{}", i), {{x + 12, beamY}, {x + 120, beamY}, {x + 12, beamY - 110}});
        if (i % 2 == 1) {
            Poly gear;
            const Pt c{x + 200, std::round(260 + 60 * std::sin(i + phase))};
            const double r = 70;
            for (int t = 0; t < 40; ++t) {  // twenty square teeth, clockwise
                const double a = -2 * M_PI * t / 40, rr = (t / 2) % 2 == 0 ? r : r * 0.8;
                gear.push_back({std::round(c.x + rr * std::cos(a)), std::round(c.y + rr * std::sin(a))});
            }
            mid.fill(fmt::format("gear_mid_{}", i), gear);
        }
    }
    // Near: pipe runs with flanges, dropping to the floor, and tanks with domed tops.
    const int machines = trees + 4;
    for (int i = 0; i < machines; ++i) {
        const double x = uprightX(i, machines, w, 2);
        if (i % 2 == 0) {
            const double top = std::round(250 + 40 * std::sin(i * 1.7 + phase)), half = 60;
            near.fill(fmt::format("tank_near_{}", i), box(x - half, -400, x + half, top));
            near.fill(fmt::format("tank_near_{}_dome", i), circle({x, top}, half, 16));
        } else {
            const double y = std::round(330 + 50 * std::sin(i * 2.1 + phase)), len = std::round((w + 400) / machines);
            near.fill(fmt::format("pipe_near_{}", i), box(x - len / 2, y, x + len / 2, y + 22));
            near.fill(fmt::format("pipe_near_{}_drop", i), box(x + len / 2 - 30, -400, x + len / 2 - 8, y + 22));
            near.fill(fmt::format("pipe_near_{}_flange", i), box(x - 8, y - 6, x + 8, y + 28));
        }
    }
    l.batch("tiles_front", "level_tiles", 1);
}

}  // namespace

const char* groundTuft(Area area) {
    switch (area) {
        case Area::Cave: return "boulders.png";
        case Area::Ruins: return "rubble.png";
        case Area::Swamp: return "reeds.png";
        case Area::Factory: return "pipe_stubs.png";
        case Area::Forest: break;
    }
    return "grass_tuft.png";
}

void sceneryFill(LevelWriter& l, const std::string& id, const Poly& poly, int layer) {
    const AreaLook& look = lookOf(l.mapArea());
    const int i = std::clamp(layer, 0, 2);
    l.fill(id, poly, kSceneryLayers[i].z, look.addSat[i], look.addBright[i]);
}

void scenery(LevelWriter& l, double phase, int trees, Area area) {
    l.setMapArea(area);
    l.frame();
    const AreaLook& look = lookOf(area);
    l.sky(look.skyBottom, look.skyTop);
    l.colours(look.hueTop, look.hueBottom, look.satTop, look.satBottom, look.brightTop, look.brightBottom);
    switch (area) {
        case Area::Forest: forest(l, phase, trees); break;
        case Area::Cave: cave(l, phase, trees); break;
        case Area::Ruins: ruins(l, phase, trees); break;
        case Area::Swamp: swamp(l, phase, trees); break;
        case Area::Factory: factory(l, phase, trees); break;
    }
}

}  // namespace content
