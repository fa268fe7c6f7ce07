#pragma once
// The replay sub-menu over the level-end menu's video button (upload to the video service, upload
// without the top list, watch again). Stand-in until the replay menu is built: the bare overlay.
#include "ui/MenuOverlay.h"

class ReplayMenu : public MenuOverlay {
public:
    bool initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                  MenuOverlayHost* parentMenu, bool goldRecordEnabled, bool everyPlayEnabled, bool localReplayEnabled) {
        goldRecordEnabled_ = goldRecordEnabled;
        everyPlayEnabled_ = everyPlayEnabled;
        localReplayEnabled_ = localReplayEnabled;
        return MenuOverlay::initFrom(from, spritesToHide, menuButtons, parentMenu);
    }
    void hideOverlay() override {
        MenuOverlay::hideOverlay();
        if (parentMenu()) parentMenu()->onReplayMenuHidden();
    }

private:
    bool goldRecordEnabled_ = false;
    bool everyPlayEnabled_ = false;
    bool localReplayEnabled_ = false;
};
