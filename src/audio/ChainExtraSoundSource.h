#pragma once
// An extra clicking sound of a chain, ticked with the chain's speed. This is the least the chain needs;
// the audio subsystem builds the real source on it.
#include "platform/Ref.h"

class ChainExtraSoundSource : public Ref {
public:
    virtual void tickWithChainSpeed(float speed, float dt) { (void)speed, (void)dt; }
};
