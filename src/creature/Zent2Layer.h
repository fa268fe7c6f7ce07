#pragma once
// The layer that draws the creature's legs: every visible leg's triangle mesh in one pass with one
// shader (tinted by the layer's opacity), the web between body and knee where a leg has one, and the
// bulges that run along the rope while the creature pulls itself in. It also keeps the reach flash (a
// sprite on the world's front-most layer that follows the creature) and the aiming feedback, drawn
// before the legs.
//
// One layer is current at a time (the level scene makes it with the level's name). Level events
// "STOP_ZENT_DRAW" and "START_ZENT_DRAW" switch its drawing off and on.
#include <string>

#include "core/EventListener.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"

class AutoAimVisualizer;
class CCGLProgram;
class TentacleBulger;
class TentacleRepresentation;

// The object that would outline the creature; nothing in the game makes one.
class Outliner : public Ref {};

class Zent2Layer : public CCLayer, public EventListener {
public:
    static constexpr const char* kShaderName = "PositionColorUColor";
    static constexpr const char* kReachFlashFile = "mock_outline.png";
    static constexpr const char* kStopDrawEvent = "STOP_ZENT_DRAW";
    static constexpr const char* kStartDrawEvent = "START_ZENT_DRAW";

    // Makes the layer and makes it the current one.
    static RefPtr<Zent2Layer> init(const std::string& levelName);
    using CCLayer::init;
    ~Zent2Layer() override;
    // The layer of the running level, or null.
    static Zent2Layer* instance() { return current().get(); }

    void draw() override;
    // Nothing of the layer, its children included, is drawn while switched off or without a creature.
    void visit() override;
    // One leg: its mesh, then its web when the leg has one.
    void drawInertiaTentacle(TentacleRepresentation* model);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // The creature pulls itself in on its rope: show the bulges. The pull is over: hide them.
    void onPull();
    void onPullEnded();
    // A missed rope throw; the flash is not shown (only counted).
    void flashRopeReachCircle() { ++reachFlashCount_; }
    void removeSprite(CCNode* node);

    float zentOpacity() const { return opacity_; }
    void setZentOpacity(float opacity) { opacity_ = opacity; }
    bool shouldDraw() const { return shouldDraw_; }
    int colorLoc() const { return colorLoc_; }
    CCSprite* reachFlash() const { return reachFlash_.get(); }
    void setReachFlash(CCSprite* s) { reachFlash_ = s; }
    TentacleBulger* pullVisualizer() const { return pullVisualizer_.get(); }
    void setPullVisualizer(TentacleBulger* b);
    AutoAimVisualizer* autoAimVisualizer() const { return autoAimVisualizer_.get(); }
    void setAutoAimVisualizer(AutoAimVisualizer* v);
    Outliner* outlineRenderer() const { return outlineRenderer_.get(); }
    void setOutlineRenderer(Outliner* o) { outlineRenderer_ = o; }
    const std::string& levelName() const { return levelName_; }
    // How many pulls began and how many missed throws asked for the flash.
    int pullCount() const { return pullCount_; }
    int reachFlashCount() const { return reachFlashCount_; }

private:
    static WeakRef<Zent2Layer>& current() {
        static WeakRef<Zent2Layer> layer;
        return layer;
    }
    void updatePullVisualizer();

    std::string levelName_;
    float opacity_ = 1;
    int colorLoc_ = -1;
    bool shouldDraw_ = true;
    bool listening_ = false;
    RefPtr<CCSprite> reachFlash_;
    RefPtr<TentacleBulger> pullVisualizer_;
    RefPtr<AutoAimVisualizer> autoAimVisualizer_;
    RefPtr<Outliner> outlineRenderer_;
    int pullCount_ = 0;
    int reachFlashCount_ = 0;
};
