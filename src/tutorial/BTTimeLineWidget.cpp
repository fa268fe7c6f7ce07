/*
 * Draws a tutorial timeline bar whose width is split among phases in proportion to their frame
 * counts. It uses a textured outline, textured vertical marks at each phase start with the phase
 * names beside them, and a translucent fill strip revealed up to the current frame.
 * initWithPhaseLengths builds every vertex set once from the cumulative phase ends. tick fades the
 * whole widget in, or out once stopped, and trims the fill to the frame. draw renders nothing
 * until started_ is set, and shifts everything to pos_. An optional skip tip can be shown and
 * hit-tested in window pixels.
 */
#include "tutorial/BTTimeLineWidget.h"

#include <algorithm>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "app/Localisations.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/TextureStore.h"
#include "tutorial/TutorialGL.h"
#include "tutorial/TutorialNodes.h"
#include "tutorial/BrushTutorial.h"
#include "ui/FinishHimOverlay.h"

// phaseEnds are cumulative frame counts, so the last entry is the total.
RefPtr<BTTimeLineWidget> BTTimeLineWidget::initWithPhaseLengths(const std::vector<int>& phaseEnds,
                                                                const std::vector<std::string>& phaseNames,
                                                                bool firstTutorial, bool withSkipTip) {
    auto t = makeRef<BTTimeLineWidget>();
    t->CCNode::init();
    t->firstTutorial_ = firstTutorial;
    t->setShaderProgram(tutorialgl::program(kCCShader_PositionTextureColor));
    // These must be set before the render data is built, since every vertex position comes from
    // them.
    t->phaseLengthsInFrames_ = phaseEnds;
    t->initOutlineRD();
    t->initVerticalLinesRD();
    t->initFillRD();
    CCDirector* director = CCDirector::sharedDirector();
    // Without GL or the texture, lineTexture_ stays null and draw shows only the fill.
    if (director && director->isGLEnabled())
        if (std::optional<std::string> p = CrossPlatformPaths::crossplatformPathFor("viiva_1550", "png", "../lineTextures"))
            if (TextureStore* store = TextureStore::instance()) t->lineTexture_ = store->loadFileToTexture(*p, true, true);
    t->initPhaseNames(phaseNames);
    // This must run after the render data and names exist, because it dereferences all three
    // vertex sets and then fades the labels to 0.
    t->setTotalOpacity(0);
    if (withSkipTip) t->initSkipTip();
    t->layOut();
    return t;
}

void BTTimeLineWidget::layOut() {
    // Drawn in window pixels, scaled with the tutorial's picture and laid out on the window seen in
    // the picture's points: at the top of the window, as large as over the picture at 1024x768.
    setScale(BrushTutorial::pictureScale());
    // Centred horizontally and placed 100 units below the top, in the widget's scaled units.
    pos_ = CCPoint((screenWidth() - kWidth) / 2.0, screenHeight() - 100.0);
    const bool english = tutorialnodes::inEnglish();
    for (size_t i = 0; i < textSprites_.size(); ++i) {
        const bool up = vLineIsUpwards(int(i));
        // Each label sits 60 above or below the bar, on the side its vertical line points to;
        // labels outside English are 2 higher.
        const double y = pos_.y + (up ? 60 : -60) + (english ? 0 : 2);
        textSprites_[i]->setPosition(CCPoint(pos_.x + vLinePosition(int(i)), y));
    }
    if (skipSprite_) skipSprite_->setPosition(CCPoint(screenWidth() - 100.0, 100.0));
    if (skipText_) skipText_->setPosition(CCPoint(screenWidth() - 100.0, 20.0));
}

bool BTTimeLineWidget::skipTipShows() const {
    // Counts as shown only when the tip is visible and more than half opaque, so a tip that is
    // fading out stops taking taps.
    return skipSprite_ && skipSprite_->isVisible() && tutorialnodes::opacity(skipSprite_) > 0.5f;
}

CCRect BTTimeLineWidget::skipTipBox() const {
    if (!skipSprite_ || !skipText_) return CCRectZero;
    // The picture and its text, each as drawn, with a finger's margin around them.
    auto box = [](CCNode* n) {
        const CCSize size = n->contentSize();
        const double w = size.width * n->scaleX(), h = size.height * n->scaleY();
        const CCPoint a = n->anchorPoint(), p = n->position();
        // The bounds use the node's anchor and scale, in the widget's own units.
        return CCRect(p.x - a.x * w, p.y - a.y * h, w, h);
    };
    const CCRect a = box(skipSprite_), b = box(skipText_);
    const double margin = 10;
    const double x0 = std::min(a.minX(), b.minX()) - margin, y0 = std::min(a.minY(), b.minY()) - margin;
    const double x1 = std::max(a.maxX(), b.maxX()) + margin, y1 = std::max(a.maxY(), b.maxY()) + margin;
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

bool BTTimeLineWidget::skipTipHit(CCPoint windowPixel) const {
    if (!skipTipShows()) return false;
    const double s = scaleX() > 0 ? scaleX() : 1;
    // Undoes the widget's scale (1 if it is not positive) before testing. For example, at scale 2,
    // pixel (1800, 220) is tested as (900, 110).
    return skipTipBox().containsPoint(CCPoint(windowPixel.x / s, windowPixel.y / s));
}

float BTTimeLineWidget::phaseLengthInPixels(int i) const {
    if (i < 0 || i >= int(phaseLengthsInFrames_.size())) return 0;
    const int last = phaseLengthsInFrames_.back();
    if (last <= 0) return 0;
    const int prev = i == 0 ? 0 : phaseLengthsInFrames_[size_t(i) - 1];
    // With ends {100, 300, 400}, phase 1 gets 200/400 of kWidth. An index out of range or a
    // non-positive total gives 0.
    return float(phaseLengthsInFrames_[size_t(i)] - prev) / float(last) * kWidth;
}

float BTTimeLineWidget::vLinePosition(int i) const {
    float x = 0;
    for (int k = 0; k < i; ++k) x += phaseLengthInPixels(k);
    return x;
}

bool BTTimeLineWidget::vLineIsUpwards(int i) const { return firstTutorial_ ? i != 0 : (i == 2 || i == 3); }

void BTTimeLineWidget::initOutlineRD() {
    outlineRD_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(10, ccColor4F{1, 1, 1, 1});
    // A closed frame drawn as a strip: corners of the bar (0..800 × 0..10) alternate with corners
    // 4 units outside it, and the last pair repeats the first to close it.
    outlineRD_->setVerts({{0, 0}, {-4, -4}, {0, 10}, {-4, 14}, {800, 10}, {804, 14}, {800, 0}, {804, -4}, {0, 0}, {-4, -4}});
    outlineRD_->setTexCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}});
}

void BTTimeLineWidget::initVerticalLinesRD() {
    const int n = int(phaseLengthsInFrames_.size());
    verticalLinesRD_ = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(6 * n, ccColor4F{1, 1, 1, 1});
    std::vector<ccVertex2F> v;
    std::vector<ccTex2F> t;
    for (int i = 0; i < n; ++i) {
        const float x = vLinePosition(i);
        const bool up = vLineIsUpwards(i);
        const float nearY = up ? -2 : 12, farY = up ? 50 : -40, l = up ? -2 : 2;
        // Two triangles per phase start, 4 units wide. Each runs from the bar's near edge to 50
        // above it or 40 below it.
        v.insert(v.end(), {{x + l, nearY}, {x - l, nearY}, {x + l, farY}, {x - l, nearY}, {x + l, farY}, {x - l, farY}});
        t.insert(t.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}});
    }
    verticalLinesRD_->setVerts(std::move(v));
    verticalLinesRD_->setTexCoords(std::move(t));
}

void BTTimeLineWidget::initFillRD() {
    const int n = int(phaseLengthsInFrames_.size());
    fillRD_ = SimpleRenderData::simpleRenderDataWithNPoints(2 * kPairsPerPhase * n, ccColor4F{1, 1, 1, 0});
    std::vector<ccVertex2F> v;
    for (int i = 0; i < n; ++i) {
        const float x0 = vLinePosition(i), w = phaseLengthInPixels(i);
        for (int j = 0; j < kPairsPerPhase; ++j) {
            // Spreads kPairsPerPhase columns evenly from the phase's start to its end (this needs
            // at least 2), each spanning y -2 to 12. Neighbouring phases repeat their shared
            // boundary column.
            const float x = x0 + w * float(j) / float(kPairsPerPhase - 1);
            v.push_back({x, -2});
            v.push_back({x, 12});
        }
    }
    fillRD_->setVerts(std::move(v));
}

void BTTimeLineWidget::initPhaseNames(const std::vector<std::string>& names) {
    const bool english = tutorialnodes::inEnglish();
    const int russian = 9;
    for (size_t i = 0; i < names.size(); ++i) {
        RefPtr<CCNode> label;
        if (english) label = tutorialnodes::makeText(names[i], "existence_22_b1.fnt", 22);
        else
            label = tutorialnodes::makeTranslated(names[i], Localisations::instance()->languageNdx() == russian ? 20 : 22);
        label->setAnchorPoint(CCPoint(0.5, 0));
        addChild(label.get(), 1);
        textSprites_.push_back(label);
    }
}

void BTTimeLineWidget::initSkipTip() {
    RefPtr<CCSprite> finger = tutorialnodes::makeImage("tip_finger_three_02.png");
    finger->setAnchorPoint(CCPoint(0.5, 0));
    finger->setVisible(false);
    addChild(finger.get(), 2);
    skipSprite_ = finger.get();
    // Named with its key, as the hints under the three fingers after a death or a finish are.
    RefPtr<CCNode> text = FinishHimOverlay::threeFingerHintLabel("SKIP");
    // If no key hint label is available, falls back to plain text showing the three-finger key.
    if (!text) text = tutorialnodes::makeText(std::string("SKIP (") + FinishHimOverlay::kThreeFingerKey + ")", "existence_20_b1.fnt", 20);
    text->setAnchorPoint(CCPoint(0.5, 0.5));
    text->setVisible(false);
    addChild(text.get(), 2);
    skipText_ = text.get();
}

void BTTimeLineWidget::showSkipText() {
    if (skipSprite_) skipSprite_->setVisible(true);
    if (skipText_) skipText_->setVisible(true);
}

void BTTimeLineWidget::setTotalOpacity(float o) {
    o = std::clamp(o, 0.0f, 1.0f);
    totalOpacity_ = o;
    fillRD_->setColor(ccColor4F{1, 1, 1, 0.5f * o});
    // Lines and outline carry premultiplied colour to suit their GL_ONE blend in draw; the fill
    // keeps white at half the opacity.
    verticalLinesRD_->setColor(ccColor4F{o, o, o, o});
    outlineRD_->setColor(ccColor4F{o, o, o, o});
    for (const RefPtr<CCNode>& l : textSprites_) tutorialnodes::setOpacity(l.get(), o);
}

void BTTimeLineWidget::updateFillColorsToFrame(int f) {
    if (f == 0) {
        nFillVertsToDraw_ = 0;
        return;
    }
    int count = 0;
    int b = 0;
    for (size_t i = 0; i < phaseLengthsInFrames_.size(); ++i) {
        const int e = phaseLengthsInFrames_[i];
        for (int j = 0; j < kPairsPerPhase; ++j) {
            // Recomputes each fill column's frame in the same order initFillRD built them. For
            // example, with ends {100, 300} and 5 pairs, phase 0 is at 0, 25, 50, 75, 100; f = 60
            // stops at 75, giving 8 vertices.
            const int frame = int(b + double(e - b) * j / double(kPairsPerPhase - 1));
            count += 2;
            if (frame >= f) {
                nFillVertsToDraw_ = count;
                return;
            }
        }
        b = e;
    }
    // A frame past every column draws the whole fill.
    nFillVertsToDraw_ = count;
}

void BTTimeLineWidget::tick(double dtD, bool, int frame) {
    if (!started_) return;
    const float dt = float(dtD);
    // Runs only while fadeTimer_ is not negative; the step that takes it below zero sets the end
    // value, 0 when stopped or 1 through setTotalOpacity's clamp.
    if (fadeTimer_ >= 0) {
        fadeTimer_ -= dt;
        // At double speed, a timer of 0.5 s spans a full fade; when stopped, the skip tip fades
        // with the rest.
        const float c = 2 * fadeTimer_;
        float o;
        if (stopped_) {
            o = std::max(c, 0.0f);
            if (skipSprite_) tutorialnodes::setOpacity(skipSprite_, o);
            if (skipText_) tutorialnodes::setOpacity(skipText_, o);
        } else {
            o = std::max(1 - c, 0.0f);
        }
        setTotalOpacity(o);
    }
    updateFillColorsToFrame(frame);
}

void BTTimeLineWidget::draw() {
    if (!started_) return;
    kmGLPushMatrix();
    kmGLTranslatef(float(pos_.x), float(pos_.y), 0);
    glEnable(GL_BLEND);
    if (CCGLProgram* fill = tutorialgl::program(kCCShader_PositionColor)) {
        fill->use();
        fill->setUniformsForBuiltins();
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Never draws more vertices than the fill holds; nFillVertsToDraw_ counts from the left
        // end.
        tutorialgl::draw(GL_TRIANGLE_STRIP, *fillRD_, std::min(nFillVertsToDraw_, fillRD_->nVerts()));
    }
    CCGLProgram* own = shaderProgram();
    if (own && lineTexture_) {
        own->use();
        own->setUniformsForBuiltins();
        ccGLBindTexture2DN(0, lineTexture_);
        ccGLActiveTexture(GL_TEXTURE0);
        // Uses premultiplied blending, matching the colours setTotalOpacity gives the outline and
        // lines.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        tutorialgl::drawTextured(GL_TRIANGLE_STRIP, *outlineRD_, true);
        tutorialgl::drawTextured(GL_TRIANGLES, *verticalLinesRD_, true);
    }
    kmGLPopMatrix();
}
