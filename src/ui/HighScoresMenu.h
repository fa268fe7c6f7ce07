#pragma once
// The rankings sub-menu of the level-end menu: the level's leaderboard and its fastest videos.
// Stand-in until the rankings menu is built: the bare overlay, told of loads and ignoring them.
#include "input/EveryPlayAPIWrapper.h"
#include "ui/GameCenterWrapper.h"
#include "ui/MenuOverlay.h"

class HighScoresMenu : public MenuOverlay, public ScoreVisualizer, public EveryPlayAPIDelegate {
public:
    using MenuOverlay::initFrom;
    void hideOverlay() override {
        MenuOverlay::hideOverlay();
        if (parentMenu()) parentMenu()->onHighScoresHidden();
    }
    void onScoresLoaded() override {}
    void onTopVideosLoaded(const nlohmann::json&) override {}
    void onLoadFailed() override {}
};
