/*
 * One process-wide state holds the last built tile list and the current hue. Tinted 256-pixel tile
 * grids are built from it in two ways: as a batch layer whose tiles are kept for later re-tinting,
 * or as plain sprites added to a node. tileGrid gives the grid size, tileColor gives the tint at
 * the stored hue, and addBackgroundHue re-tints only the kept tiles. The hue is 0 until the first
 * createBackgroundWithWidth sets kFirstHue.
 */
#include "effects/BackgroundLoader.h"

#include <cmath>
#include <optional>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "effects/SlimeLayer.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "level/ZentLevelLoader.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "render/ParallaxBatchNode.h"

namespace {

constexpr const char* kTileName = "FIX_tausta_tile.png";

struct State {
    // An empty optional means no build has happened since start or reset; the first build is what
    // sets the starting hue.
    std::optional<std::vector<RefPtr<CCSprite>>> tiles;  // made on the first build
    int hue = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

int BackgroundLoader::backgroundHue() { return state().hue; }
const std::vector<RefPtr<CCSprite>>& BackgroundLoader::tiles() {
    static const std::vector<RefPtr<CCSprite>> none;
    return state().tiles ? *state().tiles : none;
}
void BackgroundLoader::reset() { state() = State{}; }

std::pair<int, int> BackgroundLoader::tileGrid(int width, int height) {
    // This is ceiling division. For example, 600 pixels gives 600/256 = 2, plus 1 for the 88-pixel
    // remainder, so 3 tiles. Zero or negative sizes give 0.
    const auto cover = [](int n) { return n <= 0 ? 0 : n / kTileSize + (n % kTileSize ? 1 : 0); };
    return {cover(width), cover(height)};
}

ccColor3B BackgroundLoader::tileColor() {
    // colorForZ returns packed channels with red in the lowest byte. They are unpacked as red,
    // green and blue from the low end.
    const uint32_t c = ZentLevelLoader::colorForZ(kDepth, 0, 0, state().hue);
    return ccColor3B{uint8_t(c & 0xff), uint8_t((c >> 8) & 0xff), uint8_t((c >> 16) & 0xff)};
}

RefPtr<ParallaxBatchNode> BackgroundLoader::createBackgroundWithWidth(int width, int height) {
    State& s = state();
    // Only the first build sets kFirstHue; later builds keep whatever hue has been shifted to
    // since.
    if (!s.tiles) {
        s.tiles.emplace();
        s.hue = kFirstHue;
    }
    s.tiles->clear();
    // The default pixel format is swapped only while the layer's texture loads. It is restored at
    // the end on every path, including a failed load.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    const bool pvrtc = Defaults::instance() && Defaults::instance()->usePVRTC();
    const int format = pvrtc ? kCCTexture2DPixelFormat_PVRTC4 : kCCTexture2DPixelFormat_RGBA8888;
    CCTexture2D::setDefaultAlphaPixelFormat(format);
    RefPtr<ParallaxBatchNodeSettings> settings = ParallaxBatchNodeSettings::batchNodeAt(kDepth, "background");
    RefPtr<ParallaxBatchNode> layer;
    if (settings) {
        settings->setBlendFunc(ccBlendFunc{GL_ONE, GL_ZERO});
        layer = ParallaxBatchNode::initWithName(settings->name(), settings->sheetName(), settings->zIndex(), 0, format);
    }
    // settings is non-null here, because layer is only ever set inside the branch above.
    if (layer) {
        layer->setBlendFunc(settings->blendFunc());
        layer->setIsSlimeLayer(settings->isSlimeLayer());
        const auto [columns, rows] = tileGrid(width, height);
        CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kTileName);
        if (!frame && columns > 0 && rows > 0) zlog::warn("BackgroundLoader: no sprite frame \"{}\"", kTileName);
        for (int i = 0; frame && i < columns; ++i)
            for (int j = 0; j < rows; ++j) {
                RefPtr<CCSprite> tile = CCSprite::spriteWithSpriteFrame(frame);
                if (!tile) continue;
                tile->setColor(tileColor());
                tile->setAnchorPoint(CCPoint(0, 0));
                tile->setPosition(CCPoint(kTileSize * i, kTileSize * j));
                layer->addChild(tile.get());
                s.tiles->push_back(tile);
            }
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    return layer;
}

void BackgroundLoader::addBackgroundHue(float amount) {
    State& s = state();
    // The hue is truncated toward zero, then wrapped by snapping rather than modulo: 359 + 5 gives
    // 364, which becomes 0, not 4.
    int hue = int(std::trunc(float(s.hue) + amount));
    if (hue < 0) hue = 359;
    else if (hue >= 360) hue = 0;
    s.hue = hue;
    if (s.tiles)
        for (const auto& tile : *s.tiles) tile->setColor(tileColor());
    SlimeLayer::updateTip();
}

void BackgroundLoader::loadBackgroundTo(CCNode* node) {
    if (!node) return;
    const auto [columns, rows] = tileGrid(Defaults::screenWidth(), Defaults::screenHeight());
    if (columns < 1 || rows < 1) return;
    if (!Files::bundlePath(kTileName)) {
        zlog::warn("BackgroundLoader: image \"{}\" is not in the bundle", kTileName);
        return;
    }
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            RefPtr<CCSprite> tile = CCSprite::spriteWithFile(kTileName);
            // A failed sprite stops the whole fill and leaves the tiles added so far on the node.
            if (!tile) return;
            tile->setColor(tileColor());
            tile->setAnchorPoint(CCPoint(0, 0));
            tile->setPosition(CCPoint(kTileSize * i, kTileSize * j));
            node->addChild(tile.get(), 1);
        }
}
