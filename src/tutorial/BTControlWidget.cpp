/*
 * Runs the brush tutorial's on-screen prompt and judges touches against it. The prompt is a set of
 * rings around a point, a prompt word, and a bent line leading to a tip text. Each widget tick
 * advances a fade timer and a mode state machine (press wait, tap wait, press, rewind, tap,
 * cool-down). Touch handlers switch modes, and each mode's tick method sets ring size and colour
 * and may trigger success or failure. TextLine is a child node that rebuilds its six-vertex strip
 * from the fade value the widget passes each tick, and swaps its text sprites on fail and restart.
 * readSettings loads a new prompt from level sprite data, deferring it through fadeOut while a
 * press prompt shows. placePrompt mirrors or shifts the prompt to keep it inside the window. draw
 * steps the play button and sound by a fixed 1/60 s, then ticks and renders the rings.
 */
#include "tutorial/BTControlWidget.h"

#include <algorithm>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/TextureStore.h"
#include "tutorial/BTTiming.h"
#include "tutorial/TutorialGL.h"
#include "tutorial/TutorialNodes.h"

namespace {

// Maps the level's textLocation string to TextLine's location codes. Any other string, including
// an empty one, gives -1, which dirFor turns into +x and mirrored passes through unchanged.
int locationForName(const std::string& s) {
    if (s == "NORTH_EAST") return 0;
    if (s == "SOUTH_EAST") return 1;
    if (s == "SOUTH_WEST") return 2;
    if (s == "NORTH_WEST") return 3;
    return -1;
}

// Gives an empty string when the sprite is null, the key is absent, or the value is not a string,
// so callers can compare the result directly.
std::string textOf(const SpriteData* s, const char* key) {
    const PlistValue* v = s ? s->custom(key) : nullptr;
    return v && v->isString() ? v->stringValue() : std::string();
}

CCPoint add(CCPoint a, CCPoint b) { return CCPoint(a.x + b.x, a.y + b.y); }
CCPoint sub(CCPoint a, CCPoint b) { return CCPoint(a.x - b.x, a.y - b.y); }
CCPoint mul(CCPoint a, double k) { return CCPoint(a.x * k, a.y * k); }
double len(CCPoint a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Left-hand perpendicular of unit length: d = (3,4) gives (-0.8, 0.6). A zero vector gives (0,0)
// instead of dividing by zero.
CCPoint unitNormal(CCPoint d) {
    const double l = len(d);
    return l > 0 ? CCPoint(-d.y / l, d.x / l) : CCPoint(0, 0);
}
// Where the line through p1 along d1 meets the line through p2 along d2; none when parallel.
std::optional<CCPoint> intersection(CCPoint p1, CCPoint d1, CCPoint p2, CCPoint d2) {
    // c is the 2D cross product of the two directions; near zero means the lines are parallel.
    const double c = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(c) < 1e-9) return std::nullopt;
    const CCPoint q = sub(p2, p1);
    // Solves p1 + t·d1 = p2 + u·d2 for t using cross products with d2. For p1=(0,0), d1=(1,0),
    // p2=(2,5), d2=(0,1): c=1, q=(2,5), t=2, so the point is (2,0).
    const double t = (q.x * d2.y - q.y * d2.x) / c;
    return add(p1, mul(d1, t));
}

// Returns 0 without a director, with GL off, or when the path or texture store is missing. Both
// draw methods skip their textured parts when the texture is 0.
GLuint lineTextureFile() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director || !director->isGLEnabled()) return 0;
    std::optional<std::string> p = CrossPlatformPaths::crossplatformPathFor("viiva_1550", "png", "../lineTextures");
    TextureStore* store = TextureStore::instance();
    return p && store ? store->loadFileToTexture(*p, true, true) : 0;
}

}  // namespace

// ---- TextLine ---------------------------------------------------------------------------------------------

CCPoint TextLine::dirFor(int location) {
    // Converts degrees to radians.
    const double k = M_PI / 180.0;
    switch (location) {
        // Unit vectors at 45°, -45°, -135° and 135°; location 0 gives about (0.707, 0.707).
        case 0: return CCPoint(std::cos(45 * k), std::sin(45 * k));
        case 1: return CCPoint(std::cos(-45 * k), std::sin(-45 * k));
        case 2: return CCPoint(std::cos(-135 * k), std::sin(-135 * k));
        case 3: return CCPoint(std::cos(135 * k), std::sin(135 * k));
        default: return CCPoint(1, 0);
    }
}

// West locations (2, 3) run the horizontal segment leftwards; all others, -1 included, run it
// rightwards.
CCPoint TextLine::hDirFor(int location) { return location == 2 || location == 3 ? CCPoint(-1, 0) : CCPoint(1, 0); }

// The text's edge nearest the line's far end sits on that end. East texts hang leftwards from it
// over the horizontal segment, and west texts hang rightwards.
CCPoint TextLine::spriteAnchorPosFor(int location) { return location == 2 || location == 3 ? CCPoint(0, 0.5) : CCPoint(1, 0.5); }

CCPoint TextLine::spritePosFor(int location) const {
    // The far end of the horizontal segment. For location 0, center (0,0), start 51, length 100
    // and width 115, the knee is about (106.8,106.8) and the end about (221.8,106.8).
    CCPoint p = add(add(center_, mul(dirFor(location), lineStartDist_ + lineLength_)), mul(hDirFor(location), horizontalLineWidth_));
    // Lifts the text 15 units so it sits above the horizontal segment; unknown locations get no
    // lift.
    if (location >= 0 && location <= 3) p.y += 15;
    return p;
}

int TextLine::mirrored(int location, bool sideways, bool upDown) {
    // Out-of-range codes such as -1 are returned unchanged.
    if (location < 0 || location > 3) return location;
    // 0 north-east, 1 south-east, 2 south-west, 3 north-west.
    if (sideways) location = 3 - location;
    // XOR 1 swaps 0↔1 and 2↔3 (north↔south), while 3 - location above swaps 0↔3 and 1↔2. Mirroring
    // both ways takes 0 through 3 to 2.
    if (upDown) location = location ^ 1;
    return location;
}

CCRect TextLine::extentAt(int location, CCPoint center) const {
    // The end of the diagonal and of the horizontal line, and the widest of the three texts on it.
    const CCPoint knee = add(center, mul(dirFor(location), lineStartDist_ + lineLength_));
    const CCPoint end = add(knee, mul(hDirFor(location), horizontalLineWidth_));
    // Any of the three sprites may show at this place, so the box uses the widest and tallest. It
    // uses their unscaled content sizes, that is, the text at full size.
    double w = 0, h = 0;
    for (CCNode* n : {textSprite_.get(), failedSprite_.get(), waitSprite_.get()}) {
        w = std::max(w, n->contentSize().width), h = std::max(h, n->contentSize().height);
    }
    const CCPoint anchor = spriteAnchorPosFor(location);
    CCPoint at = end;
    if (location >= 0 && location <= 3) at.y += 15;
    // The text spans from its anchor. With anchor x = 1 it covers [at.x - w, at.x], and with 0 it
    // covers [at.x, at.x + w].
    const double x0 = std::min({knee.x, end.x, at.x - anchor.x * w}), x1 = std::max({knee.x, end.x, at.x + (1 - anchor.x) * w});
    const double y0 = std::min({knee.y, end.y, at.y - anchor.y * h}), y1 = std::max({knee.y, end.y, at.y + (1 - anchor.y) * h});
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

void TextLine::placeAt(int location, CCPoint center) {
    location_ = location;
    center_ = center;
    // Caches the directions that updateLinePositions reads. The strip's vertices are relative to
    // center_, which draw translates by.
    startDir_ = dirFor(location);
    horizontalDir_ = hDirFor(location);
    const CCPoint at = spritePosFor(location), anchor = spriteAnchorPosFor(location);
    // All three sprites share anchor and position, so switching which one is visible needs no new
    // layout.
    for (CCNode* n : {textSprite_.get(), failedSprite_.get(), waitSprite_.get()}) {
        n->setAnchorPoint(anchor);
        n->setPosition(at);
    }
}

// Sprites are built before horizontalLineWidth_ because the width depends on their sizes. placeAt
// runs before updateLinePositions because the latter reads the cached directions.
RefPtr<TextLine> TextLine::initAt(int location, const std::string& spriteFile, const std::string& failedSpriteFile,
                                  float lineStartDistance, float lineLength, CCPoint center, float fadeInTimer,
                                  GLuint lineTexture) {
    auto l = makeRef<TextLine>();
    l->CCNode::init();
    l->lineLength_ = lineLength;
    l->lineTexture_ = lineTexture;
    const bool english = tutorialnodes::inEnglish();
    auto text = [&](const std::string& name) -> RefPtr<CCNode> {
        // An empty name gives an empty node, which adds no width.
        if (name.empty()) return CCNode::node();
        return english ? RefPtr<CCNode>(tutorialnodes::makeImage(name)) : tutorialnodes::makeTranslated(name, 22);
    };
    l->textSprite_ = text(spriteFile);
    l->failedSprite_ = text(failedSpriteFile);
    l->waitSprite_ = tutorialnodes::makeText("WAIT", "existence_22_b1.fnt", 22);
    // Six strip vertices as two quads: a start pair, a knee pair and an end pair.
    l->textLine_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(6, ccColor4F{1, 1, 1, 1});
    // u runs across the line's width; v goes 0→1 along the diagonal and back 1→0 along the
    // horizontal part.
    l->textLine_->setTexCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}});
    l->currentLineStartDist_ = l->lineStartDist_ = lineStartDistance;
    // The horizontal part is 15 units wider than the wider of the tip and failure texts, so either
    // fits over it.
    l->horizontalLineWidth_ =
        float(std::max(l->textSprite_->contentSize().width, l->failedSprite_->contentSize().width)) + 15;
    l->placeAt(location, center);
    l->updateLinePositions(fadeInTimer);
    for (CCNode* n : {l->textSprite_.get(), l->failedSprite_.get(), l->waitSprite_.get()}) l->addChild(n, 0);
    // Only the tip text shows at first; the WAIT text is tinted red for later failures.
    l->failedSprite_->setVisible(false);
    tutorialnodes::setColor(l->waitSprite_.get(), 255, 50, 50);
    l->waitSprite_->setVisible(false);
    return l;
}

void TextLine::updateLinePositions(float fade) {
    // Staged fractions of the fade. The diagonal grows over 0–0.2, the horizontal over 0.2–0.4 and
    // the text over 0.4–0.7. At fade 0.3: a=1, b=0.5, c=0.
    const float a = BTControlWidget::lineStartScaleAt(fade), b = BTControlWidget::lineEndScaleAt(fade);
    const float c = BTControlWidget::lineTextScaleAt(fade);
    if (textSprite_) textSprite_->setScale(c);
    if (failedSprite_) failedSprite_->setScale(c);
    const float s = currentLineStartDist_;
    const CCPoint d = startDir_;
    const CCPoint S = mul(d, s);
    // When the rings grow, the widget passes a start distance s above lineStartDist_, and the
    // diagonal shortens by the same amount. At a=1, E = d·(lineStartDist_ + lineLength_), the same
    // knee extentAt uses.
    const CCPoint E = add(S, mul(d, a * (lineLength_ - (s - lineStartDist_))));
    const CCPoint H = add(E, mul(horizontalDir_, b * horizontalLineWidth_));
    ccVertex2F* v = textLine_->verts();
    auto put = [&](int i, CCPoint p) { v[i] = {float(p.x), float(p.y)}; };
    // A zero-length diagonal (a=0) collapses all six vertices to the origin, so nothing shows.
    if (len(sub(E, S)) <= 0) {
        for (int i = 0; i < 6; ++i) put(i, CCPoint(0, 0));
        return;
    }
    // Offsets of ±n make the drawn line two units wide.
    const CCPoint n = unitNormal(sub(E, S));
    put(0, add(S, n));
    put(1, sub(S, n));
    const CCPoint m = unitNormal(sub(H, E));
    std::optional<CCPoint> k1, k2;
    if (len(sub(H, E)) > 0) {
        // Knee vertices where the offset edges of both segments meet, so the two quads join at the
        // corner without a gap or overlap.
        k1 = intersection(add(S, n), d, add(H, m), horizontalDir_);
        k2 = intersection(sub(S, n), d, sub(H, m), horizontalDir_);
    }
    if (!k1 || !k2) {
        // No knee: the line ends at E (no horizontal part yet, or both parts run the same way).
        put(2, add(E, n));
        put(3, sub(E, n));
        put(4, add(E, n));
        put(5, sub(E, n));
        return;
    }
    // Vertices 0–3 form the diagonal quad and 2–5 the horizontal one.
    put(2, *k1);
    put(3, *k2);
    put(4, add(H, m));
    put(5, sub(H, m));
}

void TextLine::tick(float, float startDist, float fadeInTimer, BTControlWidget* parent) {
    // The start follows the widget's rings, which pass 51 times their current scale.
    currentLineStartDist_ = startDist;
    updateLinePositions(fadeInTimer);
    // The WAIT text fades with the widget's fail timer, from opaque at 0.35 s to clear at 0.
    if (failed_ && waitSprite_->isVisible() && parent)
        tutorialnodes::setOpacity(waitSprite_.get(), std::clamp(parent->failTimer() / 0.35f, 0.0f, 1.0f));
}

// The first failure shows the failure text and turns the line red. A further failure while still
// failed, such as touching locked controls, shows the red WAIT text instead.
void TextLine::onFail() {
    if (!failed_) {
        textSprite_->setVisible(false);
        failedSprite_->setVisible(true);
        textLine_->setColor(ccColor4F{1, 0.2f, 0.2f, 1});
        failed_ = true;
    } else {
        textSprite_->setVisible(false);
        failedSprite_->setVisible(false);
        waitSprite_->setVisible(true);
    }
}

void TextLine::onRestart() {
    textSprite_->setVisible(true);
    failedSprite_->setVisible(false);
    waitSprite_->setVisible(false);
    failed_ = false;
    textLine_->setColor(ccColor4F{1, 1, 1, 1});
}

void TextLine::draw() {
    CCGLProgram* program = tutorialgl::program(kCCShader_PositionTextureColor);
    // Draws nothing without the shader or with texture 0.
    if (!program || !lineTexture_) return;
    kmGLPushMatrix();
    kmGLTranslatef(float(center_.x), float(center_.y), 0);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBindTexture2DN(0, lineTexture_);
    ccGLActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Premultiplied-alpha blending for the line texture.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::drawTextured(GL_TRIANGLE_STRIP, *textLine_, true);
    kmGLPopMatrix();
}

// ---- the widget -------------------------------------------------------------------------------------------

RefPtr<SimpleRenderDataWithTexCoords> BTControlWidget::createCircleWithLineWidth(float w, int n, float r) {
    // n segments need n + 1 vertex pairs; the last pair repeats the first, which closes the ring.
    auto rd = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(2 * n + 2, ccColor4F{1, 1, 1, 1});
    std::vector<ccVertex2F> v(size_t(2 * n + 2));
    std::vector<ccTex2F> t(size_t(2 * n + 2));
    for (int i = 0; i <= n; ++i) {
        // Negative angles run clockwise from the top: with n = 100, i = 25 gives (r, 0) on the
        // right.
        const double th = -2 * M_PI * i / n;
        const double x = -std::sin(th), y = std::cos(th);
        const float tv = i <= 1 ? 0.0f : 1.0f;
        // Inner vertex at radius r, outer at r + w; the middle band spans 41 to 51.
        v[size_t(2 * i)] = {float(r * x), float(r * y)};
        v[size_t(2 * i + 1)] = {float((r + w) * x), float((r + w) * y)};
        // u is 0 on the inner edge and 1 on the outer edge.
        t[size_t(2 * i)] = {0, tv};
        t[size_t(2 * i + 1)] = {1, tv};
    }
    rd->setVerts(std::move(v));
    rd->setTexCoords(std::move(t));
    return rd;
}

RefPtr<BTControlWidget> BTControlWidget::initWithOffset(CCPoint offset) {
    auto w = makeRef<BTControlWidget>();
    w->CCNode::init();
    // The play button first.
    w->videoPlayButton_ = tutorialnodes::makeImage("tutorial_video_nappula.png");
    w->videoPlayButton_->setAnchorPoint(CCPoint(0.5, 0));
    // Placed in window pixels until fitToScreen converts to widget units.
    w->videoPlayButton_->setPosition(CCPoint(Defaults::screenWidth() / 2.0, Defaults::screenHeight() / 2.0));
    w->videoPlayButton_->setVisible(false);
    w->addChild(w->videoPlayButton_.get(), 5);
    w->offset_ = offset;
    w->soundSource_ = makeRef<ZetSoundSource>();
    for (const char* g : {"BTW_LOCKED_TOUCH", "BTW_FADE_IN", "BTW_FADE_OUT", "BTW_REWIND", "BTW_TAP_FAIL"})
        w->soundSource_->initGroupOfDataName(g);
    w->waitText_ = tutorialnodes::makeImage("lukkokuva.png");
    tutorialnodes::setColor(w->waitText_.get(), 255, 50, 50);
    w->waitText_->setAnchorPoint(CCPoint(0.5, 0.5));
    w->waitText_->setScale(0);
    w->addChild(w->waitText_.get(), 2);
    // Default place until settings arrive.
    w->pos_ = CCPoint(512, 384);
    w->setShaderProgram(tutorialgl::program(kCCShader_PositionTexture));
    // The inner ring spans 40–42, the outer 50–52 and the middle band 41–51, each with 202
    // vertices.
    w->innerCircle_ = createCircleWithLineWidth(2, 100, 40);
    w->outerCircle_ = createCircleWithLineWidth(2, 100, 50);
    w->middleCircle_ = createCircleWithLineWidth(10, 100, 41);
    w->lineTexture_ = lineTextureFile();
    w->initHighlightTrain();
    // With fadingOut_ false, a timer of 0 makes calcFade 1. Nothing draws until fadeIn sets
    // isVisible_.
    w->fadeInTimer_ = 0;
    w->waitForPress();
    return w;
}

void BTControlWidget::fitToScreen(float scale) {
    // A non-positive scale falls back to 1.
    screenScale_ = scale > 0 ? scale : 1;
    setScale(screenScale_);
    // Divides by the scale so that, after setScale, the button lands in the window's middle.
    videoPlayButton_->setPosition(
        CCPoint(Defaults::screenWidth() / 2.0 / screenScale_, Defaults::screenHeight() / 2.0 / screenScale_));
}

void BTControlWidget::initHighlightTrain() {
    // 31 vertex pairs on an arc inside the middle band's radii. Alpha rises from 0 at the top to
    // 0.6 by pair 15 (pair 7 gives 0.28); renderPressWait rotates it by trainAngle_.
    highlightTrain_ = SimpleRenderData::simpleRenderDataWithNPoints(62, ccColor4F{1, 1, 1, 0.6f});
    std::vector<ccVertex2F> v(62);
    std::vector<ccColor4F> c(62);
    for (int i = 0; i <= 30; ++i) {
        const double th = -(i / 30.0) * 1.9477874;
        const double x = -std::sin(th), y = std::cos(th);
        const float a = i < 15 ? 0.6f * float(i) / 15.0f : 0.6f;
        v[size_t(2 * i)] = {float(41 * x), float(41 * y)};
        v[size_t(2 * i + 1)] = {float(51 * x), float(51 * y)};
        c[size_t(2 * i)] = c[size_t(2 * i + 1)] = {1, 1, 1, a};
    }
    highlightTrain_->setVerts(std::move(v));
    highlightTrain_->setColors(std::move(c));
}

void BTControlWidget::play(const char* group) {
    // Does nothing without a sound source.
    if (soundSource_) soundSource_->playOnceFromGroup(group);
}

float BTControlWidget::progress() const {
    BrushTutorialHooks* h = BrushTutorialHooks::current();
    // Without hooks progress is 0, so a press never completes and a rewind cools down at once.
    return h ? h->currentPhaseProgress() : 0;
}

void BTControlWidget::readSettings(SpriteData* s) {
    if (!s) return;
    // A press prompt on screen fades out first, and tick loads the queued settings when the
    // fade-out ends. A tap prompt, or no prompt, is replaced at once.
    if (textLine_ && !tapMode_) {
        nextSettings_ = s;
        fadeOut();
    } else {
        fadingOut_ = false;
        delayedReadSettings(s);
    }
}

void BTControlWidget::delayedReadSettings(SpriteData* s) {
    // Holds the settings alive while nextSettings_, possibly their only owner, is cleared.
    RefPtr<SpriteData> keep(s);
    play("BTW_FADE_IN");
    nextSettings_ = nullptr;
    // Starts the one-second fade-in: calcFade goes 0→1 as the timer drains.
    fadeInTimer_ = 1;
    animDone_ = touchDown_ = controlsDisabled_ = false;
    if (textLine_) textLine_->removeFromParentAndCleanup(true);
    textLine_ = nullptr;
    picturePos_ = CCPoint(s->pos().x, s->pos().y);
    pos_ = add(picturePos_, offset_);
    // Only the string "true" selects tap mode.
    tapMode_ = textOf(s, "tapType") == "true";
    initPromptText(tapMode_);
    if (tapMode_) waitForTap();
    else waitForPress();
    const PlistValue* lengthValue = s->custom("lineLength");
    // A missing lineLength key gives 0.
    const float lineLength = lengthValue ? lengthValue->asFloat(0) : 0;
    textLocation_ = locationForName(textOf(s, "textLocation"));
    // The line starts 51 units out, the outer ring's middle radius.
    textLine_ = TextLine::initAt(textLocation_, textOf(s, "textSprite"), textOf(s, "failSprite"), 51, lineLength, pos_,
                                 calcFade(), lineTexture_);
    // z -1 draws the line beneath the widget's other children.
    addChild(textLine_.get(), -1);
    // Runs after the line exists, because the prompt's extent depends on its text sizes.
    placePrompt();
}

// ---- layout -----------------------------------------------------------------------------------------------

void BTControlWidget::layOut(CCPoint offset, float scale) {
    offset_ = offset;
    fitToScreen(scale);
    if (!textLine_) return;
    // Recomputed from picturePos_, so an earlier shift by placePrompt does not pile up.
    pos_ = add(picturePos_, offset_);
    placePrompt();
}

CCRect BTControlWidget::windowArea() const {
    // A 2048×1536 window at scale 2 gives 1024×768 units.
    return CCRect(0, 0, Defaults::screenWidth() / screenScale_, Defaults::screenHeight() / screenScale_);
}

CCRect BTControlWidget::promptExtentAt(int location, CCPoint at) const {
    // The rings at their largest (a tap held too long), and the line with its text.
    const double r = 52 * deviceScale() * kLargestSizeScale;
    CCRect box(at.x - r, at.y - r, 2 * r, 2 * r);
    if (textLine_) {
        const CCRect t = textLine_->extentAt(location, at);
        // Unites the ring box with the line's box.
        const double x0 = std::min(box.minX(), t.minX()), y0 = std::min(box.minY(), t.minY());
        box = CCRect(x0, y0, std::max(box.maxX(), t.maxX()) - x0, std::max(box.maxY(), t.maxY()) - y0);
    }
    return box;
}

CCRect BTControlWidget::promptExtent() const {
    // Before any line exists, the level's own location is used.
    return promptExtentAt(textLine_ ? textLine_->location() : textLocation_, pos_);
}

void BTControlWidget::placePrompt() {
    if (!textLine_) return;
    // The prompt stands where the picture puts it. Where the window cuts the picture so that its
    // text would leave the window, the text goes to the other side of the rings (sideways, then up
    // or down, then both); where none of them fits, the whole prompt moves in as little as it must.
    const CCRect area = windowArea();
    auto inside = [&](const CCRect& b) {
        return b.minX() >= area.minX() && b.maxX() <= area.maxX() && b.minY() >= area.minY() && b.maxY() <= area.maxY();
    };
    int location = textLocation_;
    bool fits = false;
    // Location 0 is tried as 0, then 3, then 1, then 2; the first that fits wins.
    for (const auto& [sideways, upDown] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        const int l = TextLine::mirrored(textLocation_, sideways, upDown);
        if (inside(promptExtentAt(l, pos_))) {
            location = l;
            fits = true;
            break;
        }
    }
    if (!fits) {
        // When nothing fits, the level's own location stays.
        const CCRect b = promptExtentAt(location, pos_);
        auto shift = [](double lo, double hi, double areaLo, double areaHi) {
            // A box larger than the area is centred; otherwise it moves by its overshoot. For area
            // x 0..1024 and box 990..1100 the shift is -76.
            if (hi - lo > areaHi - areaLo) return (areaLo + areaHi) / 2 - (lo + hi) / 2;
            if (lo < areaLo) return areaLo - lo;
            if (hi > areaHi) return areaHi - hi;
            return 0.0;
        };
        // Only pos_ moves, not picturePos_, so layOut can start from the picture again.
        pos_ = add(pos_, CCPoint(shift(b.minX(), b.maxX(), area.minX(), area.maxX()),
                                 shift(b.minY(), b.maxY(), area.minY(), area.maxY())));
    }
    textLine_->placeAt(location, pos_);
}

void BTControlWidget::fadeOut() {
    play("BTW_FADE_OUT");
    fadingOut_ = true;
    // tick drains the timer three times faster while fading out, so the fade-out takes 1/3 s.
    // calcFade runs 1→0, so the rings shrink first and the line goes last.
    fadeInTimer_ = fullFadeTime();
}

// During fade-in the value exceeds 1 once the timer is negative; relFadeFrom treats anything at or
// above its upper bound as 1.
float BTControlWidget::calcFade() const { return std::max(0.0f, fadingOut_ ? fadeInTimer_ : 1 - fadeInTimer_); }

// Other devices draw 1.34 times larger and accept touches a further 1.4 times wider.
float BTControlWidget::deviceScale() { return Defaults::runningOnIpad() ? 1.0f : 1.34f; }
float BTControlWidget::touchRadiusExaggaration() { return Defaults::runningOnIpad() ? 1.0f : 1.4f; }
// For example, a press on a non-iPad device at full fade gives 1.13·1·1.34 ≈ 1.51.
float BTControlWidget::actualScale() const { return sizeScale_ * circleScaleAt(calcFade()) * deviceScale(); }

ccColor4F BTControlWidget::color(float alpha) const {
    return currentMode_ == kRewind ? ccColor4F{1, 0.2f, 0.2f, alpha} : ccColor4F{1, 1, 1, alpha};
}

// Recolours only the middle band.
void BTControlWidget::setColor(float r, float g, float b, float a) { middleCircle_->setColor(ccColor4F{r, g, b, a}); }

void BTControlWidget::setFilledWithColor(const ccColor4F& c, float m, int L, float p) {
    const int V = middleCircle_->nVerts();
    // Vertices up to d are filled at m + 0.3, those past d + 2L stay at 0.3, and between them
    // alpha ramps down over L vertex pairs. With V=202, p=0.5 and L=3: d=101, i=103 gives about
    // 0.633, i=108 gives 0.3.
    const int d = int(float(V) * p);
    ccColor4F* colors = middleCircle_->colors();
    for (int i = 0; i < V; ++i) {
        float a;
        if (i <= d) a = m + 0.3f;
        else if (i > d + 2 * L) a = 0.3f;
        else a = m * (1 - float((i - d) / 2) / float(L)) + 0.3f;
        colors[i] = {c.r, c.g, c.b, a};
    }
}

bool BTControlWidget::touchHits(CCPoint p) const {
    // The hit radius is 80 units on iPad and about 150.1 elsewhere (80·1.34·1.4).
    return len(sub(p, pos_)) <= deviceScale() * 80 * touchRadiusExaggaration();
}

// ---- states ----

void BTControlWidget::waitForPress() {
    currentMode_ = kPressWait;
    // Resets the train, unlocks the controls and dims the middle band.
    trainAngle_ = 0;
    sizeScale_ = 1;
    controlsLocked_ = false;
    setColor(1, 1, 1, 0.2f);
}

void BTControlWidget::waitForTap() {
    currentMode_ = kTapWait;
    tapfailed_ = false;
    controlsLocked_ = false;
    // The first pulse comes after a one-second rest.
    tapDelayTimer_ = 1;
    sizeScale_ = 1;
    setColor(1, 1, 1, 0.2f);
}

void BTControlWidget::press() {
    if (BrushTutorialHooks* h = BrushTutorialHooks::current()) h->onTap(pos_);
    currentMode_ = kPress;
    // The rings grow, and the band is cleared until tickPress fills it.
    sizeScale_ = 1.13f;
    setColor(1, 1, 1, 0);
}

void BTControlWidget::failPress() {
    BrushTutorialHooks* h = BrushTutorialHooks::current();
    // The hooks hear of the touch only when not paused. Rewind then follows the phase progress
    // back down.
    if (h && !h->isPaused()) h->onTap(pos_);
    if (textLine_) textLine_->onFail();
    controlsLocked_ = true;
    currentMode_ = kRewind;
}

void BTControlWidget::startTap() {
    currentMode_ = kTap;
    tapTimer_ = 0;
    sizeScale_ = 1;
    tapfailed_ = false;
    tapfingerDown_ = true;
}

void BTControlWidget::pressSucceeded() {
    animDone_ = true;
    fadeOut();
}

void BTControlWidget::tapSucceeded() {
    animDone_ = true;
    fadeOut();
    if (BrushTutorialHooks* h = BrushTutorialHooks::current()) h->onTap(pos_);
}

void BTControlWidget::onFailCoolDownStarted() {
    setColor(1, 0.2f, 0.2f, 0.3f);
    currentMode_ = kCoolDown;
    // Controls stay locked for 0.35 s; the same span drives the WAIT and lock image fades.
    failTimer_ = 0.35f;
}

void BTControlWidget::tickPressWait(float dt) {
    // kmGLRotatef takes degrees: -150°/s turns the train clockwise.
    trainAngle_ -= 150 * dt;
    // The rings breathe between 1.00 and 1.06, with a period of about 419° of train angle, about
    // 2.8 s.
    sizeScale_ = 1.03f + 0.03f * std::sin(0.015f * trainAngle_);
}

void BTControlWidget::tickTapWait(float dt) {
    float e = 0;
    // Cycle: a 1 s rest, 0.07 s pulsing up, 0.07 s pulsing down, then rest again. e goes 0→1→0,
    // moving size 1→1.06 and alpha 0.2→0.6.
    if (tapDelayTimer_ >= 0) {
        tapDelayTimer_ -= dt;
        if (tapDelayTimer_ < 0) tapPulseInTimer_ = 0.07f;
        sizeScale_ = 1;
        setColor(1, 1, 1, 0.2f);
        return;
    }
    if (tapPulseInTimer_ >= 0) {
        tapPulseInTimer_ -= dt;
        e = 1 - std::max(tapPulseInTimer_, 0.0f) / 0.07f;
        if (tapPulseInTimer_ < 0) tapPulseOutTimer_ = 0.07f;
    } else if (tapPulseOutTimer_ >= 0) {
        tapPulseOutTimer_ -= dt;
        e = std::max(tapPulseOutTimer_, 0.0f) / 0.07f;
        if (tapPulseOutTimer_ < 0) tapDelayTimer_ = 1;
    } else {
        // With no timer running, the rest restarts.
        tapDelayTimer_ = 1;
    }
    sizeScale_ = 1 + 0.06f * e;
    setColor(1, 1, 1, 0.2f + 0.4f * e);
}

void BTControlWidget::tickPress(float) {
    currentPressFillPercentage_ = progress();
    setFilledWithColor(ccColor4F{1, 1, 1, 1}, 0.5f, 3, currentPressFillPercentage_);
    // The fill follows the phase progress, and the press succeeds at 1.
    if (currentPressFillPercentage_ >= 1) pressSucceeded();
}

void BTControlWidget::tickRewind(float) {
    const float p = progress();
    // As the tutorial rewinds, progress falls; p = 0.5 gives a red half fill and size 1.065. At 0
    // the cool-down starts.
    if (p > 0) setFilledWithColor(ccColor4F{1, 0.2f, 0.2f, 1}, 0.5f, 3, p);
    else setColor(1, 0.2f, 0.2f, 0.3f);
    sizeScale_ = 1 + 0.13f * std::max(p, 0.0f);
    if (p <= 0) onFailCoolDownStarted();
}

void BTControlWidget::tickTap(float dt) {
    if (tapfingerDown_) {
        // While the finger is down the timer rises, capped at 0.2. Past 0.15 s the tap fails once
        // (sound, line failure, lock) and the rings jump to their largest, in red.
        tapTimer_ = std::min(tapTimer_ + dt, 0.2f);
        if (tapTimer_ > 0.15f) {
            if (!tapfailed_) {
                play("BTW_TAP_FAIL");
                if (textLine_) textLine_->onFail();
                controlsLocked_ = true;
            }
            tapfailed_ = true;
            sizeScale_ = kLargestSizeScale;
            setColor(1, 0.2f, 0.2f, 1);
        } else {
            tapfailed_ = false;
            // At 0.075 s the size is 1.1 and alpha 0.5.
            sizeScale_ = 1 + 0.2f * (tapTimer_ / 0.15f);
            setColor(1, 1, 1, tapTimer_ / 0.15f);
        }
        return;
    }
    // Once released, a good tap takes no further touches until new settings arrive.
    if (!tapfailed_) controlsDisabled_ = true;
    // After release the timer drains back: a release at 0.1 s decays over 0.1 s.
    tapTimer_ -= dt;
    bool coolDown = false;
    if (tapTimer_ < 0) {
        // A failed tap enters cool-down once the timer has drained.
        if (tapfailed_) coolDown = true;
        else if (fadeInTimer_ < 0) tapSucceeded();
        // A tap made while the prompt fades in succeeds when the fade-in is over.
    }
    tapTimer_ = std::max(tapTimer_, 0.0f);
    const float f = tapTimer_ / 0.2f;
    if (tapfailed_) {
        sizeScale_ = 1 + 0.3f * f;
        setColor(1, 0.2f, 0.2f, 1);
    } else {
        sizeScale_ = 1 + 0.2f * f;
        setColor(1, 1, 1, std::min(f + 0.2f, 1.0f));
    }
    if (coolDown) onFailCoolDownStarted();
}

void BTControlWidget::failTickCoolDown(float dt) {
    failTimer_ -= dt;
    if (failTimer_ < 0) {
        // After 0.35 s the line restarts and the wait state for the current mode returns.
        if (textLine_) textLine_->onRestart();
        if (tapMode_) waitForTap();
        else waitForPress();
    }
}

// ---- touches ----

bool BTControlWidget::fadingIn() const { return isVisible_ && !fadingOut_ && fadeInTimer_ >= 0; }

// The rings show once the fade passes 0.7, the last 0.3 s of the fade-in.
bool BTControlWidget::ringsShow() const { return circleScaleAt(calcFade()) > 0; }

void BTControlWidget::onTouchDownAt(CCPoint p) {
    // Converts view points to widget units. With a 1536-high screen at scale 2 the factor is
    // 1536/768/2 = 1.
    p = mul(p, Defaults::screenHeight() / 768.0 / screenScale_);
    // The play button is tested first, even while the prompt is hidden or done.
    touchPlayButtonAt(p);
    if (!isVisible_ || animDone_ || controlsDisabled_) return;
    if (fadingIn()) {
        // A press on the rings once they show is kept: a press still down when the fade-in ends
        // counts from then on, a tap counts when it ends. Before the rings show, the word pops.
        if (ringsShow() && touchHits(p)) {
            touchDown_ = true;
            if (tapMode_) startTap();
        } else {
            onTouchOutside();
        }
        return;
    }
    // Touches during fade-out are ignored.
    if (fadeInTimer_ >= 0) return;
    if (touchHits(p)) {
        // Touching locked rings replays the lock sound, restarts the 0.35 s lock fade, pops the
        // prompt, and shows WAIT as the line's further failure.
        if (controlsLocked_) {
            play("BTW_LOCKED_TOUCH");
            failTimer_ = 0.35f;
            centerTextScaleTimer_ = 0.4f;
            if (textLine_) textLine_->onFail();
        } else {
            touchDown_ = true;
            if (tapMode_) startTap();
            else press();
        }
    } else if (!controlsLocked_) {
        // Touches outside the rings pop the prompt word, unless the controls are locked.
        onTouchOutside();
    }
}

void BTControlWidget::onTouchMovedTo(CCPoint p) {
    p = mul(p, Defaults::screenHeight() / 768.0 / screenScale_);
    if (!touchDown_ || animDone_ || controlsLocked_) return;
    if (fadingIn()) {
        // A press kept for the end of the fade-in that leaves the rings is not a press.
        if (!tapMode_ && !touchHits(p)) touchDown_ = false;
        return;
    }
    if (fadeInTimer_ >= 0) return;
    // In press mode, leaving the rings fails the press; moves are ignored in tap mode.
    if (!touchHits(p) && !tapMode_) {
        failPress();
        touchDown_ = false;
    }
}

void BTControlWidget::onTouchUp() {
    if (fadingIn()) {
        // A tap started on the rings ends (it counts when the fade-in is over); a press kept for
        // the end of the fade-in never began.
        if (tapMode_) endTap();
        else touchDown_ = false;
        return;
    }
    if (fadeInTimer_ >= 0) return;
    // Releasing ends the tap; tickTap judges it.
    if (tapMode_) {
        endTap();
    } else if (!animDone_ && touchDown_ && !controlsLocked_) {
        failPress();
        touchDown_ = false;
    }
}

// ---- play button ----

void BTControlWidget::fadePlayButtonIn() {
    // Starts the button transparent; tickPlayButton fades it in over 0.4 s.
    buttonHidden_ = false;
    playButtonFadeTimer_ = 0.4f;
    videoPlayButton_->setVisible(true);
    tutorialnodes::setOpacity(videoPlayButton_.get(), 0);
}

void BTControlWidget::tickPlayButton(float dt) {
    if (buttonHidden_) return;
    if (!buttonPressed_) {
        // Until pressed the button pulses ±5% with a period of 2π/6 ≈ 1.05 s.
        playButtonScaleTimer_ += dt;
        videoPlayButton_->setScale(1 + 0.05 * std::sin(6 * playButtonScaleTimer_));
        if (playButtonFadeTimer_ >= 0) {
            playButtonFadeTimer_ -= dt;
            tutorialnodes::setOpacity(videoPlayButton_.get(), std::max(1 - playButtonFadeTimer_ / 0.4f, 0.0f));
        }
    } else if (playButtonFadeTimer_ >= 0) {
        // After a press the button fades and shrinks to nothing over 0.4 s, then hides.
        playButtonFadeTimer_ -= dt;
        const float a = std::max(playButtonFadeTimer_ / 0.4f, 0.0f);
        tutorialnodes::setOpacity(videoPlayButton_.get(), a);
        videoPlayButton_->setScale(a);
        if (playButtonFadeTimer_ < 0) {
            buttonHidden_ = true;
            videoPlayButton_->setVisible(false);
        }
    }
}

CCPoint BTControlWidget::playButtonCentre() const {
    // The button stands on its anchor (its lower edge): its middle is half its drawn height above.
    const CCSprite* b = videoPlayButton_.get();
    const CCSize size = b->contentSize();
    const double sx = b->scaleX(), sy = b->scaleY();
    const CCPoint a = b->anchorPoint();
    // With anchor (0.5,0), height 100, scale 1 and position (512,384), the centre is (512,434).
    return CCPoint(b->position().x + (0.5 - a.x) * size.width * sx, b->position().y + (0.5 - a.y) * size.height * sy);
}

void BTControlWidget::touchPlayButtonAt(CCPoint p) {
    if (buttonHidden_ || buttonPressed_) return;
    // The button's drawn width, at least a finger's (a bundle without the picture still has a button).
    const double halfWidth = std::max(videoPlayButton_->contentSize().width * videoPlayButton_->scaleX(), 120.0) / 2;
    if (len(sub(playButtonCentre(), p)) < halfWidth) {
        buttonPressed_ = true;
        if (BrushTutorialHooks* h = BrushTutorialHooks::current()) h->startVideo();
        playButtonFadeTimer_ = 0.4f;
        play("BTW_FADE_OUT");
    } else {
        // Any miss while the button waits plays the fail sound.
        play("BTW_TAP_FAIL");
    }
}

// ---- frame ----

void BTControlWidget::updatePromptText() {
    // The lock image replaces the prompt word in rewind or cool-down, while the fail timer runs,
    // or after a failed tap.
    const bool lockShows = currentMode_ == kRewind || currentMode_ == kCoolDown || failTimer_ > 0 || tapfailed_;
    const float h = std::max(centerTextScaleTimer_, 0.0f), c = circleScaleAt(calcFade());
    // The pop timer adds up to 0.4 to the ring fade's scale.
    const float scale = deviceScale() * (h + c);
    if (promptText_) {
        promptText_->setVisible(!lockShows);
        promptText_->setPosition(pos_);
        promptText_->setScale(scale);
    }
    waitText_->setVisible(lockShows);
    waitText_->setPosition(pos_);
    waitText_->setScale(0.9 * scale);
    float o = 204.0f / 255.0f;
    // Base opacity 0.8, faded by the fail timer while it counts.
    if (lockShows && failTimer_ > 0) o *= failTimer_ / 0.35f;
    tutorialnodes::setOpacity(waitText_.get(), o);
}

void BTControlWidget::initPromptText(bool tap) {
    if (promptText_) promptText_->removeFromParentAndCleanup(true);
    // English uses images; other languages use translated text at size 19, replacing any earlier
    // word.
    if (tutorialnodes::inEnglish()) promptText_ = tutorialnodes::makeImage(tap ? "tap.png" : "press.png");
    else promptText_ = tutorialnodes::makeTranslated(tap ? "TAP" : "PRESS", 19);
    promptText_->setAnchorPoint(CCPoint(0.5, 0.5));
    // Starts at scale 0, so it appears with the rings.
    promptText_->setScale(0);
    addChild(promptText_.get(), 1);
}

void BTControlWidget::tick(double dtD) {
    const float dt = float(dtD);
    // This timer runs below zero freely; updatePromptText clamps it.
    centerTextScaleTimer_ -= dt;
    fadeInTimer_ -= dt * (fadingOut_ ? 3 : 1);
    // Loads queued settings once the fade-out ends; next keeps them alive because
    // delayedReadSettings clears nextSettings_.
    if (fadeInTimer_ < 0 && fadingOut_ && nextSettings_) {
        fadingOut_ = false;
        RefPtr<SpriteData> next = nextSettings_;
        delayedReadSettings(next.get());
    }
    // The line's start follows the rings' scaled radius.
    if (textLine_) textLine_->tick(dt, 51 * actualScale(), calcFade(), this);
    updatePromptText();
    // After success only the fades and the line keep running.
    if (animDone_) return;
    // A press made on the rings while they grew, still down and on them: it counts from now on.
    if (currentMode_ == kPressWait && touchDown_ && !tapMode_ && fadeInTimer_ < 0 && !fadingOut_) press();
    switch (currentMode_) {
        case kPressWait: tickPressWait(dt); break;
        case kTapWait: tickTapWait(dt); break;
        case kPress: tickPress(dt); break;
        case kRewind: tickRewind(dt); break;
        case kTap: tickTap(dt); break;
        case kCoolDown: failTickCoolDown(dt); break;
        default: break;
    }
}

void BTControlWidget::renderPressWait() {
    // Rotates back by the same angle afterwards instead of pushing the matrix.
    kmGLRotatef(trainAngle_, 0, 0, 1);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *middleCircle_);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *highlightTrain_);
    kmGLRotatef(-trainAngle_, 0, 0, 1);
}

// Tap wait draws like a press: the middle band alone.
void BTControlWidget::renderTapWait() { renderPress(); }

void BTControlWidget::renderPress() {
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tutorialgl::draw(GL_TRIANGLE_STRIP, *middleCircle_);
}

void BTControlWidget::draw() {
    // Each draw call advances by a fixed 1/60 s, not by measured time; the play button and sound
    // advance even while the prompt is hidden.
    const float dt = 1.0f / 60.0f;
    tickPlayButton(dt);
    if (soundSource_) soundSource_->tick(dt);
    if (!isVisible_) return;
    tick(dt);
    CCGLProgram* circleShader = tutorialgl::program(kCCShader_PositionColor);
    CCGLProgram* own = shaderProgram();
    kmGLPushMatrix();
    kmGLTranslatef(float(pos_.x), float(pos_.y), 0);
    const float s = actualScale();
    // Ring geometry is in units around the origin, so translating to pos_ and scaling sizes the
    // whole prompt.
    kmGLScalef(s, s, 1);
    if (circleShader) {
        circleShader->use();
        circleShader->setUniformsForBuiltins();
        if (currentMode_ == kPressWait) renderPressWait();
        else if (currentMode_ == kTapWait) renderTapWait();
        else renderPress();
    }
    // The textured rings need both the widget's shader and the line texture, drawn with
    // premultiplied blending.
    if (own && lineTexture_) {
        own->use();
        own->setUniformsForBuiltins();
        ccGLBindTexture2DN(0, lineTexture_);
        ccGLActiveTexture(GL_TEXTURE0);
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        tutorialgl::drawTextured(GL_TRIANGLE_STRIP, *innerCircle_, false);
        tutorialgl::drawTextured(GL_TRIANGLE_STRIP, *outerCircle_, false);
    }
    kmGLPopMatrix();
}
