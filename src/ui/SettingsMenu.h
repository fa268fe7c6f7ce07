#pragma once
// The sound-settings sub-menu of the level-end menu and the map. Stand-in until the settings menu is
// built: the bare overlay (opens, dims its host and closes on a tap outside).
#include "ui/MenuOverlay.h"

class SettingsMenu : public MenuOverlay {
public:
    using MenuOverlay::initFrom;
    void hideOverlay() override {
        MenuOverlay::hideOverlay();
        if (parentMenu()) parentMenu()->onSettingsClosed();
    }
};
