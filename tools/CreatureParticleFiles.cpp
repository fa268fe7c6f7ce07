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
    ParticleEmitterFile crash;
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
    ok = writePlist(dir / "on_crash.plist", particleDictionary(crash)) && ok;

    // The rope's grip: a few grains flung off the surface that fall back. The game sets the source
    // and the direction.
    ParticleEmitterFile grab;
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
    ok = writePlist(dir / "on_grab.plist", particleDictionary(grab)) && ok;

    // Running smoke, shot three puffs at a time where a foot lands. The game sets the life, colour,
    // sizes and a still source; the puffs drift a little in any direction and fade out.
    ParticleEmitterFile smoke;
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
    ok = writePlist(dir / "run_smoke.plist", particleDictionary(smoke)) && ok;

    // Pebbles kicked up by the steps: each burst sets the angle and speed; they fall and fade.
    ParticleEmitterFile rock;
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
    ok = writePlist(dir / "run_rock.plist", particleDictionary(rock)) && ok;
    return ok;
}

}  // namespace content
