/*
 * Builds and drives the recording overlay. init registers the node as the current overlay and
 * places the words and the percentage counter around the screen's middle, in pixels. Each draw
 * step reads the simulation timer's tick and the current run's last timestamp, turns them into a
 * whole percentage with progressPercent, writes it to the counter and then calls the Everyplay
 * bridge's stopHUDRecording. The destructor clears the registration only while it still points at
 * this overlay, so the end of an older overlay never unregisters a newer one.
 */
#include "ui/VideoRecordingOverlay.h"

#include <fmt/format.h>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/SimulationTimer.h"
#include "framework/CCLabelBMFont.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "platform/Log.h"
#include "ui/CCLabelTTFWithAnimData.h"

namespace {

// A function-local static, so the pointer exists before any overlay is made and starts null.
VideoRecordingOverlay*& current() {
    static VideoRecordingOverlay* c = nullptr;
    return c;
}

}  // namespace

RefPtr<VideoRecordingOverlay> VideoRecordingOverlay::node() {
    RefPtr<VideoRecordingOverlay> o = makeRef<VideoRecordingOverlay>();
    o->init();
    return o;
}

VideoRecordingOverlay::~VideoRecordingOverlay() {
    if (current() == this) current() = nullptr;
}

VideoRecordingOverlay* VideoRecordingOverlay::instance() { return current(); }

bool VideoRecordingOverlay::init() {
    // The newest overlay to run init becomes the current one, replacing any earlier one.
    current() = this;
    const float w = static_cast<float>(Defaults::screenWidth());
    const float h = static_cast<float>(Defaults::screenHeight());
    Localisations* localisations = Localisations::instance();
    // Without a localisation service the English bitmap label is used.
    if (!localisations || localisations->inEnglish())
        processingText_ = CCLabelBMFont::labelWithString(kText, kFont);
    else
        processingText_ = CCLabelTTFWithAnimData::translated(kText, 22);
    // Either label can fail to be made; the overlay goes on with what it has, and later methods
    // check each pointer.
    if (processingText_) {
        processingText_->setAnchorPoint(CCPoint(0.5, 0.5));
        processingText_->setPositionInPixels(CCPoint(w / 2, h / 2 + 20));
        addChild(processingText_.get(), 1);
    } else {
        zlog::error("VideoRecordingOverlay: the words \"{}\" cannot be shown", kText);
    }
    percentageText_ = CCLabelBMFont::labelWithString("0 / 100", kFont);
    if (percentageText_) {
        // Anchored at its right edge, so the counter grows leftwards as digits are added and its
        // right end stays at w / 2 + 30.
        percentageText_->setAnchorPoint(CCPoint(1, 0.5));
        percentageText_->setPositionInPixels(CCPoint(w / 2 + 30, h / 2 - 20));
        addChild(percentageText_.get(), 1);
    } else {
        zlog::error("VideoRecordingOverlay: font {} missing", kFont);
    }
    return true;
}

int VideoRecordingOverlay::progressPercent(int32_t tick, int32_t runEnd) {
    // Example: runEnd 0 with tick 5 gives 100, and with tick 0 gives 0.
    if (runEnd <= 0) return tick > 0 ? 100 : 0;
    if (tick <= 0) return 0;
    if (tick >= runEnd) return 100;
    // Widened to 64 bits so tick * 100 cannot overflow; tick 250 of 1000 gives 25, and 999 of 1000
    // gives 99, not 100.
    return static_cast<int>(static_cast<int64_t>(tick) * 100 / runEnd);
}

void VideoRecordingOverlay::draw() {
    SimulationTimer* timer = SimulationTimer::instance();
    // A missing timer counts as tick 0 and a missing run as end 0; with end 0 the counter shows
    // 100 once the tick is past 0.
    const int32_t tick = timer ? timer->timeStamp() : 0;
    EveryplayRunData* run = EveryplayRunData::currentRunData();
    const int32_t runEnd = run ? static_cast<int32_t>(run->lastTimeStamp()) : 0;
    if (percentageText_) percentageText_->setString(fmt::format("{} / 100", progressPercent(tick, runEnd)));
    EveryplayIntegration::stopHUDRecording();
}

void VideoRecordingOverlay::hideOverlay() {
    // Only the labels are hidden; the node stays visible, so draw keeps updating the counter and
    // calling the bridge.
    if (processingText_) processingText_->setVisible(false);
    if (percentageText_) percentageText_->setVisible(false);
}

// Replaces the counter reference only: the new label is not added as a child and the old one is
// not removed.
void VideoRecordingOverlay::setPercentageText(CCLabelBMFont* label) { percentageText_ = label; }
