#pragma once
// The ghost-run archive of a level: the recorded runs of "<level>_sr.xml" in the bundle, made into
// copies spread along their paths, queued and ticked once per world tick, and three drawing layers
// (0 "Background", 1 "M1 Layer", 2 "P1 Layer") that show them.
//
// The class keeps the current archive: asking again for the same level (a restart) hands back the
// same archive with every ghost where it was; another level, a forced re-read or a recording starts
// all ghosts afresh.
//
// Recording: an archive asked for with `saveCurrentRun` records the creature once per world tick
// and, when the run ends (the creature dies or starts eating the bunny), appends it to
// "<level>_sr.xml" in the documents folder (starting from that file when it exists, else from the
// bundle's runs). Copy that file into the bundle to give the level its ghosts.
#include <chipmunk/chipmunk.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "replay/SavedRun.h"
#include "physics/ShapeQueryResult.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class ParallaxBatchNodeProtocol;
class SimpleSavedZentLayer;

class ZentRunArchive : public Ref, public Tickable, public EventListener, public QueryIncludePolicy {
public:
    // Most runs (copies included) one archive makes; further copies are skipped (logged).
    static constexpr int kMaxRuns = 20000;

    ~ZentRunArchive() override;

    // ---- class side ----
    // The archive of the level (kept as the current archive).
    static RefPtr<ZentRunArchive> savedRunsOfLevel(const std::string& levelName, bool saveCurrentRun);
    // The next request reads the file again, even for the same level.
    static void forceReRead();
    // Registers the current archive for "BUNNY_DIED", and with `all` also "ZENT_DIED" and
    // "EATING_STARTED".
    static void listenEvents(bool all);
    static ZentRunArchive* currentArchive();
    // Drops the current archive (the next request reads afresh).
    static void releaseCurrentArchive();
    // World depth of a target layer: -1500, -70, -1; 0 outside 0 to 2.
    static int zForLayer(int layer);
    // 0, 1 or 2 for "Background", "M1 Layer", "P1 Layer"; 2 for any other text.
    static int enumForString(std::string_view name);
    static std::optional<std::string> nameForEnum(int layer);
    // The hidden frame every run without a current frame shows (type 3 at the origin).
    static RunFrame* sharedEmptyFrame();
    // "<level without extension>_sr".
    static std::string runFileName(std::string_view levelName);

    // ---- making ----
    // Reads the level's file from the bundle (none or unreadable: no runs).
    static RefPtr<ZentRunArchive> initWithLevel(const std::string& levelName);
    // The same from runs already read: `runs` is the file's root (an array of run dictionaries;
    // anything else gives no runs, logged).
    static RefPtr<ZentRunArchive> initWithLevelData(const std::string& levelName, const PlistValue& runs);
    // The file's root from bytes: none (logged) when they are not a property list.
    static std::optional<PlistValue> readRunData(const uint8_t* data, size_t size, std::string_view fileName);

    // ---- runs ----
    // The drawing layer of a target layer (0 to 2), taken from any parent it still has; null
    // outside 0 to 2.
    ParallaxBatchNodeProtocol* renderLayer(int ndx);
    SimpleSavedZentLayer* layerOfTarget(int ndx) const;
    // The runs of a target layer (an empty list is made on first request).
    std::vector<RefPtr<SavedRun>>& savedRunsOfLayer(int layer);
    void interpretData(const PlistValue& runs);
    void initRunBuffer();
    // The first buffered run of the target layer, taken out of the buffer; null when none.
    RefPtr<SavedRun> nextNewRunInLayer(int layer);
    const std::vector<RefPtr<SavedRun>>& runBuffer() const { return runBuffer_; }
    void addWaitTimeForPath(SavedRun* run);
    int waitTimeForPath(SavedRun* run) const;
    // "saved_run_<n>" with n one more than the largest number ending a name of the frame table.
    std::string nextFreeName() const;
    void onLevelReStarted();
    // The frames already read for a run name (shared by its copies); null when none.
    std::shared_ptr<SavedRun::FrameList> framesOfRun(const std::string& name) const;
    void storeFramesOfRun(const std::string& name, std::shared_ptr<SavedRun::FrameList> frames);

    const std::string& levelName() const { return levelName_; }
    const PlistValue& oldRunData() const { return oldRunData_; }
    SavedRun* currentRun() const { return currentRun_.get(); }
    bool bunnyDied() const { return bunnyDied_; }
    bool recording() const { return recording_; }
    // Where a recorded run is written: "<level>_sr.xml" in the documents folder.
    std::filesystem::path recordedRunsFile() const;
    // Appends the current run to the recorded-runs file; false (logged) when it cannot be written.
    bool storeCurrentRun();

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
    void onBirthInWorld(GameRunner* world) override;

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    bool includeShape(cpShape* shape) override;
    const std::string& uniqueName() const;

private:
    ZentRunArchive() = default;
    void makeLayers();

    std::string levelName_;
    PlistValue oldRunData_ = PlistValue::array();
    RefPtr<SavedRun> currentRun_;
    std::map<std::string, std::vector<RefPtr<SavedRun>>> savedRunsInLayers_;
    std::map<std::string, std::shared_ptr<SavedRun::FrameList>> runFrameArchive_;
    std::vector<RefPtr<SavedRun>> runBuffer_;
    std::array<RefPtr<SimpleSavedZentLayer>, 3> renderLayers_;
    std::map<std::string, int> pathWaitTimes_;
    bool bunnyDied_ = false;
    bool recording_ = false;
    bool runStored_ = false;
    int runsMade_ = 0;
};
