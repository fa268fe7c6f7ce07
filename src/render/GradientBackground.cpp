/*
 * Builds and draws a screen-filling quad whose colour runs from a bottom colour to a top colour.
 * Positions and colours live in rd_ and are mirrored into packed_ as eight position floats
 * followed by sixteen colour floats; draw() uploads packed_ as one buffer. fitToScreen() rewrites
 * the positions when the screen size in world points changes. onCameraMoved() stores the offset
 * that draw() subtracts.
 */
#include "render/GradientBackground.h"

#include <cstring>

#include "app/Defaults.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/ccGLStateCache.h"
#include "level/LevelDataReader.h"
#include "render/GLHelper.h"

RefPtr<GradientBackground> GradientBackground::initWithColorSettings(const PlistValue* settings) {
    auto bg = makeRef<GradientBackground>();
    if (!bg->init()) return nullptr;
    ccColor4F bottom{219 / 255.0f, 209 / 255.0f, 208 / 255.0f, 1};
    ccColor4F top{219 / 255.0f, 154 / 255.0f, 144 / 255.0f, 1};
    // The defaults are for a level without colour settings. Settings that leave a colour out read it as
    // a missing colour text: four zeros (black, once made opaque).
    if (settings && settings->isDict()) {
        bottom = LevelDataReader::glColorFromString(settings->find("bgBottomColor"));
        top = LevelDataReader::glColorFromString(settings->find("bgTopColor"));
    }
    bottom.a = top.a = 1;
    // All four vertices start in the bottom colour. Vertices 2 and 3 form the top edge (y = H in
    // fitToScreen), so they take the top colour and the strip blends between the two.
    bg->rd_ = SimpleRenderData::simpleRenderDataWithNPoints(4, bottom);
    ccColor4F* c = bg->rd_->colors();
    c[2] = c[3] = top;
    // Colours follow the eight position floats. They are copied once here, while the positions are
    // copied again on each refit.
    std::memcpy(bg->packed_ + 8, bg->rd_->colors(), 4 * sizeof(ccColor4F));
    bg->fitToScreen();
    bg->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return bg;
}

void GradientBackground::fitToScreen() {
    const float zoom = GLHelper::deviceZoom();
    const float W = float(Defaults::screenWidth()) * zoom;
    const float H = float(Defaults::screenHeight()) * zoom;
    // This is an exact comparison, so the vertices are rewritten only when the zoom or the screen
    // size actually changes.
    if (fittedSize_.width == W && fittedSize_.height == H) return;
    fittedSize_ = CCSize(W, H);
    ccVertex2F* v = rd_->verts();
    // In strip order (bottom-left, bottom-right, top-left, top-right) the four vertices form two
    // triangles covering W by H.
    v[0] = {0, 0};
    v[1] = {W, 0};
    v[2] = {0, H};
    v[3] = {W, H};
    std::memcpy(packed_, rd_->verts(), 4 * sizeof(ccVertex2F));
}

void GradientBackground::onCameraMoved(CCPoint, CCPoint clampedPos) { clampedOffset_ = clampedPos; }

void GradientBackground::draw() {
    CCGLProgram* program = shaderProgram();
    if (!program || !rd_) return;
    fitToScreen();
    program->use();
    GLHelper::applyRetinaScale();
    kmGLPushMatrix();
    kmGLTranslatef(float(-clampedOffset_.x), float(-clampedOffset_.y), 0);
    program->setUniformsForBuiltins();
    // The quad is drawn opaque; blending is switched back on once it is drawn.
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    const size_t posBytes = 4 * sizeof(ccVertex2F), colBytes = 4 * sizeof(ccColor4F);
    ccGLBindVAO(0);
    buffer_.bindWithData(packed_, posBytes + colBytes);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Colours start right after the 32 position bytes in the same buffer.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(posBytes));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ccAddDrawCalls(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnable(GL_BLEND);
    kmGLPopMatrix();
    GLHelper::deapplyRetinaScale();
}
