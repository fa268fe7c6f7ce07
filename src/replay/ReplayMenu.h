#pragma once
// The replay sub-menu that unfolds above the level-end menu's replay button: upload a video of the
// run to the gameplay-video service for the top-runs list, upload it without the list, or watch the
// run again. Every choice restarts the level as a replay of the run's gestures with the matching
// run settings; once the run's video exists the two upload rows open the service's views at once.
// The rows grow out of the replay button during the 0.3 s fade, stacked upwards with their labels
// to the right; a tap outside the rows closes the menu and tells the host once.
#include <string>
#include <vector>

#include "input/GestureCommand.h"
#include "ui/MenuOverlay.h"


// The host's run: what the replay menu replays. A host that is not one lends the level scene's run.
class ReplayMenuHost {
public:
    virtual ~ReplayMenuHost() = default;
    virtual std::string currentLevel() = 0;
    virtual std::vector<RefPtr<GestureCommand>> previousGestures() = 0;
};

class ReplayMenu : public MenuOverlay {
public:
    static constexpr int kRows = 3;
    static constexpr const char* kGoldImage = "nappi_iso_unity_rankings.png";
    static constexpr const char* kUploadImage = "nappi_iso_unity.png";
    static constexpr const char* kWatchImage = "watch_replay_iso.png";
    static constexpr const char* kRecordImage = "dw_lukko_iso_3.png";
    static constexpr const char* kGoldText =
        "Upload replay to EveryPlay and top runs.\nRequires gold star.\nEdited recordings will not be shown in top runs.";
    static constexpr const char* kUploadText = "Upload replay to EveryPlay";
    static constexpr const char* kWatchText = "Watch replay";
    static constexpr const char* kRecordText = "Save Replay to Camera Roll";

    bool initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                  MenuOverlayHost* parentMenu, bool goldRecordEnabled, bool everyPlayEnabled, bool localReplayEnabled);

    void updateOverlay(float time) override;
    void tick(float dt) override;
    void hideOverlay() override;
    std::vector<CCMenu*> buttons() override;

    void updateEnabledStatuses();

    void goldReplayPushed();
    void everyPlayPushed();
    void localReplayPushed();
    void recordReplayPushed();

    float buttonHeight() const { return buttonHeight_; }
    bool goldEnabled() const { return goldEnabled_; }
    bool epEnabled() const { return epEnabled_; }
    bool localEnabled() const { return localEnabled_; }
    ZentMenuButon* goldReplay() const { return goldReplay_.get(); }
    ZentMenuButon* epReplay() const { return epReplay_.get(); }
    ZentMenuButon* localReplay() const { return localReplay_.get(); }
    ZentMenuButon* recordReplay() const { return recordReplay_.get(); }
    CCNode* goldLabel() const { return goldLabel_.get(); }
    CCNode* epLabel() const { return epLabel_.get(); }
    CCNode* localLabel() const { return localLabel_.get(); }
    CCNode* recordLabel() const { return recordLabel_.get(); }
    const std::vector<RefPtr<CCMenu>>& rowMenus() const { return buttons_; }
    const std::vector<RefPtr<CCNode>>& labels() const { return labels_; }

private:
    RefPtr<ZentMenuButon> makeButton(void (ReplayMenu::*action)(), const char* image);
    // Pausing for one of the service's views, or replaying with `settings`.
    void showRecordedOr(bool goldRunPost, void (*openView)());
    void replayWith(class ReplaySettings* settings);

    float buttonHeight_ = 0;
    std::vector<RefPtr<CCMenu>> buttons_;
    std::vector<RefPtr<CCNode>> labels_;
    bool goldEnabled_ = false, epEnabled_ = false, localEnabled_ = false;
    RefPtr<ZentMenuButon> goldReplay_, epReplay_, localReplay_, recordReplay_;
    RefPtr<CCNode> goldLabel_, epLabel_, localLabel_, recordLabel_;
    RefPtr<CCMenu> recordMenu_;  // made and kept up to date, never shown
};
