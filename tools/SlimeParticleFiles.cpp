// Particle dictionaries of the slime splashes, the creature's eye burst and the wind streaks, with
// the small textures they name.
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

// A soft round blob, white so that the system's colours tint it.
void drawBlob(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// A thin horizontal streak through the middle, fading towards both ends.
void drawStreak(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, h / 2 - 1.5, w, 3);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A small hard-edged round drop with a lighter centre.
void drawDrop(cairo_t* cr, double w, double h) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h / 2, w / 2 - 1, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

}  // namespace

bool writeSlimeParticles(const std::filesystem::path& dir) {
    bool ok = true;
    ok = render(32, 32, drawBlob).writePng(dir / "slime_splash.png") && ok;
    ok = render(16, 16, drawDrop).writePng(dir / "popeye_particle.png") && ok;
    ok = render(64, 64, drawStreak).writePng(dir / "wind_streak.png") && ok;

    const Rgba white{1, 1, 1, 1}, none{0, 0, 0, 0};

    // Slime splashes: a short burst of blobs thrown up in the hit's direction. The splash fires its
    // budget within a quarter second, so even the big one fits in it, and ends once its blobs fall.
    ParticleEmitterFile splash;
    splash.angle = 0;
    splash.maxParticles = 200;
    splash.duration = 0.25;
    splash.life = 0.5;
    splash.lifeVariance = 0.2;
    splash.angleVariance = 35;
    splash.speed = 260;
    splash.speedVariance = 110;
    splash.gravityY = -900;
    splash.startSize = 14;
    splash.startSizeVariance = 5;
    splash.finishSize = 3;
    splash.finishSizeVariance = 1;
    splash.rotationStartVariance = 180;
    splash.rotationEndVariance = 180;
    splash.positionVarianceX = 4;
    splash.positionVarianceY = 4;
    splash.start = white;
    splash.finish = white;
    splash.startVariance = splash.finishVariance = none;
    splash.blendSource = kBlendOne;
    splash.blendDestination = kBlendOneMinusSrcAlpha;
    splash.texture = "slime_splash.png";
    ok = writePlist(dir / "slime_splash.plist", particleDictionary(splash)) && ok;

    // The eye burst: the system places and blows out its own ring of drops; the file gives their
    // life, size and fall.
    ParticleEmitterFile eye;
    eye.angle = 0;
    eye.maxParticles = 50;
    eye.duration = -1;
    eye.life = 1.1;
    eye.lifeVariance = 0.3;
    eye.gravityY = -420;
    eye.startSize = 7;
    eye.startSizeVariance = 2;
    eye.finishSize = 2;
    eye.finishSizeVariance = 1;
    eye.start = eye.finish = Rgba{253 / 255.0, 234 / 255.0, 184 / 255.0, 1};
    eye.startVariance = eye.finishVariance = none;
    eye.blendSource = kBlendSrcAlpha;
    eye.blendDestination = kBlendOneMinusSrcAlpha;
    eye.texture = "popeye_particle.png";
    ok = writePlist(dir / "popeye.plist", particleDictionary(eye)) && ok;

    // Wind streaks for an area of 700 x 100 points; the wind area scales the count and sets the
    // life from its width and this speed, the angle from its direction and the spread from its
    // height.
    ParticleEmitterFile wind;
    wind.angle = 0;
    wind.maxParticles = 24;
    wind.duration = -1;
    wind.life = 1.75;
    wind.lifeVariance = 0;
    wind.speed = 400;
    wind.speedVariance = 40;
    wind.startSize = 64;
    wind.startSizeVariance = 16;
    wind.finishSize = -1;
    wind.start = Rgba{1, 1, 1, 0.45};
    wind.startVariance = Rgba{0, 0, 0, 0.1};
    wind.finish = Rgba{1, 1, 1, 0.0};
    wind.finishVariance = none;
    wind.blendSource = kBlendSrcAlpha;
    wind.blendDestination = kBlendOneMinusSrcAlpha;
    wind.texture = "wind_streak.png";
    ok = writePlist(dir / "wind.plist", particleDictionary(wind)) && ok;
    return ok;
}

}  // namespace content
