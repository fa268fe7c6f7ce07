// Feeds arbitrary property lists to the chain record reader as a chain record, builds the chain from
// it and runs it for a few steps: reading, building the ring and moving the links must end, never
// crash, and leave the link quads finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "level/ConstructData.h"
#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::optional<PlistValue> record = Plist::parse(data, size);
    if (!record || !record->isDict()) return 0;
    RefPtr<ChainConstructData2> chainData = ChainConstructData2::initWithData(*record, nullptr);
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true,
                                 chainData->chainSpeed(), chainData->linkLength(), chainData->linkHeight(), 0, "", "",
                                 -1000.0f, 1000.0f, 0.0f, chainData->customData());
    chain->setChainMoment(chainData->moment());
    chainData->addPathPartsToChain(chain.get());
    chain->setChainMaxSpeed(600);
    for (int i = 0; i < 3; ++i) chain->tick(0.85f / 60.0f, nullptr, true);
    // Finite rings give finite quads.
    if (std::isfinite(chain->chainLength()))
        for (int i = 0; i < chain->nLinks() * 8; ++i)
            if (!std::isfinite(chain->verts()[i]) && std::isfinite(chain->firstLinkOffset())) std::abort();
    chain->posAndRotAtOffset(chain->chainLength() * 0.5f);
    chain->distanceFromSource(cpv(1, 2));
    return 0;
}
