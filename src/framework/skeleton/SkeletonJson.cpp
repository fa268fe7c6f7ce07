/*
 * Turns skeleton JSON text into a SkeletonData, checking every part and stopping at the first
 * malformed one. readSkeletonData checks the scale, parses the text within size and depth limits,
 * then hands the tree to a Reader. The Reader fills the data in a fixed order (header, bones,
 * slots, skins, events, animations) because each later part looks up earlier ones by name. Any
 * error throws a ReadError whose message names the place, so no half-built data is returned.
 * Unsupported features only log a warning and are left out. readSkeletonDataFile finds and reads
 * the file on disk or in the bundle first.
 */
#include "framework/skeleton/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/BoundedJson.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace skel {

namespace {

using nlohmann::json;

// Carries a message that names where reading stopped, e.g. `bone "arm" "x": expected a number`;
// thrown only through fail and caught in readSkeletonData, so one error abandons the whole read.
struct ReadError {
    std::string what;
};

[[noreturn]] void fail(std::string what) { throw ReadError{std::move(what)}; }

// A pointer into `obj`, or null when the key is absent; a key present with a JSON null value still
// returns a pointer, and callers treat that null as absent themselves.
const json* member(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const json& requireObject(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where + ": expected an object");
    return v;
}

const json& requireArray(const json& v, const std::string& where) {
    if (!v.is_array()) fail(where + ": expected a list");
    return v;
}

// Rejects non-numbers, NaN, infinities and magnitudes over 1e30, so values stay well inside
// float's range before they are scaled: 1e31 fails, 3.5 gives 3.5f.
float toFloat(const json& v, const std::string& where) {
    if (!v.is_number()) fail(where + ": expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e30) fail(where + ": number out of range");
    return float(d);
}

// Absent or null gives `fallback` as is; callers apply `scale_` to the result, so a fallback is
// scaled along with a read value.
float number(const json& obj, const char* key, float fallback, const std::string& where) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return fallback;
    return toFloat(*v, where + " \"" + key + "\"");
}

// Goes through float, so large integers lose precision. 2147483520 is the largest float below
// 2^31, which keeps the int conversion in range. Fractions truncate toward zero: 2.9 gives 2 and
// -2.9 gives -2.
int integer(const json& obj, const char* key, int fallback, const std::string& where) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return fallback;
    const float f = toFloat(*v, where + " \"" + key + "\"");
    if (f < -2147483520.0f || f > 2147483520.0f) fail(where + " \"" + key + "\": number out of range");
    return int(f);
}

// A present value that is not a string fails even when the key is optional; only an absent or null
// key falls back.
std::string text(const json& obj, const char* key, const std::string& where, bool required,
                 const std::string& fallback = {}) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) {
        if (required) fail(where + ": missing \"" + key + "\"");
        return fallback;
    }
    if (!v->is_string()) fail(where + " \"" + key + "\": expected a text");
    return v->get<std::string>();
}

// -1 for any character that is not a hex digit, which parseColor treats as an error.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbbaa" (or "rrggbb", opaque).
Color parseColor(const json& v, const std::string& where) {
    // Reads one byte per pair of digits; six digits leave alpha at 1. For example "ff000080" gives
    // r 1, g 0, b 0 and a 128/255 ≈ 0.502.
    if (!v.is_string()) fail(where + ": expected a colour text");
    const std::string s = v.get<std::string>();
    if (s.size() != 8 && s.size() != 6) fail(where + ": colour \"" + s + "\" is not rrggbbaa");
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        const int hi = hexDigit(s[i * 2]), lo = hexDigit(s[i * 2 + 1]);
        if (hi < 0 || lo < 0) fail(where + ": colour \"" + s + "\" is not rrggbbaa");
        c[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {c[0], c[1], c[2], c[3]};
}

// Absent or null gives the default Color, opaque white.
Color colorOf(const json& obj, const char* key, const std::string& where) {
    const json* v = member(obj, key);
    if (!v || v->is_null()) return {};
    return parseColor(*v, where + " \"" + key + "\"");
}

// With `absolute` given (files of major version 4 and later), a list of numbers is kept there as
// written, four per value of the key (times and values of the two control points); the caller
// turns them into a curve once the next key is known.
Curve readCurve(const json& key, const std::string& where, std::vector<float>* absolute = nullptr) {
    // Older files: no curve is linear, "stepped" holds the value, and a list of four numbers or a
    // number with keys c2, c3 and c4 is a Bezier with control points relative to the key span.
    Curve curve;
    const json* v = member(key, "curve");
    if (!v || v->is_null()) return curve;
    // Newer files: all numbers are kept raw and the returned curve stays linear.
    // resolveAbsoluteCurves later replaces it and checks that there are enough numbers for every
    // value. A string curve still takes the older path below.
    if (absolute && v->is_array()) {
        if (v->size() < 4) fail(where + ": a Bezier curve needs four numbers");
        for (const json& n : *v) absolute->push_back(toFloat(n, where + " curve"));
        return curve;
    }
    auto bezier = [&](float cx1, float cy1, float cx2, float cy2) {
        curve.type = Curve::Type::Bezier;
        // The time axis must grow along the curve: keep its control points inside the key span.
        curve.cx1 = std::clamp(cx1, 0.0f, 1.0f);
        curve.cy1 = cy1;
        curve.cx2 = std::clamp(cx2, 0.0f, 1.0f);
        curve.cy2 = cy2;
    };
    if (v->is_string()) {
        const std::string s = v->get<std::string>();
        if (s == "stepped") curve.type = Curve::Type::Stepped;
        else if (s != "linear") fail(where + ": unknown curve \"" + s + "\"");
    } else if (v->is_array()) {
        if (v->size() < 4) fail(where + ": a Bezier curve needs four numbers");
        bezier(toFloat((*v)[0], where + " curve"), toFloat((*v)[1], where + " curve"), toFloat((*v)[2], where + " curve"),
               toFloat((*v)[3], where + " curve"));
    } else if (v->is_number()) {
        // A bare number is the first control x; c2, c3 and c4 default to 0, 1 and 1, i.e. the
        // second control point at the end.
        bezier(toFloat(*v, where + " curve"), number(key, "c2", 0, where), number(key, "c3", 1, where),
               number(key, "c4", 1, where));
    } else {
        fail(where + ": bad \"curve\"");
    }
    return curve;
}

// Builds one SkeletonData from one parsed document. It also holds the scale, the major version
// read from the header, and whether the approximation warning has already been given.
class Reader {
public:
    Reader(Atlas* atlas, float scale) : atlas_(atlas), scale_(scale) {}

    // The order of calls matters: slots need bones, skins need slots and bones, and animation
    // events need the top-level events.
    RefPtr<SkeletonData> read(const json& root) {
        requireObject(root, "skeleton file");
        data_ = makeRef<SkeletonData>();
        data_->atlas = atlas_;
        if (const json* s = member(root, "skeleton"); s && !s->is_null()) {
            requireObject(*s, "\"skeleton\"");
            data_->hash = text(*s, "hash", "\"skeleton\"", false);
            data_->version = text(*s, "spine", "\"skeleton\"", false);
            // The major format version: "4.0.64" -> 4. Files without one are read as older ones.
            major_ = 0;
            for (char c : data_->version) {
                if (c < '0' || c > '9' || major_ > 1000) break;
                major_ = major_ * 10 + (c - '0');
            }
            data_->width = number(*s, "width", 0, "\"skeleton\"") * scale_;
            data_->height = number(*s, "height", 0, "\"skeleton\"") * scale_;
        }
        readBones(root);
        // Only a non-empty list triggers the warning; the constraints are never read.
        for (const char* constraints : {"ik", "transform", "path"})
            if (const json* c = member(root, constraints); c && c->is_array() && !c->empty())
                zlog::warn("skeleton: \"{}\" constraints are not supported: the pose ignores them", constraints);
        readSlots(root);
        readSkins(root);
        readEvents(root);
        readAnimations(root);
        return data_;
    }

private:
    // Parents must come before their children, because a parent is looked up among the bones
    // already read. At least one bone is required.
    void readBones(const json& root) {
        const json* bones = member(root, "bones");
        if (!bones || !bones->is_array() || bones->empty()) fail("\"bones\": expected a list of at least one bone");
        for (const json& b : *bones) {
            const std::string where = "bone " + std::to_string(data_->bones.size());
            requireObject(b, where);
            BoneData bone;
            bone.name = text(b, "name", where, true);
            const std::string w = "bone \"" + bone.name + "\"";
            // The name is checked against the bones read so far, so a repeated name fails here
            // rather than shadowing the first.
            if (data_->findBone(bone.name) >= 0) fail(w + ": defined twice");
            if (const json* p = member(b, "parent"); p && !p->is_null()) {
                if (!p->is_string()) fail(w + " \"parent\": expected a text");
                bone.parent = data_->findBone(p->get<std::string>());
                if (bone.parent < 0) fail(w + ": parent \"" + p->get<std::string>() + "\" is not a bone listed before it");
            }
            // Lengths and positions are scaled; rotation and scale factors are not, since they
            // have no units of length.
            bone.length = number(b, "length", 0, w) * scale_;
            bone.x = number(b, "x", 0, w) * scale_;
            bone.y = number(b, "y", 0, w) * scale_;
            bone.rotation = number(b, "rotation", 0, w);
            bone.scaleX = number(b, "scaleX", 1, w);
            bone.scaleY = number(b, "scaleY", 1, w);
            // Bones always take their parent's whole transform here.
            const bool ownRotation = member(b, "inheritRotation") && b["inheritRotation"] == false;
            const bool ownScale = member(b, "inheritScale") && b["inheritScale"] == false;
            const bool otherTransform = member(b, "transform") && b["transform"] != "normal";
            const bool shear = number(b, "shearX", 0, w) != 0 || number(b, "shearY", 0, w) != 0;
            if (ownRotation || ownScale || otherTransform || shear)
                zlog::warn("skeleton: {}: only plain inherited transforms are supported (no shear, no own rotation or scale)", w);
            data_->bones.push_back(std::move(bone));
        }
    }

    // Slots are optional. Each names a bone that must already be read, and the slot list's order
    // is the setup draw order.
    void readSlots(const json& root) {
        const json* slots = member(root, "slots");
        if (!slots || slots->is_null()) return;
        requireArray(*slots, "\"slots\"");
        for (const json& s : *slots) {
            const std::string where = "slot " + std::to_string(data_->slots.size());
            requireObject(s, where);
            SlotData slot;
            slot.name = text(s, "name", where, true);
            const std::string w = "slot \"" + slot.name + "\"";
            if (data_->findSlot(slot.name) >= 0) fail(w + ": defined twice");
            const std::string boneName = text(s, "bone", w, true);
            slot.bone = data_->findBone(boneName);
            if (slot.bone < 0) fail(w + ": bone \"" + boneName + "\" is not defined");
            slot.color = colorOf(s, "color", w);
            if (const json* a = member(s, "attachment"); a && !a->is_null()) {
                if (!a->is_string()) fail(w + " \"attachment\": expected a text");
                slot.attachmentName = a->get<std::string>();
            }
            const std::string blend = text(s, "blend", w, false, "normal");
            if (blend == "normal") slot.blendMode = BlendMode::Normal;
            else if (blend == "additive") slot.blendMode = BlendMode::Additive;
            else if (blend == "multiply") slot.blendMode = BlendMode::Multiply;
            else if (blend == "screen") slot.blendMode = BlendMode::Screen;
            else fail(w + ": unknown blend \"" + blend + "\"");
            // An older boolean "additive": true overrides whatever "blend" said.
            if (const json* add = member(s, "additive"); add && add->is_boolean() && add->get<bool>())
                slot.blendMode = BlendMode::Additive;
            data_->slots.push_back(std::move(slot));
        }
    }

    // Two layouts are accepted: an object mapping skin names to slots (older), or a list of
    // objects with "name" and "attachments" (newer).
    void readSkins(const json& root) {
        const json* skins = member(root, "skins");
        if (!skins || skins->is_null()) return;
        if (skins->is_object()) {
            for (auto it = skins->begin(); it != skins->end(); ++it) readSkin(it.key(), it.value());
        } else if (skins->is_array()) {
            for (const json& s : *skins) {
                requireObject(s, "skin");
                const std::string name = text(s, "name", "skin", true);
                const json* atts = member(s, "attachments");
                // A skin without "attachments" is read as an empty object and becomes a skin with
                // no attachments.
                readSkin(name, atts ? *atts : json::object());
            }
        } else {
            fail("\"skins\": expected an object or a list");
        }
        // Duplicate skin names fail in readSkin, so at most one skin can match "default".
        for (size_t i = 0; i < data_->skins.size(); ++i)
            if (data_->skins[i].name == "default") data_->defaultSkin = int(i);
    }

    // Keys of `slots` must be slot names already defined; each value maps attachment names to
    // attachment objects.
    void readSkin(const std::string& name, const json& slots) {
        const std::string where = "skin \"" + name + "\"";
        if (data_->findSkin(name)) fail(where + ": defined twice");
        requireObject(slots, where);
        Skin skin;
        skin.name = name;
        for (auto s = slots.begin(); s != slots.end(); ++s) {
            const int slot = data_->findSlot(s.key());
            if (slot < 0) fail(where + ": slot \"" + s.key() + "\" is not defined");
            requireObject(s.value(), where + " slot \"" + s.key() + "\"");
            for (auto a = s.value().begin(); a != s.value().end(); ++a) {
                const std::string w = where + " attachment \"" + a.key() + "\"";
                requireObject(a.value(), w);
                auto att = readAttachment(a.key(), a.value(), w);
                // A null result is an unsupported kind; it is skipped and nothing is stored under
                // that key.
                if (att) skin.attachments[{slot, a.key()}] = std::move(att);
            }
        }
        data_->skins.push_back(std::move(skin));
    }

    std::shared_ptr<Attachment> readAttachment(const std::string& name, const json& a, const std::string& where) {
        // The type defaults to "region"; all three mesh spellings are read the same way.
        const std::string type = text(a, "type", where, false, "region");
        if (type == "mesh" || type == "skinnedmesh" || type == "weightedmesh") return readMesh(name, a, where);
        if (type != "region") {
            zlog::warn("skeleton: {} of kind \"{}\" is not supported and is left out", where, type);
            return nullptr;
        }
        auto att = std::make_shared<Attachment>();
        att->name = name;
        // The atlas region name comes from "path", else "name", else the attachment's own key.
        att->path = text(a, "path", where, false, text(a, "name", where, false, name));
        att->x = number(a, "x", 0, where) * scale_;
        att->y = number(a, "y", 0, where) * scale_;
        att->rotation = number(a, "rotation", 0, where);
        att->scaleX = number(a, "scaleX", 1, where);
        att->scaleY = number(a, "scaleY", 1, where);
        att->color = colorOf(a, "color", where);
        const AtlasRegion* region = nullptr;
        // With an atlas, every region must exist in it. Without one, `offset` and `uvs` keep their
        // zero defaults and no texture is set.
        if (atlas_) {
            region = atlas_->findRegion(att->path);
            if (!region) fail(where + ": region \"" + att->path + "\" is not in the atlas");
        }
        // Without a size the attachment shows the image at its original size.
        const float w0 = region ? float(region->originalWidth) : 32.0f;
        // 32 is the fallback size only when there is no atlas; the size read or chosen is then
        // scaled.
        const float h0 = region ? float(region->originalHeight) : 32.0f;
        att->width = number(a, "width", w0, where) * scale_;
        att->height = number(a, "height", h0, where) * scale_;
        if (region) {
            att->updateOffset(*region);
            // The page index is checked before use. The texture is null when the atlas pages have
            // no images loaded.
            const auto& pages = atlas_->pages();
            if (size_t(region->page) < pages.size()) att->texture = pages[size_t(region->page)].texture;
        }
        return att;
    }

    // The key must hold a list, so a mesh missing "uvs", "vertices" or "triangles" fails.
    std::vector<float> floats(const json& obj, const char* key, const std::string& where) {
        const json* v = member(obj, key);
        if (!v || !v->is_array()) fail(where + ": \"" + key + "\" must be a list of numbers");
        std::vector<float> out;
        out.reserve(v->size());
        for (const json& n : *v) out.push_back(toFloat(n, where + " \"" + key + "\""));
        return out;
    }

    // Meshes: "uvs" (2 per vertex), "triangles" (vertex indices, 3 per triangle) and "vertices":
    // x, y per vertex when it has as many numbers as "uvs", otherwise weighted (per vertex: a bone
    // count, then bone index, x, y, weight for each of those bones).
    std::shared_ptr<Attachment> readMesh(const std::string& name, const json& a, const std::string& where) {
        // The vertex count comes from "uvs". It is capped at 65535 because triangle indices are
        // stored as 16-bit values.
        auto att = std::make_shared<Attachment>();
        att->kind = Attachment::Kind::Mesh;
        att->name = name;
        att->path = text(a, "path", where, false, text(a, "name", where, false, name));
        att->color = colorOf(a, "color", where);
        att->regionUVs = floats(a, "uvs", where);
        if (att->regionUVs.size() % 2 != 0) fail(where + ": \"uvs\" must hold pairs");
        const size_t count = att->regionUVs.size() / 2;
        if (count > 65535) fail(where + ": too many vertices");
        att->vertexCount = int(count);
        const std::vector<float> vertices = floats(a, "vertices", where);
        // Weighting is detected by length. With 4 vertices, "uvs" has 8 numbers; unweighted
        // "vertices" also has 8, while weighted with one bone each has 4 × (1 + 4) = 20.
        if (vertices.size() == att->regionUVs.size()) {
            att->vertices = vertices;
            for (float& v : att->vertices) v *= scale_;
        } else {
            size_t i = 0;
            for (size_t vertex = 0; vertex < count; ++vertex) {
                if (i >= vertices.size()) fail(where + ": weighted \"vertices\" end too early");
                const float n = vertices[i++];
                // The bone count must be a whole number from 1 to the number of bones; the negated
                // test also rejects NaN.
                if (!(n >= 1) || n > float(data_->bones.size()) || n != std::floor(n))
                    fail(where + ": bad bone count in weighted \"vertices\"");
                att->weightBones.push_back(int(n));
                for (int k = 0; k < int(n); ++k) {
                    if (i + 4 > vertices.size()) fail(where + ": weighted \"vertices\" end too early");
                    const float bone = vertices[i];
                    if (!(bone >= 0) || bone >= float(data_->bones.size()) || bone != std::floor(bone))
                        fail(where + ": weighted \"vertices\" name a bone that does not exist");
                    att->weightBones.push_back(int(bone));
                    // Positions are scaled like other lengths; the weight at i + 3 is a fraction
                    // and is not.
                    att->weightData.push_back(vertices[i + 1] * scale_);
                    att->weightData.push_back(vertices[i + 2] * scale_);
                    att->weightData.push_back(vertices[i + 3]);
                    i += 4;
                }
            }
            // Leftover numbers fail, so the weighted data must describe exactly `count` vertices.
            if (i != vertices.size()) fail(where + ": weighted \"vertices\" have numbers left over");
        }
        const std::vector<float> triangles = floats(a, "triangles", where);
        if (triangles.size() % 3 != 0) fail(where + ": \"triangles\" must hold triples");
        for (float t : triangles) {
            // Each index must be a whole number below the vertex count, which also keeps it within
            // uint16_t.
            if (!(t >= 0) || t >= float(count) || t != std::floor(t))
                fail(where + ": \"triangles\" name a vertex that does not exist");
            att->triangles.push_back(uint16_t(t));
        }
        if (atlas_) {
            const AtlasRegion* region = atlas_->findRegion(att->path);
            if (!region) fail(where + ": region \"" + att->path + "\" is not in the atlas");
            att->updateMeshUVs(*region);
            const auto& pages = atlas_->pages();
            if (size_t(region->page) < pages.size()) att->texture = pages[size_t(region->page)].texture;
        } else {
            // Without an atlas the texture coordinates stay those of the image itself, 0..1 with y
            // down.
            att->uvs = att->regionUVs;
        }
        return att;
    }

    // Events are an object from name to default values; animation event keys may override the
    // values per key.
    void readEvents(const json& root) {
        const json* events = member(root, "events");
        if (!events || events->is_null()) return;
        requireObject(*events, "\"events\"");
        for (auto it = events->begin(); it != events->end(); ++it) {
            const std::string where = "event \"" + it.key() + "\"";
            // A null value is read as an empty object, so int, float and string all take their
            // defaults.
            const json& e = it.value().is_null() ? json::object() : requireObject(it.value(), where);
            auto ev = std::make_unique<EventData>();
            ev->name = it.key();
            ev->intValue = integer(e, "int", 0, where);
            ev->floatValue = number(e, "float", 0, where);
            ev->stringValue = text(e, "string", where, false);
            data_->events.push_back(std::move(ev));
        }
    }

    // Times of a timeline's keys: present or 0, never negative, in order.
    float keyTime(const json& key, float previous, const std::string& where) {
        // Equal times are allowed; a missing time counts as 0, so only the first key may omit it.
        requireObject(key, where);
        const float t = number(key, "time", 0, where);
        if (t < 0) fail(where + ": negative time");
        if (t < previous) fail(where + ": keys out of time order");
        return t;
    }

    // Files of major version 4 and later write curves as absolute control points and rotations
    // without shorter-way turning.
    bool absoluteCurves() const { return major_ >= 4; }

    // Turns the curves of a newer file, written as absolute times and values of the two control
    // points for each value of the key, into the eased fraction the runtime uses. A curve is exact
    // when every value that changes eases the same way; values that ease differently, a curve
    // that leaves and comes back to an unchanged value, or control points outside the key's span
    // cannot be held by one eased fraction: the key gets the curve of its largest change and the
    // file one warning that eased keys are approximated.
    template <size_t N>
    void resolveAbsoluteCurves(KeyedTimeline<N>& tl, const std::vector<std::vector<float>>& absolute, float valueScale,
                               const std::string& where) {
        // Worked example: keys at t 1 (value 10) and t 3 (value 30) with raw [1.5, 15, 2.5, 25].
        // Here dt = 2 and dv = 20, so n = {0.25, 0.25, 0.75, 0.75}. Raw values are multiplied by
        // `valueScale` because the key values were already scaled.
        for (size_t i = 0; i < absolute.size(); ++i) {
            const std::vector<float>& raw = absolute[i];
            // An empty raw list means this key had no Bezier; its curve from readCurve stays as it
            // is.
            if (raw.empty() || i + 1 >= tl.times.size()) continue;  // a curve after the last key leads nowhere
            const std::string w = where + " key " + std::to_string(i);
            if (raw.size() < 4 * N)
                fail(w + ": a Bezier curve needs four numbers for each of the " + std::to_string(N) + " values");
            const float t0 = tl.times[i], dt = tl.times[i + 1] - t0;
            // Two keys at one time: the span is zero, so the curve is never seen and nothing is
            // divided by it.
            if (!(dt > 0)) continue;  // two keys at one time: the curve is never seen
            bool exact = true;
            bool any = false;
            float largest = 0;
            Curve chosen;
            std::array<float, 4> first{};
            for (size_t k = 0; k < N; ++k) {
                const float* c = raw.data() + 4 * k;
                const float v0 = tl.values[i][k], dv = tl.values[i + 1][k] - v0;
                const float y1 = c[1] * valueScale - v0, y2 = c[3] * valueScale - v0;
                // Relative to the values' size, so a change of 0.001 counts as unchanged at 100
                // but not at 1.
                const float tolerance = 1e-4f * std::max({1.0f, std::fabs(v0), std::fabs(v0 + dv)});
                if (std::fabs(dv) <= tolerance) {
                    // An unchanged value only cares that its curve stays flat.
                    if (std::fabs(y1) > tolerance || std::fabs(y2) > tolerance) exact = false;
                    continue;
                }
                const std::array<float, 4> n = {(c[0] - t0) / dt, y1 / dv, (c[2] - t0) / dt, y2 / dv};
                // Small overshoots are tolerated as rounding; larger ones mark the key inexact,
                // and the point is still clamped below.
                if (n[0] < -1e-3f || n[0] > 1.001f || n[2] < -1e-3f || n[2] > 1.001f) exact = false;
                if (!any) first = n;
                else
                    for (size_t j = 0; j < 4; ++j)
                        if (std::fabs(n[j] - first[j]) > 1e-3f) exact = false;
                // The first changing value always sets the curve; a later one replaces it only
                // with a strictly larger change.
                if (!any || std::fabs(dv) > largest) {
                    largest = std::fabs(dv);
                    chosen.type = Curve::Type::Bezier;
                    chosen.cx1 = std::clamp(n[0], 0.0f, 1.0f);
                    chosen.cy1 = n[1];
                    chosen.cx2 = std::clamp(n[2], 0.0f, 1.0f);
                    chosen.cy2 = n[3];
                }
                any = true;
            }
            tl.curves[i] = chosen;  // linear when no value changes
            // At most one warning per Reader, so one per file however many keys are approximated.
            if (!exact && !warnedApproximation_) {
                warnedApproximation_ = true;
                zlog::warn("skeleton: {}: eased keys whose values ease differently are approximated (this file may have "
                           "more)",
                           w);
            }
        }
    }

    // Reads the bone timelines of N numbers each. Missing numbers take `defaults`; values are
    // multiplied by `valueScale`; `duration` is raised to the last key time.
    template <size_t N>
    KeyedTimeline<N> readKeyed(const json& keys, int target, const std::string& where,
                               const std::array<const char*, N>& names, const std::array<float, N>& defaults,
                               float valueScale, float& duration) {
        requireArray(keys, where);
        KeyedTimeline<N> tl;
        tl.target = target;
        std::vector<std::vector<float>> absolute;
        float last = 0;
        for (const json& k : keys) {
            const std::string w = where + " key " + std::to_string(tl.times.size());
            last = keyTime(k, last, w);
            std::array<float, N> v;
            for (size_t i = 0; i < N; ++i) {
                float value = number(k, names[i], defaults[i], w);
                // Newer files name a rotation "value".
                if (N == 1 && !member(k, names[i])) value = number(k, "value", defaults[i], w);
                v[i] = value * valueScale;
            }
            tl.times.push_back(last);
            tl.values.push_back(v);
            absolute.emplace_back();
            // One raw list per key, even an empty one, so absolute[i] stays aligned with times[i]
            // and curves[i].
            tl.curves.push_back(readCurve(k, w, absoluteCurves() ? &absolute.back() : nullptr));
        }
        if (absoluteCurves()) {
            resolveAbsoluteCurves(tl, absolute, valueScale, where);
            // Only newer files clear shorterWay; older files keep the default of true.
            tl.shorterWay = false;  // newer files write rotations to be interpolated as they are
        }
        // An empty list leaves `duration` unchanged; callers drop empty timelines.
        if (!tl.times.empty()) duration = std::max(duration, tl.times.back());
        return tl;
    }

    // Animations are an object from name to animation body; an absent or null key means none.
    void readAnimations(const json& root) {
        const json* anims = member(root, "animations");
        if (!anims || anims->is_null()) return;
        requireObject(*anims, "\"animations\"");
        for (auto it = anims->begin(); it != anims->end(); ++it) readAnimation(it.key(), it.value());
    }

    void readAnimation(const std::string& name, const json& a) {
        const std::string where = "animation \"" + name + "\"";
        requireObject(a, where);
        Animation anim;
        anim.name = name;
        float duration = 0;

        if (const json* bones = member(a, "bones"); bones && !bones->is_null()) {
            requireObject(*bones, where + " \"bones\"");
            for (auto b = bones->begin(); b != bones->end(); ++b) {
                const int bone = data_->findBone(b.key());
                const std::string w = where + " bone \"" + b.key() + "\"";
                if (bone < 0) fail(w + ": not defined");
                requireObject(b.value(), w);
                for (auto t = b.value().begin(); t != b.value().end(); ++t) {
                    const std::string tw = w + " " + t.key();
                    if (t.key() == "rotate") {
                        // Rotation keys read "angle" in degrees and are not scaled; translations
                        // are scaled; scales default to 1 and are not scaled.
                        auto tl = readKeyed<1>(t.value(), bone, tw, {"angle"}, {0.0f}, 1.0f, duration);
                        if (!tl.times.empty()) anim.rotate.push_back(std::move(tl));
                    } else if (t.key() == "translate") {
                        auto tl = readKeyed<2>(t.value(), bone, tw, {"x", "y"}, {0.0f, 0.0f}, scale_, duration);
                        if (!tl.times.empty()) anim.translate.push_back(std::move(tl));
                    } else if (t.key() == "scale") {
                        auto tl = readKeyed<2>(t.value(), bone, tw, {"x", "y"}, {1.0f, 1.0f}, 1.0f, duration);
                        if (!tl.times.empty()) anim.scale.push_back(std::move(tl));
                    } else {
                        zlog::warn("skeleton: {} timeline is not supported and is left out", tw);
                    }
                }
            }
        }

        if (const json* slots = member(a, "slots"); slots && !slots->is_null()) {
            requireObject(*slots, where + " \"slots\"");
            for (auto s = slots->begin(); s != slots->end(); ++s) {
                const int slot = data_->findSlot(s.key());
                const std::string w = where + " slot \"" + s.key() + "\"";
                if (slot < 0) fail(w + ": not defined");
                requireObject(s.value(), w);
                for (auto t = s.value().begin(); t != s.value().end(); ++t) {
                    const std::string tw = w + " " + t.key();
                    // A key with a missing or null "name" hides the slot's attachment from that
                    // time; any other non-string fails.
                    if (t.key() == "attachment") {
                        requireArray(t.value(), tw);
                        AttachmentTimeline tl;
                        tl.slot = slot;
                        float last = 0;
                        for (const json& k : t.value()) {
                            const std::string kw = tw + " key " + std::to_string(tl.times.size());
                            last = keyTime(k, last, kw);
                            tl.times.push_back(last);
                            const json* n = member(k, "name");
                            if (n && !n->is_null() && !n->is_string()) fail(kw + " \"name\": expected a text");
                            tl.names.push_back(n && n->is_string() ? std::optional<std::string>(n->get<std::string>())
                                                                    : std::nullopt);
                        }
                        if (!tl.times.empty()) {
                            duration = std::max(duration, tl.times.back());
                            anim.attachment.push_back(std::move(tl));
                        }
                    } else if (t.key() == "color") {
                        requireArray(t.value(), tw);
                        KeyedTimeline<4> tl;
                        tl.target = slot;
                        std::vector<std::vector<float>> absolute;
                        float last = 0;
                        for (const json& k : t.value()) {
                            const std::string kw = tw + " key " + std::to_string(tl.times.size());
                            last = keyTime(k, last, kw);
                            const Color c = colorOf(k, "color", kw);
                            tl.times.push_back(last);
                            tl.values.push_back({c.r, c.g, c.b, c.a});
                            absolute.emplace_back();
                            tl.curves.push_back(readCurve(k, kw, absoluteCurves() ? &absolute.back() : nullptr));
                        }
                        if (absoluteCurves()) resolveAbsoluteCurves(tl, absolute, 1.0f, tw);
                        if (!tl.times.empty()) {
                            duration = std::max(duration, tl.times.back());
                            anim.color.push_back(std::move(tl));
                        }
                    } else {
                        zlog::warn("skeleton: {} timeline is not supported and is left out", tw);
                    }
                }
            }
        }

        // Each key must name an event from the top-level "events". Its int, float and string
        // default to that event's values.
        if (const json* events = member(a, "events"); events && !events->is_null()) {
            requireArray(*events, where + " \"events\"");
            float last = 0;
            for (const json& k : *events) {
                const std::string kw = where + " event key " + std::to_string(anim.events.size());
                last = keyTime(k, last, kw);
                const std::string evName = text(k, "name", kw, true);
                const EventData* ed = data_->findEvent(evName);
                if (!ed) fail(kw + ": event \"" + evName + "\" is not defined");
                Event ev;
                ev.data = ed;
                ev.time = last;
                ev.intValue = integer(k, "int", ed->intValue, kw);
                ev.floatValue = number(k, "float", ed->floatValue, kw);
                ev.stringValue = text(k, "string", kw, false, ed->stringValue);
                anim.events.push_back(std::move(ev));
            }
            // keyTime keeps keys in time order, so the last one holds the latest time.
            if (!anim.events.empty()) duration = std::max(duration, anim.events.back().time);
        }

        // Both spellings of the key are accepted; "drawOrder" wins when both are present.
        const json* drawOrder = member(a, "drawOrder");
        if (!drawOrder) drawOrder = member(a, "draworder");
        if (drawOrder && !drawOrder->is_null()) {
            requireArray(*drawOrder, where + " \"drawOrder\"");
            float last = 0;
            for (const json& k : *drawOrder) {
                const std::string kw = where + " drawOrder key " + std::to_string(anim.drawOrder.times.size());
                last = keyTime(k, last, kw);
                anim.drawOrder.times.push_back(last);
                anim.drawOrder.orders.push_back(readDrawOrder(k, kw));
            }
            if (!anim.drawOrder.times.empty()) duration = std::max(duration, anim.drawOrder.times.back());
        }

        // Only presence is checked; these timelines are never read.
        for (const char* other : {"ik", "transform", "path", "deform", "ffd", "shear"})
            if (member(a, other)) zlog::warn("skeleton: {} \"{}\" timelines are not supported and are left out", where, other);

        anim.duration = duration;
        // A repeated animation name fails, because findAnimation would only ever return the first.
        if (data_->findAnimation(name)) fail(where + ": defined twice");
        data_->animations.push_back(std::move(anim));
    }

    // Each listed slot moves `offset` places from its setup place; the others keep their setup
    // order in the places that are left.
    std::vector<int> readDrawOrder(const json& key, const std::string& where) {
        // No "offsets" gives an empty order, which DrawOrderTimeline reads as the setup order.
        const json* offsets = member(key, "offsets");
        if (!offsets || offsets->is_null()) return {};
        requireArray(*offsets, where + " \"offsets\"");
        // Worked example: 5 slots with slot 3 at offset -2. Slots 0..2 go to `unchanged` and slot
        // 3 goes to place 1. That leaves `unchanged` as [0, 1, 2, 4], and filling the free places
        // gives [0, 3, 1, 2, 4].
        const int n = int(data_->slots.size());
        std::vector<std::pair<int, int>> moves;  // (slot, offset)
        for (const json& o : *offsets) {
            requireObject(o, where + " offset");
            const std::string slotName = text(o, "slot", where + " offset", true);
            const int slot = data_->findSlot(slotName);
            if (slot < 0) fail(where + ": slot \"" + slotName + "\" is not defined");
            moves.push_back({slot, integer(o, "offset", 0, where + " offset")});
        }
        // Sorting by slot lets the walk run in setup order; a slot listed twice then shows up as
        // smaller than `original`.
        std::sort(moves.begin(), moves.end());
        std::vector<int> order(size_t(n), -1);
        std::vector<int> unchanged;
        int original = 0;
        for (const auto& [slot, offset] : moves) {
            if (slot < original) fail(where + ": slot \"" + data_->slots[size_t(slot)].name + "\" is listed twice");
            while (original != slot) unchanged.push_back(original++);
            // Computed in long so a huge offset cannot overflow before the range check.
            const long target = long(original) + long(offset);
            if (target < 0 || target >= n || order[size_t(target)] != -1)
                fail(where + ": offset of slot \"" + data_->slots[size_t(slot)].name + "\" leaves the list or collides");
            order[size_t(target)] = original++;
        }
        while (original < n) unchanged.push_back(original++);
        size_t next = 0;
        // Free places are exactly as many as the unchanged slots, because each move fills one
        // place and takes one slot.
        for (auto& place : order)
            if (place == -1) place = unchanged[next++];
        return order;
    }

    // Not owned by the Reader and may be null; when null, attachment regions are not checked.
    Atlas* atlas_;
    float scale_;
    RefPtr<SkeletonData> data_;
    // Stays 0, the older format, when the file has no "skeleton" object.
    int major_ = 0;
    bool warnedApproximation_ = false;
};

}  // namespace

// On failure returns null and, when `error` is given, stores the reason there; on success `error`
// is left as it was.
RefPtr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view text, Atlas* atlas, float scale,
                                                    std::string* error) {
    auto setError = [&](const std::string& why) {
        if (error) *error = why;
    };
    if (!std::isfinite(scale) || scale <= 0) {
        setError("the scale must be a positive number");
        return nullptr;
    }
    json root;
    std::string why;
    // The parse is bounded by value count and nesting depth, so oversized documents fail here
    // before any reading starts.
    if (!BoundedJson::parse(text, root, {kMaxValues, kMaxDepth}, &why)) {
        setError(why == "not valid JSON" ? "not a JSON document" : why);
        return nullptr;
    }
    try {
        return Reader(atlas, scale).read(root);
    } catch (const ReadError& e) {
        setError(e.what);
    } catch (const std::exception& e) {
        setError(e.what());
    }
    return nullptr;
}

// A path that is not a regular file on disk is looked up in the bundle. The error_code form keeps
// the file test from throwing.
RefPtr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path, Atlas* atlas, float scale) {
    std::filesystem::path found = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(found, ec)) {
        auto inBundle = Files::bundlePath(path);
        if (!inBundle) {
            zlog::error("skeleton file \"{}\" not found", path);
            return nullptr;
        }
        found = *inBundle;
    }
    Files::ReadError readError;
    // The read is capped at kMaxFileBytes; errors name the path actually found, which may be the
    // bundle path.
    auto content = Files::readText(found, &readError, kMaxFileBytes);
    if (!content) {
        zlog::error("skeleton file \"{}\" cannot be read: {}", found.string(), readError.why);
        return nullptr;
    }
    std::string why;
    auto data = readSkeletonData(*content, atlas, scale, &why);
    if (!data) zlog::error("skeleton file \"{}\": {}", found.string(), why);
    return data;
}

}  // namespace skel
