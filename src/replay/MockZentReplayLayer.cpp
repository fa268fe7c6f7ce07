/*
 * Creation gives null when init fails. Drawing only advances SavedZentState by one frame.
 */
#include "replay/MockZentReplayLayer.h"

#include "replay/SavedZentState.h"

RefPtr<MockZentReplayLayer> MockZentReplayLayer::node() {
    RefPtr<MockZentReplayLayer> n = makeRef<MockZentReplayLayer>();
    if (!n->init()) return nullptr;
    return n;
}

void MockZentReplayLayer::draw() { SavedZentState::nextFrame(); }
