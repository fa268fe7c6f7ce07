/*
 * Draws the rope-aim flash fan and the walk and brake press feedback around the creature, and
 * keeps the opacity of the creature's reach indicator up to date. The control code reports throws
 * and presses through the AutoAimReceiver callbacks, which only store targets, timers and press
 * state. tick turns that state into vertex positions and alphas in SimpleRenderData buffers, and
 * draw ticks once per frame and then streams those buffers to GL with the node's shader. init must
 * run first: it builds the fixed geometry and registers the instance that the callbacks reach.
 */
#include "input/AutoAimVisualizer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"
#include "physics/ChipmunkHelper.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Null without a world or creature; callers then use the origin or skip their work.
Zent2* theZent() {
    GameRunner* world = GameRunner::instance();
    return world ? world->theZent() : nullptr;
}

ccVertex2F onCircle(float radius, float radians) {
    return ccVertex2F{radius * std::cos(radians), radius * std::sin(radians)};
}

float degreesToRadians(double degrees) { return float(degrees * kPi / 180.0); }

}  // namespace

RefPtr<AutoAimVisualizer> AutoAimVisualizer::init(const std::string& levelName) {
    RefPtr<AutoAimVisualizer> v = makeRef<AutoAimVisualizer>();
    v->CCNode::init();
    v->levelName_ = levelName;
    v->visualisationsEnabled_ = ControlFeedback::showsFeedbackIn(levelName);

    // The flash fan: the centre, then the rim from 180 degrees round to 179, closed at 180 again.
    v->autoAimFlash_ = SimpleRenderData::simpleRenderDataWithNPoints(kFlashVerts, ccColor4F{1, 1, 1, 0});
    ccVertex2F* flash = v->autoAimFlash_->verts();
    flash[0] = ccVertex2F{0, 0};
    // Rim vertex j sits at (j-1) degrees turned by 180, so vertex 1 points along -x and vertex 180
    // at 359 degrees, about +x. The band lit around vertex 180 therefore faces the fan's +x axis,
    // which draw rotates towards the target. Vertex 360 repeats vertex 1 so that the fan closes.
    for (int i = 0; i < 359; ++i) {
        const float theta = float(i * 2 * kPi / 360);
        flash[i + 1] = ccVertex2F{-kRadius * std::cos(theta), -kRadius * std::sin(theta)};
    }
    flash[360] = ccVertex2F{-kRadius, 0};

    // The shader and the u_color location are set only when the cache holds the program; draw
    // returns early when there is no program.
    if (CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kShaderName)) {
        v->setShaderProgram(program);
        v->colorLocation_ = program->uniformLocationForName("u_color");
    }

    // The press line fades in from the creature's end.
    v->pressLine_ = SimpleRenderData::simpleRenderDataWithNPoints(2, ccColor4F{1, 1, 1, 1});
    v->pressLine_->colors()[0].a = 0;

    v->autoAimMissFlash_ = SimpleRenderData::simpleRenderDataWithNPoints(kMissFlashVerts, ccColor4F{1, 1, 1, 1});
    v->autoAimMissFlash_->colors()[0].a = 0;
    // Rim vertices lie at ((i-1)/90 - 0.5) * 90 degrees: i = 1 gives -45, i = 46 gives 0 and i =
    // 90 gives 44.
    for (int i = 1; i < kMissFlashVerts; ++i)
        v->autoAimMissFlash_->verts()[i] = onCircle(kRadius, degreesToRadians(((i - 1) / 90.0 - 0.5) * 90.0));

    v->walkX_ = SimpleRenderData::simpleRenderDataWithNPoints(kWalkXVerts, ccColor4F{1, 1, 1, 1});
    // The odd vertices lie on the circle at these four angles, with alpha 0. These are the 20 and
    // 160 degree borders used by walkSectorFrom. The even vertices keep the positions they were
    // made with.
    const float borders[] = {20, 160, 200, -20};
    for (int k = 0; k < 4; ++k) {
        v->walkX_->verts()[2 * k + 1] = onCircle(kRadius, degreesToRadians(borders[k]));
        v->walkX_->colors()[2 * k + 1].a = 0;
    }

    // The walking sector fades out from the centre.
    v->walkHighlight_ = SimpleRenderData::simpleRenderDataWithNPoints(kWalkHighlightVerts, ccColor4F{1, 1, 1, 0});
    v->walkHighlight_->colors()[0].a = 1;

    // The control code reaches this object only through this registration; the destructor undoes
    // it only while it still points here.
    AutoAimReceiver::setInstance(v.get());
    return v;
}

// Null when nothing is registered or when the registered receiver is of another type.
AutoAimVisualizer* AutoAimVisualizer::instance() { return dynamic_cast<AutoAimVisualizer*>(AutoAimReceiver::instance()); }

AutoAimVisualizer::~AutoAimVisualizer() {
    if (AutoAimReceiver::instance() == this) AutoAimReceiver::setInstance(nullptr);
}

void AutoAimVisualizer::onRopeSucceededTowards(cpVect tapped, cpVect ropeLocation) {
    Zent2* zent = theZent();
    const cpVect z = zent ? zent->pos() : cpvzero;
    // The angle between the rope's direction and the tapped direction, both taken from the
    // creature (or from the origin without one). For example, a rope 10 degrees off the tap gives
    // a half-width of about 0.17 rad, and anything under 4 degrees is widened to 4.
    const float bend = std::fabs(ChipmunkHelper::angleFrom(cpvsub(ropeLocation, z), cpvsub(tapped, z)));
    currentSectorAngle_ = std::max(bend, kMinSectorAngle);
    currentTarget_ = tapped;
    currentDir_ = float(cpvtoangle(cpvsub(tapped, z)));
    prevRopeFailed_ = false;
    flashTimer_ = kFlashTime;
    currentColor_ = ccColor4F{1, 1, 1, 1};
}

void AutoAimVisualizer::onRopeFailedTowards(cpVect tapped) {
    Zent2* zent = theZent();
    const cpVect z = zent ? zent->pos() : cpvzero;
    flashTimer_ = kFlashTime;
    // A quarter-pi half-width, so about +-45 degrees. The direction is fixed here, because draw
    // recomputes it only after a success.
    currentSectorAngle_ = 0.7853982f;
    currentDir_ = float(cpvtoangle(cpvsub(tapped, z)));
    currentColor_ = ccColor4F{0, 0, 0, 1};
    prevRopeFailed_ = true;
}

void AutoAimVisualizer::onWalkTouchAt(cpVect p, bool isBrake) {
    isPressing_ = true;
    pressMode_ = isBrake ? kPressBrake : kPressWalk;
    pressPosition_ = p;
}

void AutoAimVisualizer::onPullAt(cpVect p) {
    isPressing_ = true;
    pressMode_ = kPressPull;
    pressPosition_ = p;
}

void AutoAimVisualizer::onPressEnded() { isPressing_ = false; }

int AutoAimVisualizer::walkSectorFrom(float a) {
    if (std::fabs(a) < 0.34906584f) return 0;
    if (a < -2.7925268133455f || a > 2.7925268133455f) return 2;
    return a < 0 ? 3 : 1;
}

void AutoAimVisualizer::updateWalkColors(bool braking, cpVect normal, cpVect pressDir) {
    (void)braking;
    const float a = ChipmunkHelper::angleFrom(normal, pressDir);
    struct Sector {
        float offset, halfWidth;
    };
    // Each entry is the sector's centre offset from the normal and its half-width. Sectors 1 and 3
    // span 20 to 160 degrees on either side, and sectors 0 and 2 are each 40 degrees wide,
    // matching walkSectorFrom.
    static constexpr Sector kSectors[] = {
        {0, 0.34906584f}, {1.5707964f, 1.2217305f}, {3.1415927f, 0.34906584f}, {-1.5707964f, 1.2217305f}};
    const Sector& s = kSectors[walkSectorFrom(a)];
    const float f = float(cpvtoangle(normal));
    ccVertex2F* v = walkHighlight_->verts();
    // Rim vertices 1 to 90 fill the chosen sector around the normal's world angle f, stepping by 2
    // * halfWidth / 90 from its start edge; vertex 0 stays at the centre.
    for (int i = 0; i < 90; ++i)
        v[i + 1] = onCircle(kRadius, s.offset + f - s.halfWidth + float(i) * 2 * s.halfWidth / 90);
}

void AutoAimVisualizer::updateColorsWithSectorAngle(float angle, float maxOpacity) {
    // n counts the rim vertices lit on each side of vertex 180, about one per degree. 4 degrees
    // gives n = 3, and pi/4 gives n = 44, which lights vertices 136 to 224.
    const int n = int(angle / float(2 * kPi) * 359);
    ccColor4F* c = autoAimFlash_->colors();
    for (int j = 1; j <= 360; ++j) c[j].a = (j >= 180 - n && j <= 180 + n) ? maxOpacity : 0;
}

void AutoAimVisualizer::tick(float dt) {
    if (flashTimer_ > 0) {
        flashTimer_ -= dt;
        const float t = flashTimer_;
        // Alpha falls linearly with the time left: t = 0.09 s gives 0.5, or 0.3 while a finger is
        // held.
        updateColorsWithSectorAngle(currentSectorAngle_, isPressing_ ? 0.6f * t / kFlashTime : t / kFlashTime);
    }
    Zent2* zent = theZent();
    if (!zent) return;
    if (isPressing_) {
        cpVect start = zent->pos();
        bool haveLine = true;
        // A pull line starts where the first rope tentacle grabs. With no rope, the press ends and
        // the line keeps its old ends.
        if (pressMode_ == kPressPull) {
            const auto& ropes = zent->ropeTentacles();
            if (!ropes.empty() && ropes.front()) {
                start = ropes.front()->grabPosition();
            } else {
                isPressing_ = false;
                haveLine = false;
            }
        } else {
            updateWalkColors(zent->isBraking(), zent->meanSurfaceNormal(), cpvsub(pressPosition_, zent->pos()));
        }
        if (haveLine) {
            pressLine_->verts()[0] = ccVertex2F{float(start.x), float(start.y)};
            pressLine_->verts()[1] = ccVertex2F{float(pressPosition_.x), float(pressPosition_.y)};
        }
    }
    if (CCSprite* reach = zent->reachSprite()) {
        // The creature counts as holding on with any connected or rope tentacle; the opacities are
        // sprite values from 0 to 255.
        const bool holding = !zent->connectedTentacles().empty() || !zent->ropeTentacles().empty();
        uint8_t opacity = holding ? 25 : 76;
        GameRunner* world = GameRunner::instance();
        if (zent->isDying() || (world && world->levelSuccesfullyFinished())) opacity = 0;
        reach->setOpacity(opacity);
    }
}

void AutoAimVisualizer::drawData(SimpleRenderData* data, unsigned mode) {
    const int n = data->nVerts();
    if (n <= 0) return;
    // Positions then colours, streamed through one buffer.
    static std::vector<float> scratch;
    // All n positions (2 floats each) come first, then n colours (4 floats each), so the colour
    // attribute starts at byte n * 8. For n = 2 that is 4 position floats, with the colours
    // starting at byte 16. The static vector is shared by every call and is resized each time.
    scratch.resize(size_t(n) * 6);
    const ccVertex2F* verts = data->verts();
    const ccColor4F* colors = data->colors();
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i) * 2] = verts[i].x;
        scratch[size_t(i) * 2 + 1] = verts[i].y;
        float* out = scratch.data() + size_t(n) * 2 + size_t(i) * 4;
        out[0] = colors[i].r, out[1] = colors[i].g, out[2] = colors[i].b, out[3] = colors[i].a;
    }
    shaderProgram()->setUniformsForBuiltins();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    ccStreamVertexData(scratch.data(), scratch.size() * sizeof(float));
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(size_t(n) * 2 * sizeof(float)));
    glDrawArrays(GLenum(mode), 0, n);
    // Unbinding the array buffer stops later attribute pointers from being read as offsets into
    // it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
}

void AutoAimVisualizer::draw() {
    // Ticking here, before the early returns, updates the reach opacity in every level and every
    // frame. It also advances the flash by a fixed sixtieth of a second per draw, not by real
    // time.
    tick(kFrameTime);
    Zent2* zent = theZent();
    if (!zent || !visualisationsEnabled_) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    const cpVect p = zent->pos();
    program->use();

    // The line and the walk sector are drawn only for walking or braking and only while the
    // creature lives. The colour uniform is white for walking and black for braking, at 0.6.
    if (isPressing_ && pressMode_ != kPressPull && !zent->isDying()) {
        const float c = pressMode_ == kPressBrake ? 0.0f : 1.0f;
        program->setUniformLocationWith4f(colorLocation_, c, c, c, 0.6f);
        glLineWidth(2);
        drawData(pressLine_.get(), GL_LINES);
        kmGLPushMatrix();
        kmGLTranslatef(float(p.x), float(p.y), 0);
        drawData(walkHighlight_.get(), GL_TRIANGLE_FAN);
        kmGLPopMatrix();
    }

    if (flashTimer_ > 0) {
        glEnable(GL_BLEND);
        kmGLPushMatrix();
        kmGLTranslatef(float(p.x), float(p.y), 0);
        // After a success, the fan keeps turning towards the tapped point as the creature moves.
        // After a miss, it keeps the direction taken at the miss.
        if (!prevRopeFailed_) currentDir_ = float(cpvtoangle(cpvsub(currentTarget_, p)));
        kmGLRotatef(float(currentDir_ * 180 / kPi), 0, 0, 1);
        program->setUniformLocationWith4f(colorLocation_, currentColor_.r, currentColor_.g, currentColor_.b,
                                          currentColor_.a);
        drawData(autoAimFlash_.get(), GL_TRIANGLE_FAN);
        kmGLPopMatrix();
    }
}
