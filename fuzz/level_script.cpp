// Reads arbitrary bytes as a property list: an array is taken as a level script, a dictionary as a
// level whose goal, timed-event and level-order records are built. The timed events are then
// started, cancelled and ticked. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>

#include "audio/EventListeningSoundSource.h"
#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "goals/GoalSettingsBase.h"
#include "level/LevelDataReader.h"
#include "level/LevelOrder2.h"
#include "level/TimedEvent.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

void exercise(const ZentLevelLoader::Tickables& made) {
    // Fire every start and cancel name the events know, then run their countdowns.
    std::vector<std::string> names;
    for (const auto& t : made)
        if (auto* e = dynamic_cast<TimedEvent*>(t.get())) {
            if (e->startOnEvent()) names.push_back(*e->startOnEvent());
            if (e->includedIf()) names.push_back(*e->includedIf());
        }
    for (const std::string& n : names) EventSystem::fire(n);
    for (int i = 0; i < 4; ++i)
        for (const auto& t : made) t->tick(0.25f);
    for (const auto& t : made)
        if (auto* e = dynamic_cast<TimedEvent*>(t.get()); e && e->cancelEvent()) EventSystem::fire(*e->cancelEvent());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root) return 0;
    EventSystem::initializeEventSystem();
    EventMemory::initializeLevel("fuzz");
    EventMemory::clearMemory();
    auto reader = makeRef<LevelDataReader>();
    reader->initWithDict(root->isDict() ? *root : PlistValue::dict(), "fuzz.cpd");
    RefPtr<ZentLevelLoader> loader = ZentLevelLoader::initWithLevelName("fuzz", reader.get(), nullptr, false);
    RefPtr<EventListeningSoundSource> sounds = loader->initSoundEvents();
    if (root->isArray()) {
        exercise(loader->initTimeEventsFromScript(root->items(), false, sounds.get()));
        exercise(loader->initTimeEventsFromScript(root->items(), true, nullptr));
    } else {
        RefPtr<GoalSettingsBase> goals = loader->initGoalSettings();
        (void)goals;
        exercise(loader->initTimeEvents());
        RefPtr<LevelOrder2> order = LevelOrder2::initWithLevelData(reader->spritesForTag(143), reader->constructsForTag(119),
                                                                   reader->spritesForTag(142), reader->spritesForTag(118));
        for (const auto& [name, node] : order->nodesByLevelName) {
            (void)order->levelUnlocked(name);
            (void)order->levelCleanName(name);
            (void)order->leaderBoardOfLevel(name);
        }
        (void)order->cameraRightBorder();
    }
    EventSystem::teardown();
    return 0;
}
