/*
 * Layers fill the window, take touches through the director's touch dispatcher while touch
 * handling is on and they are running, and can draw a flat or gradient-filled rectangle. The touch
 * setters store the new flag and, on a running layer, re-register or adjust the existing
 * registration so the dispatcher sees the change. onEnter registers before the children enter;
 * onExit and the destructor unregister from the dispatcher remembered at registration.
 * CCLayerColor keeps four corner positions and four RGBA colours in float arrays: setContentSize
 * rewrites the positions, updateColor rewrites the colours, and draw uploads both and draws one
 * triangle strip.
 */
#include "framework/CCLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/ccGLStateCache.h"

// ---- CCLayer ----

RefPtr<CCLayer> CCLayer::node() {
    auto l = makeRef<CCLayer>();
    l->init();
    return l;
}

bool CCLayer::init() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(ccp(0.5, 0.5));
    // The content size is the window size at the time of this call; it is not updated if the
    // window size changes later.
    setContentSize(CCDirector::sharedDirector()->winSize());
    return true;
}

// Unregistering here means the dispatcher is not left holding this layer after it is destroyed; it
// does nothing when the layer is not registered.
CCLayer::~CCLayer() { unregisterFromTouchDispatcher(); }

// One-by-one mode registers a targeted delegate, which takes the swallow flag; all-at-once mode
// registers a standard delegate, which has no such flag, so swallowsTouches_ has no effect there.
void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* d = CCDirector::sharedDirector()->touchDispatcher();
    if (touchMode_ == kCCTouchesOneByOne)
        d->addTargetedDelegate(this, touchPriority_, swallowsTouches_);
    else
        d->addStandardDelegate(this, touchPriority_);
    registered_ = true;
    registeredWith_ = d;
}

void CCLayer::doRegister() {
    registerWithTouchDispatcher();
    // An override may register by itself: remember where, so that leaving the stage unregisters.
    registered_ = true;
    if (!registeredWith_) registeredWith_ = CCDirector::sharedDirector()->touchDispatcher();
}

// Both delegate kinds are removed because the mode at registration time may differ from the
// current one. The remembered dispatcher is used rather than the director's current one. The early
// return makes repeated calls harmless, for example onExit followed by the destructor.
void CCLayer::unregisterFromTouchDispatcher() {
    if (!registered_) return;
    if (CCTouchDispatcher* d = registeredWith_.get()) {
        d->removeDelegate(static_cast<CCTargetedTouchDelegate*>(this));
        d->removeDelegate(static_cast<CCStandardTouchDelegate*>(this));
    }
    registered_ = false;
    registeredWith_ = nullptr;
}

// A layer that is not running only records the flag; onEnter registers it later.
void CCLayer::setIsTouchEnabled(bool on) {
    if (touchEnabled_ == on) return;
    touchEnabled_ = on;
    if (!isRunning_) return;
    if (on)
        doRegister();
    else
        unregisterFromTouchDispatcher();
}

// A mode change moves the layer between the targeted and standard lists, so it needs a full
// unregister and register.
void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (touchMode_ == mode) return;
    touchMode_ = mode;
    if (touchEnabled_ && isRunning_) {
        unregisterFromTouchDispatcher();
        doRegister();
    }
}

// Priority is changed in place through setPriority without re-registering; the cast picks the list
// that matches the current mode.
void CCLayer::setTouchPriority(int priority) {
    if (touchPriority_ == priority) return;
    touchPriority_ = priority;
    if (touchEnabled_ && isRunning_ && registered_ && registeredWith_) {
        CCTouchDispatcher* d = registeredWith_.get();
        if (touchMode_ == kCCTouchesOneByOne)
            d->setPriority(priority, static_cast<CCTargetedTouchDelegate*>(this));
        else
            d->setPriority(priority, static_cast<CCStandardTouchDelegate*>(this));
    }
}

// The swallow flag only matters to targeted delegates, so re-registration happens only in
// one-by-one mode; in all-at-once mode the new value takes effect at a later registration.
void CCLayer::setSwallowsTouches(bool on) {
    if (swallowsTouches_ == on) return;
    swallowsTouches_ = on;
    if (touchEnabled_ && isRunning_ && touchMode_ == kCCTouchesOneByOne) {
        unregisterFromTouchDispatcher();
        doRegister();
    }
}

void CCLayer::onEnter() {
    // Register before the children so that, at equal priority, parents come first.
    if (touchEnabled_ && !registered_) doRegister();
    CCNode::onEnter();
}

void CCLayer::onExit() {
    unregisterFromTouchDispatcher();
    CCNode::onExit();
}

// ---- CCLayerColor ----

RefPtr<CCLayerColor> CCLayerColor::layerWithColor(const ccColor4B& color) {
    const CCSize s = CCDirector::sharedDirector()->winSize();
    return layerWithColor(color, s.width, s.height);
}

RefPtr<CCLayerColor> CCLayerColor::layerWithColor(const ccColor4B& color, double width, double height) {
    auto l = makeRef<CCLayerColor>();
    l->initWithColor(color, width, height);
    return l;
}

bool CCLayerColor::init() {
    const CCSize s = CCDirector::sharedDirector()->winSize();
    return initWithColor(ccColor4B{0, 0, 0, 0}, s.width, s.height);
}

// The colour's alpha becomes the layer opacity and is kept apart from the RGB. updateColor runs
// last, after the size is set, so the colour arrays are filled before any draw.
bool CCLayerColor::initWithColor(const ccColor4B& c, double width, double height) {
    CCLayer::init();
    blendFunc_ = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    color_ = ccColor3B{c.r, c.g, c.b};
    opacity_ = c.a;
    setContentSize(CCSize(width, height));
    updateColor();
    return true;
}

void CCLayerColor::setColor(const ccColor3B& c) {
    color_ = c;
    updateColor();
}

void CCLayerColor::setOpacity(uint8_t o) {
    opacity_ = o;
    updateColor();
}

// Positions are x,y pairs in strip order: bottom-left, bottom-right, top-left, top-right. Indices
// 0, 1, 3 and 4 stay 0, so width 100 and height 50 give {0,0, 100,0, 0,50, 100,50}.
void CCLayerColor::setContentSize(const CCSize& s) {
    squareVertices_[2] = static_cast<float>(s.width);
    squareVertices_[5] = static_cast<float>(s.height);
    squareVertices_[6] = static_cast<float>(s.width);
    squareVertices_[7] = static_cast<float>(s.height);
    CCLayer::setContentSize(s);
}

void CCLayerColor::changeWidth(double w) { setContentSize(CCSize(w, contentSize_.height)); }
void CCLayerColor::changeHeight(double h) { setContentSize(CCSize(contentSize_.width, h)); }
void CCLayerColor::changeWidthAndHeight(double w, double h) { setContentSize(CCSize(w, h)); }

// Every corner gets the same colour, scaled into 0..1; opacity 128 gives an alpha of about 0.502.
void CCLayerColor::updateColor() {
    for (int i = 0; i < 4; ++i) {
        squareColors_[i * 4 + 0] = color_.r / 255.0f;
        squareColors_[i * 4 + 1] = color_.g / 255.0f;
        squareColors_[i * 4 + 2] = color_.b / 255.0f;
        squareColors_[i * 4 + 3] = opacity_ / 255.0f;
    }
}

// The shader is looked up on first draw; if the cache has none, nothing is drawn. The buffer holds
// the 8 position floats followed by the 16 colour floats, so colours start at byte offset sizeof
// squareVertices_ (32).
void CCLayerColor::draw() {
    if (!shaderProgram_) setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    if (!shaderProgram_) return;
    useShaderProgramWithBuiltins();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // Corners and colours in the layer's buffer object, uploaded again only when they changed.
    float data[sizeof squareVertices_ / sizeof(float) + sizeof squareColors_ / sizeof(float)];
    std::memcpy(data, squareVertices_, sizeof squareVertices_);
    std::memcpy(data + 8, squareColors_, sizeof squareColors_);
    vertexBuffer_.bindWithData(data, sizeof data);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(sizeof squareVertices_));
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unbinding means later glVertexAttribPointer calls that pass client-memory pointers are not
    // read as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- CCLayerGradient ----

RefPtr<CCLayerGradient> CCLayerGradient::layerWithColor(const ccColor4B& start, const ccColor4B& end) {
    // Checked through updateColor, the default (0, -1) gives the top corners t = 1 (start colour)
    // and the bottom corners t = 0 (end colour).
    return layerWithColor(start, end, ccp(0, -1));
}

RefPtr<CCLayerGradient> CCLayerGradient::layerWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    auto l = makeRef<CCLayerGradient>();
    l->initWithColor(start, end, v);
    return l;
}

// The gradient fields are set before the base init because that init calls the overridden
// updateColor. The start alpha is kept in startOpacity_ and the layer opacity is set to 255, so
// the alpha is not applied twice.
bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    endColor_ = ccColor3B{end.r, end.g, end.b};
    startOpacity_ = start.a;
    endOpacity_ = end.a;
    vector_ = v;
    const CCSize s = CCDirector::sharedDirector()->winSize();
    return CCLayerColor::initWithColor(ccColor4B{start.r, start.g, start.b, 255}, s.width, s.height);
}

void CCLayerGradient::setEndColor(const ccColor3B& c) {
    endColor_ = c;
    updateColor();
}

void CCLayerGradient::setStartOpacity(uint8_t o) {
    startOpacity_ = o;
    updateColor();
}

void CCLayerGradient::setEndOpacity(uint8_t o) {
    endOpacity_ = o;
    updateColor();
}

void CCLayerGradient::setVector(const CCPoint& v) {
    vector_ = v;
    updateColor();
}

void CCLayerGradient::updateColor() {
    const double h = ccpLength(vector_);
    // A zero vector falls back to a flat fill with the start colour and the layer opacity;
    // startOpacity_ and endOpacity_ are not used in that case.
    if (h == 0) {
        CCLayerColor::updateColor();
        return;
    }
    // Corners are coloured by their projection on the direction, scaled to reach the square's edges.
    const double c = std::sqrt(2.0);
    CCPoint u(vector_.x / h, vector_.y / h);
    // Stretch the direction so that the far corners get exactly the start and end colours.
    const double stretch = c / (std::fabs(u.x) + std::fabs(u.y));
    u = CCPoint(u.x * stretch, u.y * stretch);
    const float o = opacity_ / 255.0f;
    // Both end alphas are scaled by the layer opacity: with opacity 255, start 255 and end 0,
    // alpha runs from 1 down to 0.
    const float so = o * startOpacity_ / 255.0f, eo = o * endOpacity_ / 255.0f;
    // Vertex order: bottom-left, bottom-right, top-left, top-right.
    const double corner[4] = {
        (c + u.x + u.y) / (2.0 * c),
        (c - u.x + u.y) / (2.0 * c),
        (c + u.x - u.y) / (2.0 * c),
        (c - u.x - u.y) / (2.0 * c),
    };
    // t = 1 gives the start colour (color_) and t = 0 gives the end colour. The uint8 differences
    // are promoted to int, so they may be negative.
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(corner[i]);
        squareColors_[i * 4 + 0] = (endColor_.r + (color_.r - endColor_.r) * t) / 255.0f;
        squareColors_[i * 4 + 1] = (endColor_.g + (color_.g - endColor_.g) * t) / 255.0f;
        squareColors_[i * 4 + 2] = (endColor_.b + (color_.b - endColor_.b) * t) / 255.0f;
        squareColors_[i * 4 + 3] = eo + (so - eo) * t;
    }
}
