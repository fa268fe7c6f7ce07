#pragma once
// An extra clicking sound of a chain, ticked with the chain's speed. This is the least the chain and the
// level loader need; the audio subsystem builds the real source on it.
#include <optional>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/Ref.h"

class Chain2;

class ChainExtraSoundSource : public Ref {
public:
    // With custom "sound_enabled" "true", the source of the parent chain (held by the chain, which it
    // joins); otherwise an inert source that nothing holds.
    static RefPtr<ChainExtraSoundSource> initWithParentChain(Chain2* parent, const PlistValue& customData,
                                                             const std::optional<std::vector<Chain2*>>& extraChains);
    const std::vector<Chain2*>& extraChains() const { return extraChains_; }

    virtual void tickWithChainSpeed(float speed, float dt) { (void)speed, (void)dt; }

private:
    std::vector<Chain2*> extraChains_;  // not kept: the chains are the world's
};
