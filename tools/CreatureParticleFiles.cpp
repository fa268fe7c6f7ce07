// Particle dictionaries of the creature's contact effects (landing dust, rope grabs, running smoke
// and pebbles) and the two small textures they name.
#include <cairo.h>

#include <cmath>
#include <string>

#include "Canvas.h"
#include "ParticleFiles.h"
#include "PlistOut.h"
#include "platform/PropertyList.h"

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;

struct Rgba {
    double r, g, b, a;
};

// One gravity-mode emitter; the game overrides some values per burst (noted at each file).
struct Emitter {
    int maxParticles = 0;
    double duration = -1;  // seconds, -1 forever
    double life = 0, lifeVariance = 0;
    double angle = 90, angleVariance = 0;
    double speed = 0, speedVariance = 0;
    double gravityX = 0, gravityY = 0;
    double startSize = 0, startSizeVariance = 0, finishSize = 0, finishSizeVariance = 0;
    double rotationStartVariance = 0, rotationEndVariance = 0;
    double positionVarianceX = 0, positionVarianceY = 0;
    Rgba start{1, 1, 1, 1}, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    const char* texture = "";
};

void putColor(PlistValue& d, const std::string& key, const Rgba& c) {
    d.set(key + "Red", c.r);
    d.set(key + "Green", c.g);
    d.set(key + "Blue", c.b);
    d.set(key + "Alpha", c.a);
}

PlistValue dictionaryOf(const Emitter& e) {
    PlistValue d = PlistValue::dict();
    d.set("emitterType", 0);
    d.set("maxParticles", e.maxParticles);
    d.set("duration", e.duration);
    d.set("particleLifespan", e.life);
    d.set("particleLifespanVariance", e.lifeVariance);
    d.set("angle", e.angle);
    d.set("angleVariance", e.angleVariance);
    d.set("speed", e.speed);
    d.set("speedVariance", e.speedVariance);
    d.set("gravityx", e.gravityX);
    d.set("gravityy", e.gravityY);
    d.set("radialAcceleration", 0.0);
    d.set("radialAccelVariance", 0.0);
    d.set("tangentialAcceleration", 0.0);
    d.set("tangentialAccelVariance", 0.0);
    d.set("startParticleSize", e.startSize);
    d.set("startParticleSizeVariance", e.startSizeVariance);
    d.set("finishParticleSize", e.finishSize);
    d.set("finishParticleSizeVariance", e.finishSizeVariance);
    d.set("rotationStart", 0.0);
    d.set("rotationStartVariance", e.rotationStartVariance);
    d.set("rotationEnd", 0.0);
    d.set("rotationEndVariance", e.rotationEndVariance);
    d.set("sourcePositionx", 0.0);
    d.set("sourcePositiony", 0.0);
    d.set("sourcePositionVariancex", e.positionVarianceX);
    d.set("sourcePositionVariancey", e.positionVarianceY);
    putColor(d, "startColor", e.start);
    putColor(d, "startColorVariance", e.startVariance);
    putColor(d, "finishColor", e.finish);
    putColor(d, "finishColorVariance", e.finishVariance);
    d.set("blendFuncSource", kSrcAlpha);
    d.set("blendFuncDestination", kOneMinusSrcAlpha);
    d.set("textureFileName", e.texture);
    return d;
}

// A soft white puff (the system's colours tint it).
void drawPuff(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// A small white stone with a rough outline and a darker lower side.
void drawPebble(cairo_t* cr, double w, double h) {
    const double cx = w / 2, cy = h / 2, r = w / 2 - 1;
    const double bumps[7] = {1.0, 0.82, 0.95, 0.78, 0.9, 0.85, 0.97};
    cairo_new_path(cr);
    for (int i = 0; i < 7; ++i) {
        const double a = 2 * kPi * i / 7;
        const double x = cx + std::cos(a) * r * bumps[i], y = cy + std::sin(a) * r * bumps[i];
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.6, 0.6, 1);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

}  // namespace

bool writeCreatureParticles(const std::filesystem::path& dir) {
    bool ok = true;
    ok = render(32, 32, drawPuff).writePng(dir / "contact_dust.png") && ok;
    ok = render(8, 8, drawPebble).writePng(dir / "contact_pebble.png") && ok;

    const Rgba dust{0.62, 0.55, 0.47, 0.75}, dustVariance{0.06, 0.06, 0.06, 0.1};

    // Landing dust. The game sets the budget, speed, life and direction from the crash speed and
    // removes gravity; the file's short life makes the emission fast enough for the budget to fill
    // within the burst.
    Emitter crash;
    crash.maxParticles = 300;
    crash.duration = 0.15;
    crash.life = 0.25;
    crash.angleVariance = 40;
    crash.speed = 80;
    crash.speedVariance = 40;
    crash.startSize = 14;
    crash.startSizeVariance = 5;
    crash.finishSize = 34;
    crash.finishSizeVariance = 8;
    crash.rotationStartVariance = 180;
    crash.rotationEndVariance = 180;
    crash.start = dust;
    crash.startVariance = dustVariance;
    crash.finish = Rgba{dust.r, dust.g, dust.b, 0};
    crash.texture = "contact_dust.png";
    ok = writePlist(dir / "on_crash.plist", dictionaryOf(crash)) && ok;

    // The rope's grip: a few grains flung off the surface that fall back. The game sets the source
    // and the direction.
    Emitter grab;
    grab.maxParticles = 50;
    grab.duration = 0.1;
    grab.life = 0.35;
    grab.lifeVariance = 0.1;
    grab.angleVariance = 35;
    grab.speed = 110;
    grab.speedVariance = 40;
    grab.gravityY = -350;
    grab.startSize = 7;
    grab.startSizeVariance = 2;
    grab.finishSize = 2;
    grab.start = Rgba{0.8, 0.74, 0.66, 0.9};
    grab.startVariance = dustVariance;
    grab.finish = Rgba{0.8, 0.74, 0.66, 0};
    grab.texture = "contact_dust.png";
    ok = writePlist(dir / "on_grab.plist", dictionaryOf(grab)) && ok;

    // Running smoke, shot three puffs at a time where a foot lands. The game sets the life, colour,
    // sizes and a still source; the puffs drift a little in any direction and fade out.
    Emitter smoke;
    smoke.maxParticles = 200;
    smoke.duration = 0.01;
    smoke.life = 1.5;
    smoke.angleVariance = 180;
    smoke.speedVariance = 12;
    smoke.startSize = 8;
    smoke.startSizeVariance = 2;
    smoke.finishSize = 40;
    smoke.finishSizeVariance = 6;
    smoke.start = Rgba{0, 0, 0, 200.0 / 255.0};
    smoke.finish = Rgba{0, 0, 0, 0};
    smoke.texture = "contact_dust.png";
    ok = writePlist(dir / "run_smoke.plist", dictionaryOf(smoke)) && ok;

    // Pebbles kicked up by the steps: each burst sets the angle and speed; they fall and fade.
    Emitter rock;
    rock.maxParticles = 200;
    rock.duration = 0.01;
    rock.life = 0.6;
    rock.lifeVariance = 0.2;
    rock.speedVariance = 25;
    rock.gravityY = -700;
    rock.startSize = 4;
    rock.startSizeVariance = 1.5;
    rock.finishSize = 3;
    rock.rotationStartVariance = 180;
    rock.rotationEndVariance = 360;
    rock.start = Rgba{0.5, 0.45, 0.4, 1};
    rock.startVariance = Rgba{0.08, 0.08, 0.08, 0};
    rock.finish = Rgba{0.5, 0.45, 0.4, 0.2};
    rock.texture = "contact_pebble.png";
    ok = writePlist(dir / "run_rock.plist", dictionaryOf(rock)) && ok;
    return ok;
}

}  // namespace content
