/*
 * Creates an initialised replay layer, or null if init fails, and calls SavedZentState::nextFrame
 * on every draw.
 */
#include "input/MockZentReplayLayer.h"

#include "input/SavedZentState.h"

RefPtr<MockZentReplayLayer> MockZentReplayLayer::node() {
    RefPtr<MockZentReplayLayer> n = makeRef<MockZentReplayLayer>();
    if (!n->init()) return nullptr;
    return n;
}

void MockZentReplayLayer::draw() { SavedZentState::nextFrame(); }
