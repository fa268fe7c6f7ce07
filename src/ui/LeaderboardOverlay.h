#pragma once
// The leaderboard screen of the local leaderboard service, which the service's own button of the
// rankings menu opens (GameCenterWrapper::showGameCenter): a darkened full-screen layer over the
// running scene with the board's level named in its title, the board's top ten (rank, player,
// time), the local player's own entry when it is not among them, and "TAP TO CLOSE". It takes every touch while shown; the first tap
// removes it and tells its owner.
#include <functional>
#include <string>
#include <vector>

#include "framework/CCLayer.h"
#include "services/GameCenterService.h"

class LeaderboardOverlay : public CCLayerColor {
public:
    static constexpr int kTouchPriority = -140;  // above every menu and overlay of the game
    static constexpr int kZOrder = 2000000;      // in front of every layer of a scene
    static constexpr size_t kMaxNameLength = 24;  // longer player names are cut (whole characters)

    // `levelName` is the level's name as players know it ("LEADERBOARD: NAME"); empty, the title is
    // "LEADERBOARD" alone (the board's own id means nothing to a player).
    static RefPtr<LeaderboardOverlay> overlayWithScores(const std::string& levelName, const LeaderboardScores& scores,
                                                        const std::string& localPlayer, std::function<void()> closed);

    // The texts shown, top to bottom.
    const std::vector<std::string>& lines() const { return lines_; }
    // One text per entry ("3. Ann  12.34").
    static std::string entryText(const LeaderboardScore& score);

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    // Removes the overlay and tells the owner, once.
    void close();

private:
    void build();

    std::vector<std::string> lines_;
    std::function<void()> closed_;
};
