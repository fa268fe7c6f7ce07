/*
 * Turns sound events into labels kept in two lists of entries. notifyEvent either adds an entry
 * with its label as a child, or starts the fade of matching continuous entries. Tick ages the
 * entries and drops finished ones with their labels, and updateEventPositions restacks both
 * columns after each change. draw drives tick itself with a fixed frame time.
 */
#include "audio/SoundEventVisualizer.h"

#include <algorithm>

#include "core/EventSystem.h"

SoundEventText::SoundEventText(int ndx, const std::string& text, bool left) : eventName_(text), ndx_(ndx) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '_', ' ');
    label_ = CCLabelBMFont::labelWithString(shown, "existence_18_b1.fnt");
    if (label_) {
        label_->setColor(ccColor3B{255, 0, 0});
        // Left entries grow rightwards from x 50 and right ones leftwards from x 974; see
        // updateEventPositions.
        label_->setAnchorPoint(left ? CCPoint(0, 0) : CCPoint(1, 0));
    }
}

void SoundEventText::fade(float& timer, float dt) {
    timer += dt;
    // The opacity falls linearly with the timer: after 1 s of the 2 s fade it is 127. At 2 s or
    // more, or on NaN, the entry is done.
    const float o = (1 - timer / kFadeTime) * 255;
    if (!(o > 0)) {
        opacity_ = 0;
        isDone_ = true;
    } else {
        // The clamp keeps a negative dt from pushing the value past 255.
        opacity_ = static_cast<uint8_t>(std::min(o, 255.0f));
    }
    if (label_) label_->setOpacity(opacity_);
}

void ContinuousSoundEventText::fadeOut() {
    if (fadingOut_) return;
    fadingOut_ = true;
    // The prefix goes only on the shown text; eventName_ keeps the name that stop events are
    // matched against.
    if (label_) label_->setString("---" + label_->string());
}

RefPtr<SoundEventVisualizer> SoundEventVisualizer::node() {
    auto v = makeRef<SoundEventVisualizer>();
    v->init();
    return v;
}

bool SoundEventVisualizer::init() {
    continuousEvents_.clear();
    simpleEvents_.clear();
    for (const char* e : {"PLAY_SOUND", "START_PLAYING_SOUND", "STOP_PLAYING_SOUND", "EVENT_PLAYED_ONCE",
                          "EVENT_STARTED_PLAYING", "EVENT_STOPPED", "SHOW_TEXT"})
        EventSystem::listen(this, e);
    return true;
}

void SoundEventVisualizer::notifyEvent(const std::string& eventName, Ref*, const EventPayload& event) {
    const std::string& text = event.text();
    if (eventName == "PLAY_SOUND" || eventName == "EVENT_PLAYED_ONCE" || eventName == "SHOW_TEXT") {
        // Every entry gets the index -1.
        auto entry = makeRef<SimpleEventText>(-1, text, false);
        simpleEvents_.push_back(entry);
        if (entry->label()) addChild(entry->label());
    } else if (eventName == "START_PLAYING_SOUND" || eventName == "EVENT_STARTED_PLAYING") {
        auto entry = makeRef<ContinuousSoundEventText>(-1, text, true);
        continuousEvents_.push_back(entry);
        if (entry->label()) addChild(entry->label());
    } else if (eventName == "STOP_PLAYING_SOUND" || eventName == "EVENT_STOPPED") {
        // Every running entry with that name fades, not only the newest one.
        for (auto& entry : continuousEvents_)
            if (entry->eventName() == text) entry->fadeOut();
    }
    updateEventPositions();
}

void SoundEventVisualizer::tick(float dt) {
    auto pass = [&](auto& list) {
        for (auto& entry : list) entry->tick(dt);
        // Labels are removed from this node as their entries leave the list.
        std::erase_if(list, [&](const auto& entry) {
            if (!entry->isDone()) return false;
            if (entry->label()) removeChild(entry->label(), true);
            return true;
        });
    };
    pass(continuousEvents_);
    pass(simpleEvents_);
    updateEventPositions();
}

void SoundEventVisualizer::draw() {
    tick(1.0f / 60.0f);
    CCNode::draw();
}

void SoundEventVisualizer::updateEventPositions() {
    auto place = [](auto& list, float x) {
        // Rows start at y 600 and step down 30 pixels each; an entry without a label still takes
        // its row.
        float y = 600;
        for (auto& entry : list) {
            if (entry->label()) entry->label()->setPositionInPixels(CCPoint(x, y));
            y -= 30;
        }
    };
    place(continuousEvents_, 50);
    place(simpleEvents_, 974);
}
