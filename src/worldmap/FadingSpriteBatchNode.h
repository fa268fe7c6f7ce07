#pragma once
// The map's fading sprite batches. The least the per-level teardown needs until the map is built.
class FadingSpriteBatchNode {
public:
    static void cleanupAfterLevel() {}
};
