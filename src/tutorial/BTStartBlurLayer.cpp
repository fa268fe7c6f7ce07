/*
 * Blurs the level into the brush tutorial and then serves as that tutorial's background.
 * BTStartBlurLayer sits over the level and waits for its watched controls to report that the
 * tutorial has started. It then fades in two blurred pictures, 0.6 s each, while a BTFade black
 * quad darkens the screen and the instruction appears; after that it asks GameSimulationLayer for
 * the brush tutorial. BTBackground starts at that end state and adds a pulsing prompt. Both
 * advance a fixed 1/60 s per draw and lay themselves out again whenever the screen size changes.
 */
#include "tutorial/BTStartBlurLayer.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/TutorialGL.h"
#include "tutorial/TutorialNodes.h"

namespace {

// Raw, non-owning pointer to the latest BTStartBlurLayer made by init; the destructor clears it
// only if it still points at that layer.
BTStartBlurLayer*& currentBlur() {
    static BTStartBlurLayer* l = nullptr;
    return l;
}

// Converts window pixels to the view's points, which are 768 high; for example, a 1536-pixel-high
// screen gives 0.5. The max with 1 avoids dividing by zero.
float k768() { return 768.0f / float(std::max(1, Defaults::screenHeight())); }

// Scales a 1024 x 768 picture of the tutorial (anchored at its lower-left corner) to cover a w x h
// screen and centres it, cut evenly on the sides that overflow, as the tutorial's own picture is.
void coverScreen(CCSprite* picture, double w, double h) {
    const CCSize size = picture->contentSize();
    if (size.width <= 0 || size.height <= 0) return;
    // The larger ratio makes the picture cover the screen. For example, 1024x768 on 1366x768 gives
    // s ≈ 1.334, a height of about 1024.5 and y ≈ -128, so the top and bottom are cut equally.
    const double s = std::max(w / size.width, h / size.height);
    picture->setScale(s);
    picture->setPosition(CCPoint((w - size.width * s) / 2, (h - size.height * s) / 2));
}

}  // namespace

// ---- BTFade ----

RefPtr<BTFade> BTFade::node() {
    auto f = makeRef<BTFade>();
    f->CCNode::init();
    return f;
}

void BTFade::draw() {
    if (opacity_ <= 0) return;
    CCGLProgram* program = tutorialgl::program(kCCShader_PositionColor);
    if (!program) return;
    const float zoom = GLHelper::deviceZoom();
    // By default the quad covers the screen in the view's points (pixels times device zoom); a
    // positive cover size replaces both sides.
    float w = float(Defaults::screenWidth()) * zoom, h = float(Defaults::screenHeight()) * zoom;
    if (coverSize_.width > 0 && coverSize_.height > 0) w = float(coverSize_.width), h = float(coverSize_.height);
    const ccVertex2F corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    // Alpha is capped at 1, and blending is enabled below so the black quad darkens what lies
    // beneath instead of replacing it.
    const ccColor4F c{0, 0, 0, std::min(opacity_, 1.0f)};
    const ccColor4F colors[4] = {c, c, c, c};
    program->use();
    program->setUniformsForBuiltins();
    glEnable(GL_BLEND);
    GLHelper::drawColoredQuad(buffer_, corners, colors);
}

// ---- BTStartBlurLayer ----

float BTStartBlurLayer::whitenessOfSpriteNdx(int ndx, float p) {
    // Goes from 1 (index 0, p 0) down to 0.3 (index 1, p 1), so the fade's opacity 1 - w reaches
    // 0.7. Values of p outside 0..1 are clamped.
    return 1 - float(ndx) * 0.35f - std::clamp(p, 0.0f, 1.0f) * 0.35f;
}

namespace {

// The instruction's translated labels: text, size, and place from the window's middle.
struct FadeLabel {
    const char* text;
    int size;
    double dx, dy;
};
// Offsets are in view points from the centre; placeFadeImages matches entry i to image i + 1.
constexpr FadeLabel kFadeLabels[] = {{"Tutorial", 54, 0, 296}, {"Play with index finger", 24, -240, -160}, {"No thumbs", 24, 200, -160}};

}  // namespace

std::vector<RefPtr<CCNode>> BTStartBlurLayer::createFadeImages() {
    std::vector<RefPtr<CCNode>> out;
    const bool english = tutorialnodes::inEnglish();
    // The picture must stay first: placeFadeImages positions index 0 as the picture and the rest
    // by kFadeLabels order.
    RefPtr<CCSprite> picture = tutorialnodes::makeImage(english ? "nothumbs.png" : "nothumbs2.png");
    picture->setAnchorPoint(CCPoint(0.5, 0.5));
    out.push_back(picture);
    if (!english) {
        for (const FadeLabel& l : kFadeLabels) {
            RefPtr<CCNode> label = tutorialnodes::makeTranslated(l.text, l.size);
            label->setAnchorPoint(CCPoint(0.5, 0.5));
            out.push_back(label);
        }
    }
    placeFadeImages(out);
    return out;
}

void BTStartBlurLayer::placeFadeImages(const std::vector<RefPtr<CCNode>>& images) {
    const float k = k768();
    // cy is always 384 once the height is at least 1; cx is half the screen width expressed in
    // points.
    const double cx = k * Defaults::screenWidth() / 2.0, cy = k * Defaults::screenHeight() / 2.0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (i == 0) {
            images[i]->setPosition(CCPoint(cx, cy + 30 * k));
        } else if (i - 1 < std::size(kFadeLabels)) {
            const FadeLabel& l = kFadeLabels[i - 1];
            images[i]->setPosition(CCPoint(l.dx + cx, l.dy + cy));
        }
    }
}

RefPtr<BTStartBlurLayer> BTStartBlurLayer::init(bool first) {
    auto l = makeRef<BTStartBlurLayer>();
    l->CCLayer::init();
    l->first_ = first;
    l->fade_ = BTFade::node();
    // Blurred pictures go at z 0, the black fade at 1 and the instruction at 2, so the text stays
    // undarkened.
    for (const char* file : first ? std::vector<const char*>{"1_tuto_blur_01.png", "1_tuto_blur_05.png"}
                                  : std::vector<const char*>{"2_tuto_blur_01.png", "2_tuto_blur_05.png"}) {
        RefPtr<CCSprite> s = tutorialnodes::makeImage(file);
        tutorialnodes::setOpacity(s.get(), 0);
        s->setAnchorPoint(CCPoint(0, 0));
        l->fadeSprites_.push_back(s);
        l->addChild(s.get(), 0);
    }
    l->addChild(l->fade_.get(), 1);
    for (RefPtr<CCNode>& t : createFadeImages()) {
        tutorialnodes::setOpacity(t.get(), 0);
        l->textSprites_.push_back(t);
        l->addChild(t.get(), 2);
    }
    // Everything stays hidden until startBlur, so the transparent full-screen pictures cost
    // nothing before then.
    for (const RefPtr<CCNode>& child : l->children()) child->setVisible(false);
    l->layOut();
    // instance() returns this layer from now until it is destroyed or another init replaces it.
    currentBlur() = l.get();
    return l;
}

void BTStartBlurLayer::layOut() {
    laidOutFor_ = CCSize(Defaults::screenWidth(), Defaults::screenHeight());
    // Over the level, drawn in the view's points (768 high).
    for (const RefPtr<CCSprite>& s : fadeSprites_) coverScreen(s.get(), k768() * Defaults::screenWidth(), 768.0);
    placeFadeImages(textSprites_);
}

void BTStartBlurLayer::startBlur() {
    if (blurStarted_) return;
    blurStarted_ = true;
    for (const RefPtr<CCNode>& child : children()) child->setVisible(true);
}

BTStartBlurLayer::~BTStartBlurLayer() {
    if (currentBlur() == this) currentBlur() = nullptr;
}

BTStartBlurLayer* BTStartBlurLayer::instance() { return currentBlur(); }

void BTStartBlurLayer::draw() {
    // Re-runs the layout after a resize, then polls the controls on every frame until their
    // tutorial starts.
    if (!(laidOutFor_ == CCSize(Defaults::screenWidth(), Defaults::screenHeight()))) layOut();
    if (!blurStarted_)
        if (GestureControllerBase* controls = controls_.get(); controls && controls->tutorialStarted()) startBlur();
    if (blurStarted_ && !finished_) tick(1.0f / 60.0f);
}

void BTStartBlurLayer::tick(float dt) {
    if (finished_) return;
    blurTimer_ += dt;
    // p rises from 0 to 1 over each picture's 0.6 s; the picture's opacity is p clamped.
    const float p = blurTimer_ / 0.6f;
    const float e = blurSpriteOpacity(p);
    if (currentNdx_ < int(fadeSprites_.size())) tutorialnodes::setOpacity(fadeSprites_[size_t(currentNdx_)].get(), e);
    // Text opacity only ever increases, so it is fully shown by the end of the first picture and
    // stays that way.
    for (const RefPtr<CCNode>& t : textSprites_) tutorialnodes::setOpacity(t.get(), std::max(tutorialnodes::opacity(t.get()), e));
    const float w = whitenessOfSpriteNdx(currentNdx_, p);
    // When a picture is done, its opacity is already 1 and stays there; the next picture then
    // fades in over it.
    if (blurTimer_ > 0.6f) {
        ++currentNdx_;
        blurTimer_ = 0;
        if (currentNdx_ >= nSprites) {
            finished_ = true;
            // Keeps this layer alive for the rest of the method even if showBrushTutorial drops
            // its other references.
            RefPtr<BTStartBlurLayer> keep(this);
            GameRunner* world = GameRunner::unsafeInstance();
            GameSimulationLayer::showBrushTutorial(world ? world->currentLevelName() : std::string("j_tutorial_01"));
        }
    }
    // Uses w from before the index advanced. For example, index 0 at p 0.5 gives w 0.825 and a
    // fade of 0.175; the finished layer holds 0.7.
    fade_->setOpacity(1 - w);
}

// ---- BTBackground ----

RefPtr<BTBackground> BTBackground::init(bool first) {
    auto b = makeRef<BTBackground>();
    b->CCLayer::init();
    b->firstTutorial_ = first;
    RefPtr<CCSprite> picture = tutorialnodes::makeImage(first ? "1_tuto_blur_05.png" : "2_tuto_blur_05.png");
    // The background draws in window pixels (its draw sets the projection so).
    picture->setAnchorPoint(CCPoint(0, 0));
    b->picture_ = picture.get();
    RefPtr<BTFade> fade = BTFade::node();
    // Starts at 0.7, the darkness the blur layer ends with.
    fade->setOpacity(1 - BTStartBlurLayer::whitenessOfSpriteNdx(1, 1));
    b->fade_ = fade.get();
    b->addChild(picture.get(), 0);
    b->addChild(fade.get(), 1);
    for (RefPtr<CCNode>& t : BTStartBlurLayer::createFadeImages()) {
        tutorialnodes::setOpacity(t.get(), 1);
        b->fadeImages_.push_back(t);
        b->addChild(t.get(), 2);
    }
    RefPtr<CCNode> prompt = tutorialnodes::makeText("Tap to Continue", "existence_54_b1.fnt", 54);
    prompt->setAnchorPoint(CCPoint(0.5, 0.5));
    tutorialnodes::setOpacity(prompt.get(), 0);
    b->addChild(prompt.get(), 3);
    b->tapToContinue_ = prompt.get();
    // The prompt fades in from 0 over these 1.25 s in draw.
    b->promptAnimTimer_ = 1.25f;
    b->layOut();
    return b;
}

void BTBackground::layOut() {
    laidOutFor_ = CCSize(Defaults::screenWidth(), Defaults::screenHeight());
    if (picture_) coverScreen(picture_, Defaults::screenWidth(), Defaults::screenHeight());
    if (fade_) fade_->setCoverSize(laidOutFor_);
    // The instruction set, placed in the view's points, taken to pixels: it shows at the size and
    // place it had over the level.
    const float k = k768();
    BTStartBlurLayer::placeFadeImages(fadeImages_);
    for (const RefPtr<CCNode>& t : fadeImages_) {
        // The images are placed in view points, then divided by k to get window pixels. For
        // example, at k 0.5 the positions double and the scale is 2.
        t->setScale(1 / k);
        t->setPosition(CCPoint(t->position().x / k, t->position().y / k));
    }
    if (tapToContinue_) tapToContinue_->setPosition(CCPoint(Defaults::screenWidth() / 2.0, 50));
}

void BTBackground::startFade() {
    if (fadeStarted_) return;
    fadeStarted_ = true;
    // The text waits 0.3 s, then fades out over 0.6 s.
    fadeDelayTimer_ = 0.3f;
    fadeTimer_ = 0.6f;
}

void BTBackground::hideText() {
    fadedOut_ = true;
    for (const RefPtr<CCNode>& t : fadeImages_) tutorialnodes::setOpacity(t.get(), 0);
}

void BTBackground::hidePrompt() {
    promptFadingAway_ = true;
    promptAnimTimer_ = 0.2f;
}

void BTBackground::draw() {
    const float dt = 1.0f / 60.0f;
    if (!(laidOutFor_ == CCSize(Defaults::screenWidth(), Defaults::screenHeight()))) layOut();
    GLHelper::afterHijackDrawViewPort();
    if (fadeStarted_ && !fadedOut_) {
        fadeDelayTimer_ -= dt;
        if (fadeDelayTimer_ < 0) {
            fadeTimer_ -= dt;
            for (const RefPtr<CCNode>& t : fadeImages_)
                tutorialnodes::setOpacity(t.get(), std::clamp(fadeTimer_ / 0.6f, 0.0f, 1.0f));
        }
    }
    animTimer_ += dt;
    if (tapToContinue_) {
        // Pulses ±10 % about 0.6 / k768 with a period of 2π/7 ≈ 0.9 s. For example, at k 0.5 the
        // scale swings between 1.08 and 1.32.
        tapToContinue_->setScale((1 + 0.1 * std::sin(7 * animTimer_)) * 0.6 / k768());
        promptAnimTimer_ -= dt;
        // Fading in gives 0→1 over 1.25 s, then holds at 1 as the timer goes negative; fading away
        // gives 1→0 over 0.2 s.
        const float o = promptFadingAway_ ? promptAnimTimer_ / 0.2f : 1 - promptAnimTimer_ / 1.25f;
        tutorialnodes::setOpacity(tapToContinue_, std::clamp(o, 0.0f, 1.0f));
    }
}
