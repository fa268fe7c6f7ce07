#pragma once
// Layers: full-window nodes that can take touches, and colour layers.
#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCTouchDelegate.h"
#include "framework/CCTouchDispatcher.h"
#include "framework/CCVertexBuffer.h"

enum ccTouchesMode {
    kCCTouchesAllAtOnce = 0,  // standard delegate: every touch of an event together
    kCCTouchesOneByOne = 1,   // targeted delegate: one touch at a time, claimed in ccTouchBegan
};

class CCLayer : public CCNode, public CCStandardTouchDelegate, public CCTargetedTouchDelegate {
public:
    static RefPtr<CCLayer> node();
    bool init() override;
    ~CCLayer() override;

    // While touch handling is on and the layer is in a running scene, it is registered with the
    // director's touch dispatcher.
    bool isTouchEnabled() const { return touchEnabled_; }
    void setIsTouchEnabled(bool on);
    void setTouchEnabled(bool on) { setIsTouchEnabled(on); }
    ccTouchesMode touchMode() const { return touchMode_; }
    void setTouchMode(ccTouchesMode mode);
    int touchPriority() const { return touchPriority_; }
    void setTouchPriority(int priority);
    // Whether a claimed touch is hidden from delegates after this one (one-by-one mode; true).
    bool swallowsTouches() const { return swallowsTouches_; }
    void setSwallowsTouches(bool on);
    // Registers with the dispatcher in the current mode; override to register differently.
    virtual void registerWithTouchDispatcher();

    void onEnter() override;
    void onExit() override;

    // The default claims nothing.
    bool ccTouchBegan(CCTouch*, CCEvent*) override { return false; }

protected:
    void doRegister();
    void unregisterFromTouchDispatcher();

    bool touchEnabled_ = false;
    bool registered_ = false;
    // The dispatcher the layer registered with (it may outlive the director that made it).
    RefPtr<CCTouchDispatcher> registeredWith_;
    bool swallowsTouches_ = true;
    ccTouchesMode touchMode_ = kCCTouchesAllAtOnce;
    int touchPriority_ = 0;
};

// A layer filled with one colour (blended with its opacity).
class CCLayerColor : public CCLayer, public CCRGBAProtocol, public CCBlendProtocol {
public:
    static RefPtr<CCLayerColor> layerWithColor(const ccColor4B& color);
    static RefPtr<CCLayerColor> layerWithColor(const ccColor4B& color, double width, double height);
    bool initWithColor(const ccColor4B& color, double width, double height);
    bool init() override;

    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return opacity_; }
    void setBlendFunc(const ccBlendFunc& f) override { blendFunc_ = f; }
    ccBlendFunc blendFunc() const override { return blendFunc_; }

    void setContentSize(const CCSize& s) override;
    void changeWidth(double w);
    void changeHeight(double h);
    void changeWidthAndHeight(double w, double h);

    void draw() override;

protected:
    virtual void updateColor();

    ccColor3B color_{255, 255, 255};
    uint8_t opacity_ = 255;
    ccBlendFunc blendFunc_;
    float squareVertices_[4 * 2] = {};
    float squareColors_[4 * 4] = {};
    CCVertexBuffer vertexBuffer_;  // corners then colours, as last drawn
};

// A colour layer whose colour goes from `startColor` to `endColor` along a direction vector.
class CCLayerGradient : public CCLayerColor {
public:
    static RefPtr<CCLayerGradient> layerWithColor(const ccColor4B& start, const ccColor4B& end);
    static RefPtr<CCLayerGradient> layerWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    ccColor3B startColor() const { return color_; }
    void setStartColor(const ccColor3B& c) { setColor(c); }
    ccColor3B endColor() const { return endColor_; }
    void setEndColor(const ccColor3B& c);
    uint8_t startOpacity() const { return startOpacity_; }
    void setStartOpacity(uint8_t o);
    uint8_t endOpacity() const { return endOpacity_; }
    void setEndOpacity(uint8_t o);
    CCPoint vector() const { return vector_; }
    void setVector(const CCPoint& v);

protected:
    void updateColor() override;

    ccColor3B endColor_{0, 0, 0};
    uint8_t startOpacity_ = 255, endOpacity_ = 255;
    CCPoint vector_{0, -1};
};
