/*
 * Reads, writes and applies the text items of recorded sound commands. createStateFromString takes
 * the leading type number, builds the matching subclass and hands the whole item to that
 * subclass's initFromString, which splits it again and checks its own fields. Each convertToString
 * extends its base's output, so the type always comes first, then the group, then the gain. Group
 * commands leave the source alone when their group is one of the two reserved names.
 */
#include "replay/SavedSoundState.h"

#include "audio/ZetSoundSource.h"
#include "replay/ReplayLineText.h"

namespace {
constexpr const char* kWindGroup = "CONTINUOUS_ZENT_WIND";
constexpr const char* kConnectGroup = "ZENT_TENTACLE_CONNECT";
}  // namespace

bool SavedSoundState::initFromString(std::string_view text) {
    std::string_view pieces[1];
    // Type 1 carries no fields, so the base only checks that the text splits as a single piece;
    // createStateFromString has already read the type.
    return ReplayLineText::split(text, '=', pieces, 1) == 1;
}

std::string SavedSoundState::convertToString() const {
    std::string out;
    // Only the type number; subclasses append "=" and their own fields after it.
    ReplayLineText::appendInt(out, ssType());
    return out;
}

RefPtr<SavedSoundState> SavedSoundState::createStateFromString(std::string_view text, bool* unknownType) {
    // Cleared first so the flag is true only on the unknown-type path: text whose type is not a
    // number, such as "x=A", returns nothing with the flag false, which marks it as unreadable
    // rather than skippable.
    if (unknownType) *unknownType = false;
    std::string_view first[1];
    ReplayLineText::split(text, '=', first, 1);
    std::optional<int> type = ReplayLineText::readInt(first[0]);
    if (!type) return nullptr;
    RefPtr<SavedSoundState> state;
    switch (*type) {
        case kStopAll: state = makeRef<StopAllSoundsState>(); break;
        case kStopGroup: state = makeRef<StopGroupState>(); break;
        case kPlayOnce: state = makeRef<PlayOnceFromGroupState>(); break;
        case kStartPlaying: state = makeRef<StartPlayingFromGroupState>(); break;
        case kSetRelativeGain: state = makeRef<SetRelativeGainState>(); break;
        default:
            // A numeric type outside 1 to 5, such as "9=A", sets the flag so the caller can skip
            // the item.
            if (unknownType) *unknownType = true;
            return nullptr;
    }
    // The full text is passed on, so a known type with bad fields, such as "2=" with no group,
    // still returns nothing.
    if (!state->initFromString(text)) return nullptr;
    return state;
}

void StopAllSoundsState::controlSoundSource(ZetSoundSource* source) const {
    if (source) source->stopAll();
}

// ---- group commands ----

bool GroupSoundState::initFromString(std::string_view text) {
    std::string_view pieces[2];
    // Exactly two pieces and a non-empty group, as in "3=<group>".
    if (ReplayLineText::split(text, '=', pieces, 2) != 2 || pieces[1].empty()) return false;
    groupName_ = std::string(pieces[1]);
    return true;
}

std::string GroupSoundState::convertToString() const {
    // For a stop-group command on group G this builds "2=G".
    std::string out = SavedSoundState::convertToString();
    out += '=';
    out += groupName_;
    return out;
}

bool GroupSoundState::illegalSoundGroupName() const { return groupName_ == kWindGroup || groupName_ == kConnectGroup; }

RefPtr<StopGroupState> StopGroupState::initWithGroup(std::string group) {
    RefPtr<StopGroupState> s = makeRef<StopGroupState>();
    s->groupName_ = std::move(group);
    return s;
}

void StopGroupState::controlSoundSource(ZetSoundSource* source) const {
    if (source && !illegalSoundGroupName()) source->stopAllGroups(groupName_);
}

RefPtr<PlayOnceFromGroupState> PlayOnceFromGroupState::initWithGroup(std::string group) {
    RefPtr<PlayOnceFromGroupState> s = makeRef<PlayOnceFromGroupState>();
    s->groupName_ = std::move(group);
    return s;
}

void PlayOnceFromGroupState::controlSoundSource(ZetSoundSource* source) const {
    if (source && !illegalSoundGroupName()) source->playOnceFromGroup(groupName_);
}

RefPtr<StartPlayingFromGroupState> StartPlayingFromGroupState::initWithGroup(std::string group) {
    RefPtr<StartPlayingFromGroupState> s = makeRef<StartPlayingFromGroupState>();
    s->groupName_ = std::move(group);
    return s;
}

void StartPlayingFromGroupState::controlSoundSource(ZetSoundSource* source) const {
    if (source && !illegalSoundGroupName()) source->startPlayingFromGroup(groupName_);
}

RefPtr<SetRelativeGainState> SetRelativeGainState::initWithGroup(std::string group, float relGain) {
    RefPtr<SetRelativeGainState> s = makeRef<SetRelativeGainState>();
    s->groupName_ = std::move(group);
    s->relGain_ = relGain;
    return s;
}

bool SetRelativeGainState::initFromString(std::string_view text) {
    std::string_view pieces[3];
    // "5=<group>=<gain>": the gain must read as a float, and both fields are stored only after
    // every check passes, so a failing text leaves the object unchanged.
    if (ReplayLineText::split(text, '=', pieces, 3) != 3 || pieces[1].empty()) return false;
    std::optional<float> gain = ReplayLineText::readFloat(pieces[2]);
    if (!gain) return false;
    groupName_ = std::string(pieces[1]);
    relGain_ = *gain;
    return true;
}

std::string SetRelativeGainState::convertToString() const {
    std::string out = GroupSoundState::convertToString();
    out += '=';
    ReplayLineText::appendFloat(out, relGain_);
    return out;
}

void SetRelativeGainState::controlSoundSource(ZetSoundSource* source) const {
    // The gain comes first in the source's call, then the group.
    if (source && !illegalSoundGroupName()) source->setRelativeGain(relGain_, groupName_);
}
