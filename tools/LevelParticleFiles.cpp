// Particle dictionaries of the level's effects: blood (wounds and splatters), water splashes, the
// ripple of a held finger and the emitters placed in levels, with the small textures they name.
#include <cairo.h>

#include <cmath>
#include <string>

#include "Canvas.h"
#include "ParticleFiles.h"
#include "PlistOut.h"
#include "platform/PropertyList.h"

namespace content {
namespace {


// A round drop, dense in the middle with a soft rim (tinted by the system's colours).
void drawDrop(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// A bright point with a faint glow, for sparks.
void drawSpark(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.25, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// A thin circle, for ripples.
void drawRing(cairo_t* cr, double w, double h) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, w / 12);
    cairo_arc(cr, w / 2, h / 2, w / 2 - w / 12, 0, 2 * 3.14159265358979323846);
    cairo_stroke(cr);
}

const Rgba kBlood{0.62, 0.02, 0.02, 1}, kBloodVariance{0.12, 0.02, 0.02, 0};

// A wound's flow: it runs forever and the game sets its rate, speed and direction from the wound's
// strength each tick, so the file's rate is the full flow.
ParticleEmitterFile woundFlow(int maxParticles, double life, double size) {
    ParticleEmitterFile e;
    e.maxParticles = maxParticles;
    e.life = life;
    e.lifeVariance = life * 0.3;
    e.angleVariance = 12;
    e.speed = 60;
    e.speedVariance = 20;
    e.gravityY = -400;
    e.startSize = size;
    e.startSizeVariance = size * 0.3;
    e.finishSize = size * 0.5;
    e.start = kBlood;
    e.startVariance = kBloodVariance;
    e.finish = Rgba{0.45, 0, 0, 0.6};
    e.texture = "fx_drop.png";
    return e;
}

}  // namespace

bool writeLevelParticles(const std::filesystem::path& dir) {
    bool ok = true;
    ok = render(16, 16, drawDrop).writePng(dir / "fx_drop.png") && ok;
    ok = render(16, 16, drawSpark).writePng(dir / "fx_spark.png") && ok;
    ok = render(32, 32, drawRing).writePng(dir / "fx_ring.png") && ok;

    // Wounds: a cut ragdoll limb, a torn-off tentacle, a body part, a dripping tentacle tip (and the emitter pool's
    // blood group, which uses the torn-off tentacle's).
    ok = writePlist(dir / "blood_spill_small.plist", particleDictionary(woundFlow(40, 0.6, 6))) && ok;
    ok = writePlist(dir / "blood_spill_small_2.plist", particleDictionary(woundFlow(50, 0.7, 7))) && ok;
    ok = writePlist(dir / "blood_spill_small_3.plist", particleDictionary(woundFlow(50, 0.6, 6))) && ok;
    ParticleEmitterFile drip = woundFlow(40, 1.0, 5);
    drip.speed = 20;
    drip.speedVariance = 10;
    ok = writePlist(dir / "blood_splash_1.plist", particleDictionary(drip)) && ok;

    // A blade's splatter: one short, dense burst (the rate is the budget over a life); the game aims
    // it and sets its speed from the cut.
    ParticleEmitterFile splatter;
    splatter.maxParticles = 150;
    splatter.duration = 0.15;
    splatter.life = 0.7;
    splatter.lifeVariance = 0.25;
    splatter.angleVariance = 30;
    splatter.speed = 150;
    splatter.speedVariance = 75;
    splatter.gravityY = -500;
    splatter.startSize = 9;
    splatter.startSizeVariance = 4;
    splatter.finishSize = 4;
    splatter.positionVarianceX = 3;
    splatter.positionVarianceY = 3;
    splatter.start = kBlood;
    splatter.startVariance = kBloodVariance;
    splatter.finish = Rgba{0.4, 0, 0, 0};
    splatter.texture = "fx_drop.png";
    ok = writePlist(dir / "blood_splatter_new.plist", particleDictionary(splatter)) && ok;

    // Where a construct that bleeds dies: drops in every direction.
    ParticleEmitterFile death = splatter;
    death.maxParticles = 120;
    death.angleVariance = 180;
    death.speed = 90;
    death.speedVariance = 40;
    ok = writePlist(dir / "blood.plist", particleDictionary(death)) && ok;

    // Water splashes: an upward spray and a sideways sheet the game turns against the impact.
    ParticleEmitterFile splash;
    splash.maxParticles = 200;
    splash.duration = 0.15;
    splash.life = 0.8;
    splash.lifeVariance = 0.2;
    splash.angleVariance = 25;
    splash.speed = 260;
    splash.speedVariance = 80;
    splash.gravityY = -700;
    splash.startSize = 10;
    splash.startSizeVariance = 4;
    splash.finishSize = 5;
    splash.positionVarianceX = 12;
    splash.start = Rgba{0.75, 0.85, 1, 0.85};
    splash.startVariance = Rgba{0.05, 0.05, 0, 0.1};
    splash.finish = Rgba{0.75, 0.85, 1, 0};
    splash.texture = "fx_drop.png";
    ok = writePlist(dir / "water_splash.plist", particleDictionary(splash)) && ok;
    ParticleEmitterFile sheet = splash;
    sheet.maxParticles = 100;
    sheet.angleVariance = 10;
    sheet.speed = 180;
    sheet.startSize = 14;
    sheet.finishSize = 20;
    ok = writePlist(dir / "water_splash2.plist", particleDictionary(sheet)) && ok;

    // The ripple of a held finger: rings that widen and fade along the emission direction.
    ParticleEmitterFile ripple;
    ripple.maxParticles = 12;
    ripple.life = 0.8;
    ripple.speed = 30;
    ripple.startSize = 16;
    ripple.finishSize = 64;
    ripple.start = Rgba{1, 1, 1, 0.7};
    ripple.finish = Rgba{1, 1, 1, 0};
    ripple.blendDestination = kBlendOne;
    ripple.texture = "fx_ring.png";
    ok = writePlist(dir / "ripple_rings2.plist", particleDictionary(ripple)) && ok;

    // Emitters for level records: a burst of sparks, rising steam and chain sparks whose flow the
    // chain's speed sets.
    ParticleEmitterFile sparks;
    sparks.maxParticles = 60;
    sparks.duration = 0.15;
    sparks.life = 0.5;
    sparks.lifeVariance = 0.2;
    sparks.angle = 0;
    sparks.angleVariance = 35;
    sparks.speed = 220;
    sparks.speedVariance = 80;
    sparks.gravityY = -600;
    sparks.startSize = 6;
    sparks.startSizeVariance = 2;
    sparks.finishSize = 2;
    sparks.start = Rgba{1, 0.85, 0.4, 1};
    sparks.startVariance = Rgba{0, 0.1, 0.1, 0};
    sparks.finish = Rgba{1, 0.4, 0.1, 0};
    sparks.blendDestination = kBlendOne;
    sparks.texture = "fx_spark.png";
    ok = writePlist(dir / "level_sparks.plist", particleDictionary(sparks)) && ok;

    ParticleEmitterFile steam;
    steam.maxParticles = 80;
    steam.life = 1.6;
    steam.lifeVariance = 0.4;
    steam.angle = 0;
    steam.angleVariance = 10;
    steam.speed = 70;
    steam.speedVariance = 20;
    steam.gravityY = 20;
    steam.startSize = 10;
    steam.startSizeVariance = 3;
    steam.finishSize = 40;
    steam.finishSizeVariance = 10;
    steam.rotationStartVariance = 180;
    steam.rotationEndVariance = 180;
    steam.start = Rgba{0.9, 0.92, 0.95, 0.5};
    steam.finish = Rgba{0.9, 0.92, 0.95, 0};
    steam.texture = "fx_drop.png";
    ok = writePlist(dir / "level_steam.plist", particleDictionary(steam)) && ok;

    ParticleEmitterFile chainSparks = sparks;
    chainSparks.maxParticles = 120;
    chainSparks.duration = -1;
    chainSparks.life = 0.4;
    ok = writePlist(dir / "level_chain_sparks.plist", particleDictionary(chainSparks)) && ok;
    return ok;
}

}  // namespace content
