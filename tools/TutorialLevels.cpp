// The two tutorial levels: short, gentle levels that teach one thing each. j_tutorial_01 teaches
// walking and jumping (a plain, a small spiked pit with the star over it, the bunny on the far
// plain); j_tutorial_10 teaches the rope (a spiked chasm under three beams, swung across beam to
// beam). Each shows its lessons as texts on the level, a hint screen when the creature reaches the
// place where the lesson is needed, and a finger that shows the gesture (tap hints, tag 90, and hold
// hints, tag 91: a walk, then a stop, so that a level left untouched ends with the creature standing
// short of its first trap). The level's script turns the trigger areas' events into the hint screen.
#include "LevelWriter.h"

#include <fmt/format.h>

#include "platform/PropertyList.h"

namespace content {
namespace {

PlistValue events(std::initializer_list<const char*> names) {
    PlistValue a = PlistValue::array();
    for (const char* n : names) a.push(n);
    return a;
}

// A trigger area that fires its event once, when the creature first enters it.
void trigger(LevelWriter& l, const std::string& id, const Poly& area, const char* event) {
    PlistValue t = PlistValue::dict();
    t.set("enterEvents", events({event}));
    t.set("eventRepeatable", "false");
    l.area(id, "TRIGGER_AREA_TAG", area, t);
}

// A lesson text on the level, in front of the creature's layer, fading out on an event.
void lessonText(LevelWriter& l, const std::string& id, Pt at, const char* text, const char* fadeOnEvent) {
    PlistValue t = PlistValue::dict();
    t.set("text", text);
    t.set("anchorPoint", "{0.5, 0.5}");
    t.set("fadeOnEvent", fadeOnEvent);
    l.sprite(id, "LOCALIZED_TEXT_TAG", at, t);
}

// A finger showing a tap at a place (and tapping there when the world runs).
void tapHint(LevelWriter& l, const std::string& id, Pt at, const char* startOnEvent, double delay) {
    PlistValue h = PlistValue::dict();
    h.set("startOnEvent", startOnEvent);
    h.set("animationStartDelay", num(delay));
    l.sprite(id, "TAP_TAG", at, h);
}

// A finger showing a hold at a place for `length` seconds (and holding there when the world runs),
// then letting go. With a path parent the place keeps its offset from that construct.
void holdHint(LevelWriter& l, const std::string& id, Pt at, const char* startOnEvent, double delay, double length,
              const char* pathParent = nullptr) {
    PlistValue h = PlistValue::dict();
    h.set("startOnEvent", startOnEvent);
    h.set("animationStartDelay", num(delay));
    h.set("animLength", num(length));
    if (pathParent) h.set("pathParent", pathParent);
    l.sprite(id, "HOLD_TAG", at, h);
}

// The walking demonstration of a tutorial level: once the level runs, a finger holds ahead of the
// creature for `length` seconds and lets go; the creature would walk on, so a finger then holds on
// the creature (straight over it, which brakes) until it stands. It stops well before the level's
// first trap. Neither finger acts once the player has moved the creature.
void walkHints(LevelWriter& l, Pt creatureStart, double ahead, double length) {
    holdHint(l, "hint_hold_walk", {creatureStart.x + ahead, creatureStart.y + 20}, "GAME_STARTED", 1.0, length);
    holdHint(l, "hint_hold_stop", {creatureStart.x, creatureStart.y + 90}, "hint_hold_walk_ENDED", 0.1, 0.6, "ZENT");
}

void script(LevelWriter& l, const std::string& file) {
    PlistValue s = PlistValue::dict();
    s.set("scriptFile", file);
    l.sprite("script", "SCRIPT_TAG", {150, l.height() - 300}, s);
}

// The script of a tutorial level: each lesson's event brings up the hint screen, which pauses the
// level until the player taps while the finger shows the gesture.
std::string hintScript(std::initializer_list<const char*> lessonEvents) {
    PlistValue entries = PlistValue::array();
    for (const char* e : lessonEvents) {
        PlistValue entry = PlistValue::dict();
        entry.set("delay", "0");
        entry.set("shootEvent", "SHOW_TUTORIAL");
        entry.set("startEvent", e);
        entries.push(entry);
    }
    const std::vector<uint8_t> bytes = Plist::toXml(entries);
    return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------------
// j_tutorial_01: walking and jumping.

constexpr double kT1Ground = 160, kT1PitLeft = 1300, kT1PitRight = 1460;

std::string tutorial01() {
    LevelWriter l(2600, 1100);
    scenery(l, 0.9, 6);
    l.metal("ground", {{60, kT1Ground}, {kT1PitLeft, kT1Ground}, {kT1PitLeft, 60}, {kT1PitRight, 60},
                       {kT1PitRight, kT1Ground}, {2540, kT1Ground}, {2540, 0}, {60, 0}});
    l.spikes("pit_spikes", kT1PitLeft, 60, kT1PitRight, 90);
    l.area("goal", "GOAL_TAG", box(2300, kT1Ground, 2380, kT1Ground + 100));
    const Pt start{260, kT1Ground + 70};
    l.sprite("zent_start", "ZENT_TAG", start);
    l.sprite("star_1", "STAR_TAG", {(kT1PitLeft + kT1PitRight) / 2, kT1Ground + 90});
    l.goals(20);
    l.colours(0.3, 0.15, 0.45, 0.35, 0.62, 0.85);
    // Walking: the text from the start, a finger holding ahead of the creature once the level runs.
    lessonText(l, "text_walk", {520, 430}, "Hold a finger ahead of the creature to walk", "WALK_LEARNED");
    walkHints(l, start, 380, 1.2);
    trigger(l, "trigger_walked", box(800, kT1Ground, 860, kT1Ground + 300), "WALK_LEARNED");
    // Jumping: at the pit's approach the hint screen shows the tap over the pit.
    lessonText(l, "text_jump", {kT1PitLeft - 60, 480}, "Tap to jump", "JUMP_LEARNED");
    trigger(l, "trigger_pit", box(1020, kT1Ground, 1080, kT1Ground + 300), "AT_PIT");
    tapHint(l, "hint_tap_jump", {kT1PitLeft + 40, kT1Ground + 160}, "AT_PIT", 0.2);
    trigger(l, "trigger_jumped", box(kT1PitRight + 80, kT1Ground, kT1PitRight + 140, kT1Ground + 300), "JUMP_LEARNED");
    script(l, "j_tutorial_01_script");
    const double grass[][2] = {{180, kT1Ground}, {560, kT1Ground}, {980, kT1Ground}, {1700, kT1Ground}, {2100, kT1Ground},
                               {2450, kT1Ground}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kTutorial01Run = R"(# j_tutorial_01: walk to the pit, jump it (taking the star) and walk on to the
# bunny. The hint screen at the pit's approach lets go of the finger and waits for a tap.
60 hold 1300 400
348 release
348 tap 1100 400
349 hold 1300 400
420 release
420 tap 1300 500
470 hold 2400 300
900 release
)";

// ---------------------------------------------------------------------------------------------
// j_tutorial_10: the rope.

constexpr double kT10Ground = 200, kT10ChasmLeft = 900, kT10ChasmRight = 1500;

std::string tutorial10() {
    LevelWriter l(2600, 1400);
    l.sky("{0.55, 0.5, 0.5, 1}", "{0.12, 0.12, 0.2, 1}");
    scenery(l, 5.3, 7);
    l.metal("ground", {{60, kT10Ground}, {kT10ChasmLeft, kT10Ground}, {kT10ChasmLeft, 60}, {kT10ChasmRight, 60},
                       {kT10ChasmRight, kT10Ground}, {2540, kT10Ground}, {2540, 0}, {60, 0}});
    l.spikes("chasm_spikes", kT10ChasmLeft, 60, kT10ChasmRight, 90);
    const double beams[] = {1060, 1290, 1520};
    for (size_t i = 0; i < std::size(beams); ++i) {
        const double x = beams[i];
        l.metal(fmt::format("beam_{}", i), box(x - 70, 430, x + 70, 470));
        l.fill(fmt::format("beam_{}_rod_a", i), box(x - 50, 470, x - 42, 1340), 0);
        l.fill(fmt::format("beam_{}_rod_b", i), box(x + 42, 470, x + 50, 1340), 0);
    }
    l.area("goal", "GOAL_TAG", box(2300, kT10Ground, 2380, kT10Ground + 100));
    const Pt start{300, kT10Ground + 70};
    l.sprite("zent_start", "ZENT_TAG", start);
    l.sprite("star_1", "STAR_TAG", {1445, 280});
    l.goals(25);
    l.colours(0.62, 0.55, 0.3, 0.25, 0.5, 0.7);
    // The rope: at the chasm's edge the hint screen shows a tap on the first beam; then holding on
    // the rope and letting go with a tap.
    lessonText(l, "text_rope", {720, 620}, "Tap a beam to throw the rope at it", "ROPE_LEARNED");
    lessonText(l, "text_let_go", {1290, 720}, "Tap again to let go", "ROPE_LEARNED");
    trigger(l, "trigger_chasm", box(560, kT10Ground, 620, kT10Ground + 300), "AT_CHASM");
    tapHint(l, "hint_tap_rope", {1060, 450}, "AT_CHASM", 0.2);
    walkHints(l, start, 400, 1.0);
    trigger(l, "trigger_crossed", box(kT10ChasmRight + 100, kT10Ground, kT10ChasmRight + 160, kT10Ground + 400),
            "ROPE_LEARNED");
    script(l, "j_tutorial_10_script");
    const double grass[][2] = {{200, kT10Ground}, {520, kT10Ground}, {820, kT10Ground}, {1900, kT10Ground},
                               {2250, kT10Ground}, {2480, kT10Ground}};
    grassTufts(l, grass);
    return l.text();
}

const char* const kTutorial10Run = R"(# j_tutorial_10: run to the chasm and jump, throw the rope at the first beam and
# swing beam to beam (the star hangs in the second swing); let go of the last beam over the far edge
# and walk to the bunny. The hint screen on the way to the chasm lets go of the finger and waits for
# a tap.
60 hold 1100 400
163 release
163 tap 700 400
164 hold 1100 400
250 release
293 tap 1100 500
333 tap 1040 520
381 tap 1200 400
409 tap 1250 470
471 tap 1400 400
496 tap 1470 470
600 tap 1800 400
671 hold 2400 300
1011 release
)";

}  // namespace

LevelDef tutorialLevel01() {
    return {"j_tutorial_01", tutorial01, kTutorial01Run,
            [] { return std::map<std::string, std::string>{{"j_tutorial_01_script.xml", hintScript({"AT_PIT"})}}; }};
}

LevelDef tutorialLevel10() {
    return {"j_tutorial_10", tutorial10, kTutorial10Run,
            [] { return std::map<std::string, std::string>{{"j_tutorial_10_script.xml", hintScript({"AT_CHASM"})}}; }};
}

}  // namespace content
