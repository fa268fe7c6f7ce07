#pragma once
// A developer display of sound events as fading red texts: sounds played once (and "SHOW_TEXT" notes)
// on the right, fading over 2 s; started sounds on the left until they stop, then fading. Nothing in
// the game makes one; a developer adds it to a scene to see what sounds when.
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCNode.h"
#include "platform/Ref.h"

class SoundEventText : public Ref {
public:
    // The label shows the text with blanks for "_" in "existence_18_b1.fnt", red; left entries are
    // anchored at their lower left corner, right ones at their lower right.
    SoundEventText(int ndx, const std::string& text, bool left);
    virtual void tick(float dt) { (void)dt; }

    const std::string& eventName() const { return eventName_; }
    CCLabelBMFont* label() const { return label_.get(); }
    int ndx() const { return ndx_; }
    bool isDone() const { return isDone_; }
    // 255 until the entry fades; the label's opacity when it has one.
    uint8_t opacity() const { return opacity_; }

    static constexpr float kFadeTime = 2;

protected:
    // Adds dt to the timer and sets the opacity; done once it reaches 0.
    void fade(float& timer, float dt);

    std::string eventName_;
    RefPtr<CCLabelBMFont> label_;  // null when the font cannot be loaded
    int ndx_;
    bool isDone_ = false;
    uint8_t opacity_ = 255;
};

class SimpleEventText : public SoundEventText {
public:
    using SoundEventText::SoundEventText;
    void tick(float dt) override { fade(fadeTimer_, dt); }

private:
    float fadeTimer_ = 0;
};

class ContinuousSoundEventText : public SoundEventText {
public:
    using SoundEventText::SoundEventText;
    void tick(float dt) override {
        if (fadingOut_) fade(fadeTimer_, dt);
    }
    // Once only: the text gets the prefix "---" and starts to fade.
    void fadeOut();
    bool fadingOut() const { return fadingOut_; }

private:
    bool fadingOut_ = false;
    float fadeTimer_ = 0;
};

class SoundEventVisualizer : public CCNode, public Tickable, public EventListener {
public:
    // A new display, listening to the sound events on the current event bus.
    static RefPtr<SoundEventVisualizer> node();
    // Empties the lists and listens to the sound events.
    bool init() override;

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Ticks every entry, drops the finished ones and lays the rest out again.
    void tick(float dt) override;
    // Advances the display by one frame (1/60 s), then draws.
    void draw() override;
    void updateEventPositions();

    const std::vector<RefPtr<ContinuousSoundEventText>>& continuousEvents() const { return continuousEvents_; }
    const std::vector<RefPtr<SimpleEventText>>& simpleEvents() const { return simpleEvents_; }

private:
    std::vector<RefPtr<ContinuousSoundEventText>> continuousEvents_;
    std::vector<RefPtr<SimpleEventText>> simpleEvents_;
};
