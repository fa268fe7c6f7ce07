/*
 * Reads the tutorial's recorded film and turns each frame into brushed outline meshes.
 * parseRecording takes a property list of frames. Each frame is an array whose first text is the
 * centre "{x,y}" and whose other texts are outlines of "|"-separated points, all within fixed
 * limits. SoftRandom gives smooth noise by blending random values across fixed-width cells.
 * randomValueAt averages two such noises, keyed on the angle and distance of a point from the
 * current frame's centre, and that sets the band width at each outline point. Each call to
 * createOutlineRenderDatasOfCurrentFrame builds one frame and, with autoplay, steps to the next.
 */
#include "tutorial/IntroOutlineLayer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/CrossPlatformPaths.h"
#include "core/RandomHelper.h"
#include "framework/CCDirector.h"
#include "level/TextureStore.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

// ---- SoftRandom --------------------------------------------------------------------------------------

RefPtr<SoftRandom> SoftRandom::initWithCellSize(float cellWidth, float maxOffset) {
    auto r = makeRef<SoftRandom>();
    // A non-positive cell width becomes 1, so randAtOffset never divides by zero.
    r->cellWidth_ = cellWidth > 0 ? cellWidth : 1;
    // One value per cell boundary from 0 to maxOffset: 300 / 30 gives 11 values, 360 / 15 gives
    // 25.
    const int n = int(std::floor(std::max(0.0f, maxOffset) / r->cellWidth_)) + 1;
    r->cellValues_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) r->cellValues_.push_back(RandomHelper::safeRandom());
    return r;
}

RefPtr<SoftRandom> SoftRandom::initWithValues(std::vector<float> values, float cellWidth) {
    auto r = makeRef<SoftRandom>();
    r->cellWidth_ = cellWidth > 0 ? cellWidth : 1;
    // An empty list becomes {0}, so front() and back() always have a value.
    r->cellValues_ = values.empty() ? std::vector<float>{0} : std::move(values);
    return r;
}

float SoftRandom::randAtOffset(float x) const {
    if (!std::isfinite(x)) return cellValues_.front();
    const float cells = x / cellWidth_;
    if (cells < 0) return cellValues_.front();
    // Offsets past the last value, and non-finite or negative ones above, clamp to an end value.
    if (cells >= float(cellValues_.size())) return cellValues_.back();
    const int a = int(cells);
    // Blends linearly between neighbours. With width 30 and values {0.2, 0.8}, x = 15 gives a = 0
    // and t = 0.5, so 0.5.
    if (a < int(cellValues_.size()) - 1) {
        const float t = (x - float(a) * cellWidth_) / cellWidth_;
        return cellValues_[size_t(a)] * (1 - t) + cellValues_[size_t(a) + 1] * t;
    }
    // Here cells lies in [size - 1, size), which is past the last boundary, so the last value is
    // used.
    return cellValues_.back();
}

// ---- reading --------------------------------------------------------------------------------------------

namespace {

IntroOutlineLayer*& currentLayer() {
    static IntroOutlineLayer* l = nullptr;
    return l;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<double> number(std::string_view s) {
    s = trim(s);
    // strtod needs a terminated copy. Texts over 64 characters, trailing characters and non-finite
    // values are refused.
    if (s.empty() || s.size() > 64) return std::nullopt;
    std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<cpVect> IntroOutlineLayer::parseVector(std::string_view text) {
    text = trim(text);
    // Five characters is the shortest form, "{1,2}". The split is at the first comma, so a second
    // comma makes y unreadable.
    if (text.size() < 5 || text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = number(text.substr(0, comma)), y = number(text.substr(comma + 1));
    if (!x || !y || std::fabs(*x) > kMaxCoordinate || std::fabs(*y) > kMaxCoordinate) return std::nullopt;
    return cpv(*x, *y);
}

std::optional<std::vector<OutlineFrame>> IntroOutlineLayer::parseRecording(const uint8_t* data, size_t size,
                                                                          std::string* error) {
    // Each refusal records its reason only when the caller asked for one.
    auto fail = [&](std::string why) -> std::optional<std::vector<OutlineFrame>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string parseError;
    std::optional<PlistValue> root = Plist::parseQuietly(data, size, &parseError);
    if (!root) return fail("not a property list (" + parseError + ")");
    if (!root->isArray()) return fail("not an array of frames");
    if (root->size() == 0) return fail("no frames");
    if (root->size() > kMaxFrames) return fail("more than " + std::to_string(kMaxFrames) + " frames");
    std::vector<OutlineFrame> frames;
    frames.reserve(root->size());
    for (size_t f = 0; f < root->size(); ++f) {
        const PlistValue& item = root->at(f);
        const std::string where = "frame " + std::to_string(f);
        if (!item.isArray() || item.size() == 0) return fail(where + ": not an array with a centre");
        // Element 0 is the centre, so size - 1 counts the outlines; the test above guarantees size
        // is at least 1.
        if (item.size() - 1 > kMaxOutlinesPerFrame) return fail(where + ": too many outlines");
        OutlineFrame frame;
        if (!item.at(0).isString()) return fail(where + ": centre is not a text");
        std::optional<cpVect> centre = parseVector(item.at(0).stringValue());
        if (!centre) return fail(where + ": unreadable centre");
        frame.centre = *centre;
        for (size_t o = 1; o < item.size(); ++o) {
            if (!item.at(o).isString()) return fail(where + ": outline " + std::to_string(o) + " is not a text");
            std::string_view text = item.at(o).stringValue();
            std::vector<cpVect> points;
            // "{1,2}|{3,4}" gives two points. A trailing "|" leaves only blanks, which ends the
            // loop. An empty piece between bars fails parseVector.
            while (!trim(text).empty()) {
                const size_t bar = text.find('|');
                std::optional<cpVect> p = parseVector(text.substr(0, bar));
                if (!p) return fail(where + ": unreadable point in outline " + std::to_string(o));
                // The count is checked before the push, so no outline holds more than
                // kMaxPointsPerOutline points.
                if (points.size() >= kMaxPointsPerOutline) return fail(where + ": outline " + std::to_string(o) + " too long");
                points.push_back(*p);
                if (bar == std::string_view::npos) break;
                text.remove_prefix(bar + 1);
            }
            // Outlines with fewer than three points are kept here, but trianglifyLineLoop gives
            // them no mesh.
            frame.outlines.push_back(std::move(points));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// ---- the layer ----------------------------------------------------------------------------------------

void IntroOutlineLayer::makeNoise() {
    // Distance noise covers 0 to 300 in cells of 30; angle noise covers 0 to 360 degrees in cells
    // of 15.
    distanceRandValues_ = SoftRandom::initWithCellSize(30, 300);
    angleRandValues_ = SoftRandom::initWithCellSize(15, 360);
}

RefPtr<IntroOutlineLayer> IntroOutlineLayer::initWithFrames(std::vector<OutlineFrame> frames) {
    auto l = makeRef<IntroOutlineLayer>();
    l->CCNode::init();
    l->makeNoise();
    currentLayer() = l.get();
    l->frames_ = std::move(frames);
    return l;
}

RefPtr<IntroOutlineLayer> IntroOutlineLayer::init(bool firstTutorial) {
    RefPtr<IntroOutlineLayer> l = initWithFrames({});
    CCDirector* director = CCDirector::sharedDirector();
    // The line texture loads only when the director has GL; otherwise texture_ stays as it is and
    // the meshes carry it.
    if (director && director->isGLEnabled())
        if (std::optional<std::string> p = CrossPlatformPaths::crossplatformPathFor("viiva_1550", "png", "../lineTextures"))
            if (TextureStore* store = TextureStore::instance()) l->texture_ = store->loadFileToTexture(*p, true, true);
    const char* name = firstTutorial ? "dbg_intro_run" : "dbg_intro_run2";
    // Whatever has the film's name is handed to the reader, which reads only a regular file under
    // its size limit and never waits on a FIFO or a device, and says why it did not read one.
    Files::ReadError readError;
    std::optional<std::vector<uint8_t>> bytes;
    if (std::optional<std::filesystem::path> path = Files::bundleEntry(name, "data"))
        bytes = Files::readBytes(*path, &readError);
    // On any failure the layer returns with no frames. The tutorial's filmUsable then reads a
    // frame count of 0.
    if (!bytes) {
        if (readError.fault == Files::ReadFault::Missing)
            zlog::error("tutorial film \"{}.data\" is missing: the tutorial is skipped", name);
        else
            zlog::error("tutorial film \"{}.data\" cannot be read ({}): the tutorial is skipped", name, readError.why);
        return l;
    }
    std::string error;
    std::optional<std::vector<OutlineFrame>> frames = parseRecording(bytes->data(), bytes->size(), &error);
    if (!frames) {
        zlog::error("tutorial film \"{}.data\" refused: {}; the tutorial is skipped", name, error);
        return l;
    }
    l->frames_ = std::move(*frames);
    return l;
}

IntroOutlineLayer::~IntroOutlineLayer() {
    if (currentLayer() == this) currentLayer() = nullptr;
}

IntroOutlineLayer* IntroOutlineLayer::instance() { return currentLayer(); }

void IntroOutlineLayer::adjustFrame(int n) {
    // Summed in long long so that a large n cannot overflow. With no frames, last is 0 and the
    // frame stays 0.
    const long long f = (long long)currentFrame_ + n;
    const int last = std::max(0, frameCount() - 1);
    currentFrame_ = int(std::clamp<long long>(f, 0, last));
}

float IntroOutlineLayer::calcLength(const std::vector<cpVect>& points) {
    double l = 0;
    // Includes the closing edge from the last point back to the first: a unit square gives 4.
    for (size_t i = 0; i < points.size(); ++i) l += cpvdist(points[i], points[(i + 1) % points.size()]);
    return float(l);
}

float IntroOutlineLayer::randomValueAt(cpVect p) const {
    const cpVect v = cpvsub(p, currentZentPos_);
    // atan2's range of -180 to 180 degrees is shifted to 0 to 360, the span the angle noise
    // covers.
    const float angle = float(std::atan2(v.y, v.x) * 180.0 / M_PI + 180.0);
    const float d = float(cpvlength(v));
    const float a = angleRandValues_ ? angleRandValues_->randAtOffset(angle) : 0;
    const float b = distanceRandValues_ ? distanceRandValues_->randAtOffset(d) : 0;
    return (a + b) / 2;
}

std::vector<RefPtr<SimpleRenderDataWith2TexCoords>> IntroOutlineLayer::createOutlineRenderDatasOfCurrentFrame() {
    std::vector<RefPtr<SimpleRenderDataWith2TexCoords>> out;
    if (frames_.empty()) return out;
    // currentZentPos_ is set before the outlines are built, because randomValueAt measures from
    // it.
    const OutlineFrame& frame = frames_[size_t(std::clamp(currentFrame_, 0, frameCount() - 1))];
    currentZentPos_ = frame.centre;
    for (const std::vector<cpVect>& outline : frame.outlines)
        if (RefPtr<SimpleRenderDataWith2TexCoords> rd = trianglifyLineLoop(outline, false)) out.push_back(rd);
    // Advances after building; adjustFrame clamps, so autoplay holds on the last frame.
    if (autoplay_) adjustFrame(1);
    return out;
}

RefPtr<SimpleRenderDataWith2TexCoords> IntroOutlineLayer::trianglifyLineLoop(const std::vector<cpVect>& pts, bool lineMode) {
    const size_t n = pts.size();
    if (n < 3) return nullptr;
    // Line mode is half-transparent red. Otherwise the colour is black, with an alpha that depends
    // on the loop's length.
    const ccColor4F color = lineMode ? ccColor4F{1, 0, 0, 0.5f} : ccColor4F{0, 0, 0, opacityForLength(calcLength(pts))};
    struct V {
        cpVect p;
        float u, v;
    };
    std::vector<V> tris;
    // Each point adds up to six quad vertices and three joint vertices.
    tris.reserve(9 * n);
    auto unitLeft = [](cpVect d) {
        const double l = cpvlength(d);
        // A zero-length segment gives a zero normal, so that side gets no offset.
        return l > 0 ? cpv(-d.y / l, d.x / l) : cpvzero;
    };
    cpVect prevLeftStart = cpvzero, prevRightStart = cpvzero;
    // Point 0 is visited twice, at the start and at n, so the last quad closes the loop back to
    // it.
    for (size_t visit = 0; visit <= n; ++visit) {
        const size_t i = visit % n;
        const cpVect prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        const cpVect d1 = cpvsub(cur, prev), d2 = cpvsub(next, cur);
        const cpVect L1 = unitLeft(d1), L2 = unitLeft(d2);
        // A negative cross product is a right turn. The normals are flipped so that nIn and nOut
        // point to the inside of the turn.
        const double turn = d1.x * d2.y - d1.y * d2.x;
        const bool right = turn < 0;
        const cpVect nIn = right ? cpvneg(L1) : L1, nOut = right ? cpvneg(L2) : L2;
        // A noise of 0.5 gives w = 1.6. s sits on the inner side, about w / 2 in, while a1 and a2
        // sit w out along the two segment normals.
        const double w = 2.0 * randomValueAt(cur) + 0.6;
        const cpVect s = cpvadd(cur, cpvmult(cpvadd(nIn, nOut), w / 2));
        const cpVect a1 = cpvsub(cur, cpvmult(nIn, w)), a2 = cpvsub(cur, cpvmult(nOut, w));
        // The inner side shares s for both segments; the outer side ends the incoming segment at
        // a1 and starts the outgoing one at a2.
        const cpVect leftEnd = right ? a1 : s, leftStart = right ? a2 : s;
        const cpVect rightEnd = right ? s : a1, rightStart = right ? s : a2;
        if (visit > 0) {
            // Two triangles join the previous point's start edge to this point's end edge. u runs
            // 0 to 1 across the band (left to right), and v runs 0 to 1 along it.
            tris.push_back({prevLeftStart, 0, 0});
            tris.push_back({leftEnd, 0, 1});
            tris.push_back({prevRightStart, 1, 0});
            tris.push_back({prevRightStart, 1, 0});
            tris.push_back({leftEnd, 0, 1});
            tris.push_back({rightEnd, 1, 1});
        }
        if (visit < n) {
            // The outer edge is the right for a left turn, so u is 1 there and 0 at s; a right
            // turn swaps these, matching the quads' u.
            const float outer = right ? 0.0f : 1.0f;
            tris.push_back({a1, outer, 0});
            tris.push_back({s, 1 - outer, 0});
            tris.push_back({a2, outer, 0});
        }
        prevLeftStart = leftStart;
        prevRightStart = rightStart;
    }
    std::vector<V> verts;
    if (lineMode) {
        verts.reserve(tris.size() * 2);
        // Each triangle becomes its three edges, as six line vertices.
        for (size_t t = 0; t + 2 < tris.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                verts.push_back(tris[t + size_t(e)]);
                verts.push_back(tris[t + size_t((e + 1) % 3)]);
            }
    } else {
        verts = std::move(tris);
    }
    RefPtr<SimpleRenderDataWith2TexCoords> rd = SimpleRenderDataWith2TexCoords::simpleRenderDataWithNPoints(int(verts.size()), color);
    std::vector<ccVertex2F> pos(verts.size());
    std::vector<ccTex2F> tc(verts.size()), tc2(verts.size());
    for (size_t k = 0; k < verts.size(); ++k) {
        pos[k] = {float(verts[k].p.x), float(verts[k].p.y)};
        tc[k] = {verts[k].u, verts[k].v};
        // The second coordinates are the position divided by 1024, so (512, 384) maps to (0.5,
        // 0.375).
        tc2[k] = {float(verts[k].p.x / 1024.0), float(verts[k].p.y / 1024.0)};
    }
    rd->setVerts(std::move(pos));
    rd->setTexCoords(std::move(tc));
    rd->setTexCoords2(std::move(tc2));
    rd->setTexture(texture_);
    return rd;
}
