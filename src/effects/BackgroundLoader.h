#pragma once
// A tiled, tinted background made of one 256 x 256 tile image, and the shift of its tint around
// the colour wheel. The tile builders are tools: the game itself only reads the hue (the slime
// tuning overlay shows it).
#include <utility>
#include <vector>

#include "framework/CCNode.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class ParallaxBatchNode;

class BackgroundLoader {
public:
    BackgroundLoader() = delete;

    static constexpr int kTileSize = 256;
    static constexpr int kFirstHue = 237;
    static constexpr int kDepth = -10000;

    // A batch layer of tinted tiles covering width x height pixels; null (logged) when the
    // background sheet cannot be loaded.
    static RefPtr<ParallaxBatchNode> createBackgroundWithWidth(int width, int height);
    // Shifts the hue by the amount (wrapping: below 0 becomes 359, 360 or more becomes 0) and
    // re-tints the tiles of the last built background.
    static void addBackgroundHue(float amount);
    // Adds tinted tiles covering the screen to the node (z 1); nothing for an empty screen or a
    // missing tile image.
    static void loadBackgroundTo(CCNode* node);
    static int backgroundHue();
    // Columns and rows of tiles that cover width x height pixels.
    static std::pair<int, int> tileGrid(int width, int height);
    // The tiles of the last built background.
    static const std::vector<RefPtr<CCSprite>>& tiles();
    // The tint of a tile at the current hue.
    static ccColor3B tileColor();
    // Back to the state at start (hue 0, no tile list).
    static void reset();
};
