#include "TutorialContent.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "Canvas.h"
#include "ContentFiles.h"
#include "IntroLevel.h"
#include "LevelWriter.h"
#include "PlistOut.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace content {

namespace {

// The film: its last pause is at frame 220.
constexpr int kRunFrames = 240;
// The second film: its last pause is at frame 220, its pull runs on to the end.
constexpr int kRun2Frames = 320;
// The second film's pause for the rope's throw, and the frames the rope flies to its hook.
constexpr int kRopeThrowFrame = 190;
constexpr int kRopeFlightFrames = 8;

std::string plistXml(const PlistValue& v) {
    const std::vector<uint8_t> bytes = Plist::toXml(v);
    return std::string(bytes.begin(), bytes.end());
}

PlistValue dictOf(std::initializer_list<std::pair<const char*, std::string>> entries) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : entries) d.set(k, v);
    return d;
}

PlistValue pointList(const std::vector<Pt>& pts) {
    PlistValue a = PlistValue::array();
    for (Pt p : pts) a.push(vec(p));
    return a;
}

double pathLen(const std::vector<Pt>& pts) {
    double l = 0;
    for (size_t i = 1; i < pts.size(); ++i) l += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return l;
}

class Writer {
public:
    Writer() {
        for (const char* s : {"batch_nodes", "chains", "constructs", "drawings", "level_info", "paths", "sprites", "surface_outlines"})
            root_.set(s, PlistValue::dict());
        root_.findMutable("level_info")->set("world_size", "{{0, 0}, {1024, 768}}");
    }
    void sprite(const std::string& id, const std::string& type, Pt pos, PlistValue custom) {
        PlistValue s = PlistValue::dict();
        s.set("custom_data", std::move(custom));
        s.set("id", id);
        s.set("pos", vec(pos));
        s.set("rot", "0");
        s.set("scale_x", "1");
        s.set("scale_y", "1");
        s.set("type", type);
        s.set("z_order", "0");
        root_.findMutable("sprites")->set(id, s);
    }
    void construct(const std::string& id, const std::string& type, PlistValue custom) {
        PlistValue c = PlistValue::dict();
        c.set("collisions_enabled", "false");
        c.set("custom_data", std::move(custom));
        c.set("id", id);
        c.set("pos", "{0, 0}");
        c.set("shapes", PlistValue::array());
        c.set("type", type);
        c.set("z_order", "0");
        root_.findMutable("constructs")->set(id, c);
    }
    const PlistValue& root() const { return root_; }

private:
    PlistValue root_ = PlistValue::dict();
};

// A zigzag stroke over a band of the picture, in one layer.
PlistValue stroke(const std::vector<Pt>& pts, const char* layer, double speed, double scale, const std::string& startEvent) {
    PlistValue d = dictOf({{"brushFile", "brush_rough"},
                           {"brushLayerNdx", layer},
                           {"brushPathLength", num(pathLen(pts))},
                           {"brushScale", num(scale)},
                           {"brushSpacing", "14"},
                           {"brushSizeJitter", "0.25"},
                           {"brushScattering", "10"},
                           {"brushAngleJitter", "180"},
                           {"brushOpacity", "1"},
                           {"brushSpeed", num(speed)}});
    if (!startEvent.empty()) d.set("brushStartEvent", startEvent);
    d.set("brushLinePoints", pointList(pts));
    return d;
}

std::vector<Pt> zigzag(double x0, double x1, double y0, double y1, int rows) {
    std::vector<Pt> pts;
    for (int r = 0; r <= rows; ++r) {
        const double y = y0 + (y1 - y0) * r / rows;
        pts.push_back({r % 2 ? x1 : x0, y});
        pts.push_back({r % 2 ? x0 : x1, y});
    }
    return pts;
}

// One prompt of the film: whether it wants a tap (else a press held through the phase), where it
// stands on the 1024 x 768 picture, where its text goes and its text and failure pictures. A prompt
// asks for the input the game answers with its phase's action: a tap jumps, lets go and throws the
// rope in the air (JUMP, RELEASE, GRAB); a hold walks, brakes and pulls (WALK, BRAKE, PULL).
struct Prompt {
    bool tap;
    Pt at;
    const char* place;
    const char* text;
    const char* fail;
};

// The prompts of the first film (pauses at frames 0, 70, 130 and 220) and of the second (0, 90,
// 150, 190 and 220), by pause group.
const std::vector<Prompt>& promptsOf(bool first) {
    static const std::vector<Prompt> one = {{false, {360, 300}, "NORTH_EAST", "bt_tip_hold.png", "bt_fail_hold.png"},
                                            {true, {520, 420}, "SOUTH_EAST", "bt_tip_tap.png", "bt_fail_tap.png"},
                                            {true, {640, 300}, "NORTH_WEST", "bt_tip_grab.png", "bt_fail_tap.png"},
                                            {true, {700, 420}, "SOUTH_WEST", "bt_tip_tap.png", "bt_fail_tap.png"}};
    static const std::vector<Prompt> two = {{false, {300, 330}, "NORTH_EAST", "bt2_tip_walk.png", "bt_fail_hold.png"},
                                            {false, {430, 330}, "NORTH_EAST", "bt2_tip_brake.png", "bt_fail_hold.png"},
                                            {true, {480, 330}, "NORTH_WEST", "bt2_tip_jump.png", "bt_fail_tap.png"},
                                            {true, {560, 430}, "SOUTH_EAST", "bt2_tip_grab.png", "bt_fail_tap.png"},
                                            {false, {600, 470}, "SOUTH_WEST", "bt2_tip_pull.png", "bt_fail_hold.png"}};
    return first ? one : two;
}

std::string brushTutorialLevel(bool first) {
    Writer w;
    // The picture: background areas, fills and outlines painted in turn, then the closing eraser.
    const double slant = first ? 0 : 40;
    w.construct("bt_brush_bg", "BRUSH_LINE_TAG", stroke(zigzag(40, 984, 60, 708, 8), "BRUSH_BACKGROUND", 5200, 1.6, ""));
    w.construct("bt_brush_fill", "BRUSH_LINE_TAG",
                stroke(zigzag(120 + slant, 904 - slant, 120, 420 + slant, 5), "BRUSH_FILL", 4200, 1.3, ""));
    w.construct("bt_brush_outline", "BRUSH_LINE_TAG", stroke(zigzag(60, 964, 80, 700, 8), "BRUSH_OUTLINE", 5200, 1.4, ""));
    w.construct("bt_brush_erase", "BRUSH_LINE_TAG", stroke(zigzag(40, 984, 60, 708, 6), "BRUSH_ERASER", 6000, 1.8, ""));
    w.sprite("bt_picture", "FADING_SPRITE_TAG", {512, 512}, dictOf({{"spriteFileName", first ? "b_tutorial1" : "b_tutorial2"}}));
    // One polygon (two triangles) over the whole picture.
    PlistValue poly = PlistValue::dict();
    poly.set("polyVerts", pointList({{0, 0}, {1024, 0}, {0, 1024}, {1024, 0}, {1024, 1024}, {0, 1024}}));
    w.construct("bt_poly", "MAP_POLY_DRAWING", poly);
    const std::vector<Prompt>& prompts = promptsOf(first);
    for (size_t g = 0; g < prompts.size(); ++g) {
        const Prompt& p = prompts[g];
        const std::string n = std::to_string(g);
        w.sprite("bt_tip_" + n, "BRUSH_TUTORIAL_TIP_TAG", p.at, dictOf({{"pauseGroup", n}}));
        w.sprite("bt_widget_" + n, "BT_WIDGET_TAG", p.at,
                 dictOf({{"pauseGroup", n},
                         {"tapType", p.tap ? "true" : "false"},
                         {"lineLength", "70"},
                         {"textSprite", p.text},
                         {"failSprite", p.fail},
                         {"textLocation", p.place}}));
    }
    return plistXml(w.root());
}

std::string rounded(Pt p) { return vec({std::round(p.x * 10) / 10, std::round(p.y * 10) / 10}); }

// A thin closed loop along the segment from a to b (the rope of the second film).
std::string ropeLoop(Pt a, Pt b) {
    const double len = std::max(1.0, std::hypot(b.x - a.x, b.y - a.y));
    const Pt n{-(b.y - a.y) / len * 2, (b.x - a.x) / len * 2};
    std::string out, back;
    for (int s = 0; s <= 8; ++s) {
        const double t = s / 8.0;
        const Pt p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (s) out += "|";
        out += rounded({p.x + n.x, p.y + n.y});
        back = "|" + rounded({p.x - n.x, p.y - n.y}) + back;
    }
    return out + back;
}

// One frame: the centre, the body (a wobbling ring), three tentacles as thin closed loops reaching
// down and forward, and the rope when there is one.
PlistValue filmFrame(int f, Pt c, const Pt* ropeAnchor) {
    PlistValue frame = PlistValue::array();
    frame.push(rounded(c));
    std::string body;
    for (int k = 0; k < 24; ++k) {
        const double a = k / 24.0 * 2 * M_PI;
        const double r = 38 + 5 * std::sin(3 * a + f * 0.15);
        if (k) body += "|";
        body += rounded({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    frame.push(body);
    for (int k = 0; k < 3; ++k) {
        const double base = -M_PI / 2 + (k - 1) * 0.6 + 0.2 * std::sin(f * 0.1 + k);
        std::string arm, back;
        for (int s = 0; s <= 6; ++s) {
            const double d = 36 + s * 12;
            const double a = base + 0.15 * std::sin(f * 0.08 + s * 0.5);
            const Pt p{c.x + d * std::cos(a), c.y + d * std::sin(a)};
            const Pt n{-std::sin(a) * (4 - s * 0.4), std::cos(a) * (4 - s * 0.4)};
            if (s) arm += "|";
            arm += rounded({p.x + n.x, p.y + n.y});
            back = "|" + rounded({p.x - n.x, p.y - n.y}) + back;
        }
        frame.push(arm + back);
    }
    if (ropeAnchor) frame.push(ropeLoop(c, *ropeAnchor));
    return frame;
}

}  // namespace

// The second film: the creature walks (to frame 90), brakes (to 150), jumps (to 190), throws the
// rope at a hook (to 220) and is pulled up to it (to the end). The film pauses at frame 190 for the
// tap that throws the rope: the rope leaves the creature on the next frame and reaches the hook
// kRopeFlightFrames later.
std::string tutorialRun2Text(int frames) {
    PlistValue root = PlistValue::array();
    const Pt hook{700, 560};
    for (int f = 0; f < frames; ++f) {
        Pt c;
        if (f < 90) c = {200 + 2.4 * f, 300};
        else if (f < 150) {
            const double t = (f - 90) / 60.0;
            c = {416 + 60 * (t - 0.5 * t * t), 300};
        } else if (f < 220) {
            const double t = (f - 150) / 70.0;
            c = {446 + 150 * t, 300 + 200 * t - 90 * t * t};
        } else {
            const double t = std::min(1.0, (f - 220) / double(std::max(1, frames - 221)));
            const Pt from{596, 410};
            c = {from.x + (hook.x - from.x) * t * 0.8, from.y + (hook.y - 60 - from.y) * t};
        }
        if (f <= kRopeThrowFrame) {
            root.push(filmFrame(f, c, nullptr));
            continue;
        }
        const double flown = std::min(1.0, double(f - kRopeThrowFrame) / kRopeFlightFrames);
        const Pt end{c.x + (hook.x - c.x) * flown, c.y + (hook.y - c.y) * flown};
        root.push(filmFrame(f, c, &end));
    }
    return plistXml(root);
}

// A sound track of the films: one line a frame, each the sound commands of that frame ("type=group",
// joined by "+"; 3 plays once, 4 starts a loop, 2 stops a group), empty for none.
std::string tutorialSoundsText(int frames, const std::map<int, std::string>& commands) {
    PlistValue lines = PlistValue::array();
    for (int f = 0; f < frames; ++f) {
        auto it = commands.find(f);
        lines.push(it == commands.end() ? std::string() : it->second);
    }
    PlistValue root = PlistValue::dict();
    root.set("frames", std::move(lines));
    return plistXml(root);
}

std::string tutorialRunText(int frames) {
    PlistValue root = PlistValue::array();
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / std::max(1, frames - 1);
        root.push(filmFrame(f, {220 + 600 * t, 300 + 120 * std::sin(t * M_PI)}, nullptr));
    }
    return plistXml(root);
}

namespace {

void blobScene(cairo_t* cr, double w, double h, bool channels) {
    // Channels of the picture: green marks fills, blue outlines (the tutorial's shaders read them).
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, channels ? 1 : 0.55, channels ? 0 : 0.5);
    cairo_rectangle(cr, 0, h - 300, w, 300);  // ground (y down in the picture)
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        cairo_arc(cr, 150 + i * 190, h - 300, 70 + 20 * (i % 2), M_PI, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, channels ? 0 : 0.6, 1);
    cairo_set_line_width(cr, 10);
    cairo_move_to(cr, 0, h - 300);
    cairo_line_to(cr, w, h - 300);
    cairo_stroke(cr);
    cairo_arc(cr, 820, 220, 70, 0, 2 * M_PI);
    cairo_stroke(cr);
}

void caveScene(cairo_t* cr, double w, double h, bool channels) {
    // The same channels as the first picture: green fills, blue outlines.
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, channels ? 1 : 0.55, channels ? 0 : 0.5);
    cairo_rectangle(cr, 0, h - 262, w, 262);  // the floor (y down in the picture)
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, w, h - 690);  // the ceiling
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, channels ? 0 : 0.6, 1);
    cairo_set_line_width(cr, 10);
    cairo_move_to(cr, 0, h - 262);
    cairo_line_to(cr, w, h - 262);
    cairo_move_to(cr, 0, h - 690);
    cairo_line_to(cr, w, h - 690);
    cairo_move_to(cr, 700, h - 690);
    cairo_line_to(cr, 700, h - 576);
    cairo_stroke(cr);
}

bool writePicture(const std::filesystem::path& dir, const std::string& name, int w, int h, const DrawFn& f) {
    return writeFile(dir / name, render(w, h, f).png());
}

void label(cairo_t* cr, double x, double y, double size, const char* text) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

// Width of a text picture: at least `minWidth`, and wide enough for the text with a margin on
// both sides, so that no text is clipped.
int textPicWidth(const char* text, double size, int minWidth) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    constexpr int kMargin = 8;
    return std::max(minWidth, int(std::ceil(e.width)) + 2 * kMargin);
}

DrawFn textPic(const char* text, double size, double r, double g, double b) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, r, g, b);
        label(cr, w / 2, h / 2, size, text);
    };
}

DrawFn blurPic(double blur) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, 0.25 + 0.1 * blur, 0.3 + 0.1 * blur, 0.35 + 0.1 * blur);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 0.1, 0.14, 0.12, 0.8);
        cairo_rectangle(cr, 0, h * 0.6, w, h * 0.4);
        cairo_fill(cr);
        for (int i = 0; i < 6; ++i) {
            cairo_set_source_rgba(cr, 0.8, 0.85, 0.9, 0.12 - 0.02 * blur);
            cairo_arc(cr, w * (0.15 + 0.14 * i), h * 0.35, 60 + 40 * blur, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    };
}

}  // namespace

bool writeIntroContent(const std::filesystem::path& dir) {
    // The film's stage and its run (IntroLevel.cpp); its creature "zent_replay.xml" is recorded by
    // the game on the finished bundle (IntroTake.cpp). The machine's three skeletons are drawn with
    // the bunnies' (tools/BunnyArt.cpp).
    bool ok = writeIntroStage(dir);
    return ok;
}

bool writeTutorialContent(const std::filesystem::path& dir) {
    bool ok = true;
    // The tutorial levels themselves are made with the other levels (TutorialLevels.cpp); here are
    // the two brush tutorials before them: their levels, films, sound tracks and pictures.
    ok = writeFile(dir / "brush_tutorial.cpd", brushTutorialLevel(true)) && ok;
    ok = writeFile(dir / "brush_tutorial2.cpd", brushTutorialLevel(false)) && ok;
    ok = writeFile(dir / "dbg_intro_run.data", tutorialRunText(kRunFrames)) && ok;
    ok = writeFile(dir / "dbg_intro_run2.data", tutorialRun2Text(kRun2Frames)) && ok;
    ok = writeFile(dir / "bt_sounds.xml",
                   tutorialSoundsText(kRunFrames, {{0, "4=CONTINUOUS_ZENT_PULL"},
                                                   {70, "2=CONTINUOUS_ZENT_PULL+3=ZENT_TENTACLE_RELEASE"},
                                                   {130, "4=CONTINUOUS_ZENT_PULL"},
                                                   {220, "2=CONTINUOUS_ZENT_PULL+3=ZENT_TENTACLE_RELEASE"}})) &&
         ok;
    ok = writeFile(dir / "bt_sounds2.xml",
                   tutorialSoundsText(kRun2Frames, {{0, "4=CONTINUOUS_ZENT_WALK"},
                                                    {90, "2=CONTINUOUS_ZENT_WALK+4=CONTINUOUS_ZENT_BRAKE"},
                                                    {150, "2=CONTINUOUS_ZENT_BRAKE"},
                                                    {190, "3=ZENT_TENTACLE_RELEASE"},
                                                    {220, "4=CONTINUOUS_ZENT_PULL"},
                                                    {kRun2Frames - 1, "2=CONTINUOUS_ZENT_PULL"}})) &&
         ok;
    ok = writePicture(dir, "b_tutorial1_bg.png", 1024, 1024, [](cairo_t* cr, double w, double h) { blobScene(cr, w, h, true); }) && ok;
    ok = writePicture(dir, "b_tutorial1.png", 1024, 1024, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 1, 1);
        cairo_set_line_width(cr, 6);
        for (int i = 0; i < 7; ++i) {
            cairo_move_to(cr, 60 + i * 140, h - 290);
            cairo_line_to(cr, 40 + i * 140, h - 200);
            cairo_stroke(cr);
        }
        (void)w;
    }) && ok;
    ok = writePicture(dir, "1_tuto_blur_01.png", 1024, 768, blurPic(0)) && ok;
    // The second picture: a cave, its floor, the ceiling with its stalactites and the hook the rope grabs.
    ok = writePicture(dir, "b_tutorial2_bg.png", 1024, 1024, [](cairo_t* cr, double w, double h) { caveScene(cr, w, h, true); }) && ok;
    ok = writePicture(dir, "b_tutorial2.png", 1024, 1024, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 1, 1);
        cairo_set_line_width(cr, 6);
        // Stalactites and the hook's ring.
        for (int i = 0; i < 8; ++i) {
            const double x = 70 + i * 125;
            cairo_move_to(cr, x - 18, h - 690);
            cairo_line_to(cr, x, h - 630 + 20 * (i % 3));
            cairo_line_to(cr, x + 18, h - 690);
            cairo_stroke(cr);
        }
        cairo_arc(cr, 700, h - 560, 16, 0, 2 * M_PI);
        cairo_stroke(cr);
        (void)w;
    }) && ok;
    ok = writePicture(dir, "2_tuto_blur_01.png", 1024, 768, blurPic(0.4)) && ok;
    ok = writePicture(dir, "2_tuto_blur_05.png", 1024, 768, blurPic(1.4)) && ok;
    ok = writePicture(dir, "1_tuto_blur_05.png", 1024, 768, blurPic(1)) && ok;
    ok = writePicture(dir, "nothumbs.png", 560, 260, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        label(cr, w / 2, h * 0.3, 54, "TUTORIAL");
        label(cr, w / 2, h * 0.75, 24, "PLAY WITH INDEX FINGER - NO THUMBS");
    }) && ok;
    ok = writePicture(dir, "nothumbs2.png", 560, 260, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 6);
        cairo_arc(cr, w / 2, h / 2, 60, 0, 2 * M_PI);
        cairo_stroke(cr);
    }) && ok;
    ok = writePicture(dir, "lukkokuva.png", 48, 56, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 6);
        cairo_arc(cr, w / 2, h * 0.38, 13, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        cairo_rectangle(cr, 6, h * 0.4, w - 12, h * 0.55);
        cairo_fill(cr);
    }) && ok;
    ok = writePicture(dir, "tutorial_video_nappula.png", 140, 140, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_set_line_width(cr, 6);
        cairo_arc(cr, w / 2, h / 2, 62, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, w * 0.4, h * 0.3);
        cairo_line_to(cr, w * 0.72, h * 0.5);
        cairo_line_to(cr, w * 0.4, h * 0.7);
        cairo_close_path(cr);
        cairo_fill(cr);
    }) && ok;
    // The line profile: opaque in the middle, soft at both edges (across u).
    ok = writePicture(dir, "viiva_1550.png", 32, 32, [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.3, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }) && ok;
    // The prompts' tip and failure texts, 40 high and at least 260 wide.
    struct TextPicture {
        const char* file;
        const char* text;
        double size, r, g, b;
    };
    for (const TextPicture& t : {TextPicture{"bt_tip_hold.png", "HOLD TO PULL", 26, 1, 1, 1},
                                 TextPicture{"bt_tip_tap.png", "TAP TO LET GO", 26, 1, 1, 1},
                                 TextPicture{"bt_tip_grab.png", "TAP TO GRAB", 26, 1, 1, 1},
                                 TextPicture{"bt_fail_hold.png", "TOO EARLY!", 26, 1, 0.3, 0.3},
                                 TextPicture{"bt_fail_tap.png", "TOO LONG!", 26, 1, 0.3, 0.3},
                                 TextPicture{"bt2_tip_walk.png", "HOLD TO WALK", 26, 1, 1, 1},
                                 TextPicture{"bt2_tip_brake.png", "HOLD TO BRAKE", 26, 1, 1, 1},
                                 TextPicture{"bt2_tip_jump.png", "TAP TO JUMP", 26, 1, 1, 1},
                                 TextPicture{"bt2_tip_grab.png", "TAP TO THROW THE ROPE", 24, 1, 1, 1},
                                 TextPicture{"bt2_tip_pull.png", "HOLD TO PULL", 26, 1, 1, 1}})
        ok = writePicture(dir, t.file, textPicWidth(t.text, t.size, 260), 40, textPic(t.text, t.size, t.r, t.g, t.b)) && ok;
    ok = writeIntroContent(dir) && ok;
    return ok;
}

}  // namespace content
