#include "TutorialContent.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "Canvas.h"
#include "ContentFiles.h"
#include "LevelWriter.h"
#include "PlistOut.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace content {

namespace {

// The film: its last pause is at frame 220.
constexpr int kRunFrames = 240;
// The intro replays from frame 143 (2.03 s) and freezes the creature at about frame 1063.
constexpr int kIntroRunFrames = 1100;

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

std::string brushTutorialLevel() {
    Writer w;
    // The picture: background areas, fills and outlines painted in turn, then the closing eraser.
    w.construct("bt_brush_bg", "BRUSH_LINE_TAG", stroke(zigzag(40, 984, 60, 708, 8), "BRUSH_BACKGROUND", 5200, 1.6, ""));
    w.construct("bt_brush_fill", "BRUSH_LINE_TAG", stroke(zigzag(120, 904, 120, 420, 5), "BRUSH_FILL", 4200, 1.3, ""));
    w.construct("bt_brush_outline", "BRUSH_LINE_TAG", stroke(zigzag(60, 964, 80, 700, 8), "BRUSH_OUTLINE", 5200, 1.4, ""));
    w.construct("bt_brush_erase", "BRUSH_LINE_TAG", stroke(zigzag(40, 984, 60, 708, 6), "BRUSH_ERASER", 6000, 1.8, ""));
    w.sprite("bt_picture", "FADING_SPRITE_TAG", {512, 512}, dictOf({{"spriteFileName", "b_tutorial1"}}));
    // One polygon (two triangles) over the whole picture.
    PlistValue poly = PlistValue::dict();
    poly.set("polyVerts", pointList({{0, 0}, {1024, 0}, {0, 1024}, {1024, 0}, {1024, 1024}, {0, 1024}}));
    w.construct("bt_poly", "MAP_POLY_DRAWING", poly);
    // Pauses at groups 0 to 3 (frames 0, 70, 130 and 220): press, tap, press, tap.
    const char* kinds[] = {"false", "true", "false", "true"};
    const char* places[] = {"NORTH_EAST", "SOUTH_EAST", "NORTH_WEST", "SOUTH_WEST"};
    const Pt at[] = {{360, 300}, {520, 420}, {640, 300}, {700, 420}};
    for (int g = 0; g < 4; ++g) {
        const std::string n = std::to_string(g);
        w.sprite("bt_tip_" + n, "BRUSH_TUTORIAL_TIP_TAG", at[g], dictOf({{"pauseGroup", n}}));
        w.sprite("bt_widget_" + n, "BT_WIDGET_TAG", at[g],
                 dictOf({{"pauseGroup", n},
                         {"tapType", kinds[g]},
                         {"lineLength", "70"},
                         {"textSprite", g % 2 ? "bt_tip_tap.png" : "bt_tip_hold.png"},
                         {"failSprite", g % 2 ? "bt_fail_tap.png" : "bt_fail_hold.png"},
                         {"textLocation", places[g]}}));
    }
    return plistXml(w.root());
}

}  // namespace

std::string tutorialRunText(int frames) {
    PlistValue root = PlistValue::array();
    for (int f = 0; f < frames; ++f) {
        const double t = double(f) / std::max(1, frames - 1);
        const Pt c{220 + 600 * t, 300 + 120 * std::sin(t * M_PI)};
        PlistValue frame = PlistValue::array();
        frame.push(vec({std::round(c.x * 10) / 10, std::round(c.y * 10) / 10}));
        // The body: a wobbling ring.
        std::string body;
        for (int k = 0; k < 24; ++k) {
            const double a = k / 24.0 * 2 * M_PI;
            const double r = 38 + 5 * std::sin(3 * a + f * 0.15);
            if (k) body += "|";
            body += vec({std::round((c.x + r * std::cos(a)) * 10) / 10, std::round((c.y + r * std::sin(a)) * 10) / 10});
        }
        frame.push(body);
        // Three tentacles as thin closed loops reaching down and forward.
        for (int k = 0; k < 3; ++k) {
            const double base = -M_PI / 2 + (k - 1) * 0.6 + 0.2 * std::sin(f * 0.1 + k);
            std::string arm, back;
            for (int s = 0; s <= 6; ++s) {
                const double d = 36 + s * 12;
                const double a = base + 0.15 * std::sin(f * 0.08 + s * 0.5);
                const Pt p{c.x + d * std::cos(a), c.y + d * std::sin(a)};
                const Pt n{-std::sin(a) * (4 - s * 0.4), std::cos(a) * (4 - s * 0.4)};
                if (s) arm += "|";
                arm += vec({std::round((p.x + n.x) * 10) / 10, std::round((p.y + n.y) * 10) / 10});
                back = "|" + vec({std::round((p.x - n.x) * 10) / 10, std::round((p.y - n.y) * 10) / 10}) + back;
            }
            frame.push(arm + back);
        }
        root.push(frame);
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

namespace {

std::string fmtVect(double x, double y) {
    char b[64];
    std::snprintf(b, sizeof b, "{%.2f, %.2f}", x, y);
    return b;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The intro's recorded creature: one frame line per world step (the replay file's line format), the
// creature rolling from the left over the first level's ground with four legs swinging, its eye
// looking the way it goes.
std::string introReplayText(int frames) {
    PlistValue lines = PlistValue::array();
    for (int f = 0; f < frames; ++f) {
        const double t = f / 60.0;
        const double x = 60 + 33 * t, y = 190 + 6 * std::sin(t * 5);
        std::string line = fmtVect(x, y) + "|" + fmtVect(33, 30 * std::cos(t * 5)) + "|" + fmtVect(0, 0) + "|";
        line += "1|0|0|0|0|" + std::string(f % 180 < 6 ? "1" : "0") + "|0.000000|-1|0.000000|0|-|-|-|-|-|";
        // Short tentacles only (eleven curve points each).
        constexpr int kLegs[4] = {1, 2, 4, 5};
        for (int leg = 0; leg < 4; ++leg) {
            const double swing = 0.5 * std::sin(t * 6 + leg * 1.6);
            const double a = -M_PI / 2 + (leg - 1.5) * 0.45 + swing;
            std::string pts, toKnee;
            for (int k = 0; k < 11; ++k) {
                const double d = 10 + k * 5.2, bend = 0.25 * std::sin(k * 0.4 + t * 4 + leg);
                const std::string p = fmtVect(x + d * std::cos(a + bend), y + d * std::sin(a + bend));
                pts += (k ? ";" : "") + p;
                if (k <= 5) toKnee += (k ? ";" : "") + p;
            }
            if (leg) line += "+";
            line += std::to_string(kLegs[leg]) + "=0=1=5=1=" + pts + "=" + fmtVect(x, y) + "=" +
                    fmtVect(x + 36 * std::cos(a), y + 36 * std::sin(a)) + "=" + fmtVect(std::cos(a), std::sin(a)) +
                    "=0.500000=0.500000=" + toKnee;
        }
        lines.push(line);
    }
    PlistValue root = PlistValue::dict();
    root.set("frames", std::move(lines));
    return plistXml(root);
}

bool writeIntroContent(const std::filesystem::path& dir) {
    bool ok = true;
    // The intro's world: the first hand-written level, played without a live creature.
    const std::string level = readAll(dir / "level01.cpd");
    // A folder without the hand-written levels (a scratch bundle of the generated files alone) gets
    // no intro level.
    if (level.empty()) {
        zlog::warn("intro content: no level01.cpd in {}, so no intro_video", dir.string());
    } else {
        ok = writeFile(dir / "intro_video.cpd", level) && ok;
    }
    ok = writeFile(dir / "zent_replay.xml", introReplayText(kIntroRunFrames)) && ok;
    // The machine's three skeletons are drawn with the bunnies' (tools/BunnyArt.cpp).
    return ok;
}

bool writeTutorialContent(const std::filesystem::path& dir) {
    bool ok = true;
    // The first tutorial level: the first hand-written level under the tutorial's name, until the
    // tutorial levels are made.
    {
        std::ifstream in(dir / "level01.cpd", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.empty()) {
            zlog::warn("tutorial content: no level01.cpd in {}, so no j_tutorial_01", dir.string());
        } else {
            ok = writeFile(dir / "j_tutorial_01.cpd", text) && ok;
        }
    }
    ok = writeFile(dir / "brush_tutorial.cpd", brushTutorialLevel()) && ok;
    ok = writeFile(dir / "dbg_intro_run.data", tutorialRunText(kRunFrames)) && ok;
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
    ok = writePicture(dir, "bt_tip_hold.png", 260, 40, textPic("HOLD TO PULL", 26, 1, 1, 1)) && ok;
    ok = writePicture(dir, "bt_tip_tap.png", 260, 40, textPic("TAP TO LET GO", 26, 1, 1, 1)) && ok;
    ok = writePicture(dir, "bt_fail_hold.png", 260, 40, textPic("TOO EARLY!", 26, 1, 0.3, 0.3)) && ok;
    ok = writePicture(dir, "bt_fail_tap.png", 260, 40, textPic("TOO LONG!", 26, 1, 0.3, 0.3)) && ok;
    ok = writeIntroContent(dir) && ok;
    return ok;
}

}  // namespace content
