#include "audio/ChainExtraSoundSource.h"

#include "level/LevelValues.h"
#include "physics/Chain2.h"

RefPtr<ChainExtraSoundSource> ChainExtraSoundSource::initWithParentChain(Chain2* parent, const PlistValue& customData,
                                                                        const std::optional<std::vector<Chain2*>>& extraChains) {
    auto source = makeRef<ChainExtraSoundSource>();
    if (!LevelValues::exactFlag(customData.find("sound_enabled"))) return source;
    if (extraChains) source->extraChains_ = *extraChains;
    if (parent) parent->addExtraSound(source.get());
    return source;
}
