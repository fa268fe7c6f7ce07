#pragma once
// The overlay over a replay that is being recorded to video: "Processing Video" and a progress
// counter "p / 100" in the middle of the screen. Its own draw step runs before its labels are drawn:
// there it updates the counter from the replay's tick against the tick at which the recorded run
// ended, and asks the video bridge to capture the frame drawn so far, so the video shows the game
// without the progress text. Hiding it hides the labels; the counter and the capture go on.
#include <cstdint>

#include "framework/CCNode.h"

class CCLabelBMFont;

class VideoRecordingOverlay : public CCNode {
public:
    static constexpr const char* kFont = "existence_22_b1.fnt";
    static constexpr const char* kText = "Processing Video";

    static RefPtr<VideoRecordingOverlay> node();
    ~VideoRecordingOverlay() override;
    bool init() override;

    // The overlay made last, while it exists.
    static VideoRecordingOverlay* instance();

    // The counter's percentage: the integer part of tick / runEnd x 100 within 0..100; a run with no
    // length counts as complete once its first tick has passed.
    static int progressPercent(int32_t tick, int32_t runEnd);

    void draw() override;
    void hideOverlay();

    // The words: a bitmap-font label in English, the translated system-font label otherwise.
    CCNode* processingText() const { return processingText_.get(); }
    void setProcessingText(CCNode* label) { processingText_ = label; }
    CCLabelBMFont* percentageText() const { return percentageText_.get(); }
    void setPercentageText(CCLabelBMFont* label);

private:
    RefPtr<CCNode> processingText_;
    RefPtr<CCLabelBMFont> percentageText_;
};
