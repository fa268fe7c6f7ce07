/*
 * Holds one level's ghost runs. It reads the level's saved runs into SavedRun copies grouped by
 * layer and hands queued runs to three SimpleSavedZentLayer layers through a shared buffer. When
 * asked, it records the player's run and appends it to a file in the documents folder. One archive
 * is kept process-wide. Asking again for the same level, without recording and without a forced
 * re-read, restarts that archive instead of reading the file again.
 */
#include "replay/ZentRunArchive.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "app/CrossPlatformPaths.h"
#include "app/StringUtils.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "replay/SimpleSavedZentLayer.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

RefPtr<ZentRunArchive> gCurrentArchive;
// Set by forceReRead so that the next savedRunsOfLevel builds afresh even for the same level.
bool gForceReRead = false;

// Layer index k has name kLayerNames[k] and depth kLayerDepths[k].
constexpr const char* kLayerNames[3] = {"Background", "M1 Layer", "P1 Layer"};
constexpr int kLayerDepths[3] = {-1500, -70, -1};

std::string layerKey(int layer) { return fmt::format("{}", layer); }

}  // namespace

ZentRunArchive::~ZentRunArchive() = default;

// ---------------------------------------------------------------- class side

RefPtr<ZentRunArchive> ZentRunArchive::savedRunsOfLevel(const std::string& levelName, bool saveCurrentRun) {
    // A reused archive listens only for BUNNY_DIED, and its runs and layers are restarted.
    if (gCurrentArchive && gCurrentArchive->levelName_ == levelName && !gForceReRead && !saveCurrentRun) {
        gForceReRead = false;
        listenEvents(false);
        gCurrentArchive->onLevelReStarted();
        return gCurrentArchive;
    }
    // Any other case builds a fresh archive from the file; when recording, it also listens for the
    // death and eating events that store the run.
    gCurrentArchive.reset();
    gForceReRead = false;
    gCurrentArchive = initWithLevel(levelName);
    gCurrentArchive->recording_ = saveCurrentRun;
    listenEvents(saveCurrentRun);
    return gCurrentArchive;
}

void ZentRunArchive::forceReRead() { gForceReRead = true; }

// Does nothing without a current archive. BUNNY_DIED is listened for in both cases; the other two
// events only when all is true.
void ZentRunArchive::listenEvents(bool all) {
    ZentRunArchive* archive = gCurrentArchive.get();
    if (!archive) return;
    if (all) {
        EventSystem::listen(archive, "ZENT_DIED");
        EventSystem::listen(archive, "EATING_STARTED");
    }
    EventSystem::listen(archive, "BUNNY_DIED");
}

ZentRunArchive* ZentRunArchive::currentArchive() { return gCurrentArchive.get(); }

void ZentRunArchive::releaseCurrentArchive() {
    gCurrentArchive.reset();
    gForceReRead = false;
}

// For example, zForLayer(1) is -70 and zForLayer(5) is 0.
int ZentRunArchive::zForLayer(int layer) { return layer >= 0 && layer < 3 ? kLayerDepths[layer] : 0; }

// An unknown name falls back to layer 2, so enumForString("x") is 2.
int ZentRunArchive::enumForString(std::string_view name) {
    for (int i = 0; i < 3; ++i)
        if (name == kLayerNames[i]) return i;
    return 2;
}

std::optional<std::string> ZentRunArchive::nameForEnum(int layer) {
    if (layer < 0 || layer >= 3) return std::nullopt;
    return std::string(kLayerNames[layer]);
}

// A single hidden frame at the origin, made on the first call and kept for the rest of the
// program.
RunFrame* ZentRunArchive::sharedEmptyFrame() {
    static const RefPtr<RunFrame> empty = RunFrame::initAt(cpvzero, cpvzero, RunFrame::kHidden);
    return empty.get();
}

// Keeps the file name without its last extension and adds "_sr": "levels/cave.plist" gives
// "cave_sr". ".hidden" keeps its leading dot and gives ".hidden_sr", because the cut needs dot >
// 0.
std::string ZentRunArchive::runFileName(std::string_view levelName) {
    std::string base = std::filesystem::path(std::string(levelName)).filename().string();
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    return base + "_sr";
}

// ---------------------------------------------------------------- making

std::optional<PlistValue> ZentRunArchive::readRunData(const uint8_t* data, size_t size, std::string_view fileName) {
    // Returns null, with a warning naming the file, when the bytes are not a property list or the
    // root is not an array.
    std::string error;
    std::optional<PlistValue> root = Plist::parse(data, size, &error);
    if (!root) {
        zlog::warn("ghost runs \"{}\": not a property list ({}); the level has no ghosts", fileName, error);
        return std::nullopt;
    }
    if (!root->isArray()) {
        zlog::warn("ghost runs \"{}\": the root is {}, not an array; the level has no ghosts", fileName,
                   root->typeNameWithArticle());
        return std::nullopt;
    }
    return root;
}

// A missing file leaves runs empty without a warning, and an unreadable file warns. In both cases
// an archive is still built, with no runs.
RefPtr<ZentRunArchive> ZentRunArchive::initWithLevel(const std::string& levelName) {
    const std::string name = runFileName(levelName);
    std::optional<PlistValue> runs;
    if (std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(name, "xml", "../saved_zent_runs")) {
        Files::ReadError error;
        if (std::optional<std::vector<uint8_t>> bytes = Files::readBytes(*path, &error))
            runs = readRunData(bytes->data(), bytes->size(), name + ".xml");
        else
            zlog::warn("ghost runs \"{}.xml\": cannot be read ({}); the level has no ghosts", name, error.why);
    }
    return initWithLevelData(levelName, runs ? *runs : PlistValue());
}

// Keeps the array as oldRunData_, which storeCurrentRun appends to when no documents file exists
// yet. It then builds the runs, fills the buffer and makes the three layers.
RefPtr<ZentRunArchive> ZentRunArchive::initWithLevelData(const std::string& levelName, const PlistValue& runs) {
    RefPtr<ZentRunArchive> archive(new ZentRunArchive());
    (void)sharedEmptyFrame();
    archive->levelName_ = levelName;
    if (runs.isArray()) {
        archive->oldRunData_ = runs;
        archive->interpretData(runs);
    } else if (!runs.isNull()) {
        zlog::warn("ghost runs of \"{}\": the root is {}, not an array; the level has no ghosts", levelName,
                   runs.typeNameWithArticle());
    }
    // initRunBuffer must follow interpretData, since it reads the grouped runs.
    archive->initRunBuffer();
    archive->makeLayers();
    return archive;
}

void ZentRunArchive::makeLayers() {
    for (int k = 0; k < 3; ++k) renderLayers_[static_cast<size_t>(k)] = SimpleSavedZentLayer::initWithArchive(this, k);
}

// ---------------------------------------------------------------- runs

ParallaxBatchNodeProtocol* ZentRunArchive::renderLayer(int ndx) {
    // Detaches the layer from any current parent, without cleanup, so the caller can add it
    // elsewhere; a bad index gives null.
    SimpleSavedZentLayer* layer = layerOfTarget(ndx);
    if (!layer) return nullptr;
    if (layer->parent()) layer->removeFromParentAndCleanup(false);
    return layer;
}

SimpleSavedZentLayer* ZentRunArchive::layerOfTarget(int ndx) const {
    if (ndx < 0 || ndx >= 3) return nullptr;
    return renderLayers_[static_cast<size_t>(ndx)].get();
}

std::vector<RefPtr<SavedRun>>& ZentRunArchive::savedRunsOfLayer(int layer) { return savedRunsInLayers_[layerKey(layer)]; }

// Each dictionary entry becomes nZents copies of the same run, capped at SavedRun::kMaxCopies per
// entry and at kMaxRuns in total.
void ZentRunArchive::interpretData(const PlistValue& runs) {
    savedRunsInLayers_.clear();
    const std::vector<PlistValue>& items = runs.items();
    for (size_t d = 0; d < items.size(); ++d) {
        const PlistValue& item = items[d];
        if (!item.isDict()) {
            zlog::warn("ghost runs of \"{}\": entry {} is {}, not a run dictionary; skipped", levelName_, d,
                       item.typeNameWithArticle());
            continue;
        }
        const PlistValue* count = item.find("nZents");
        int n = count ? count->asInt() : 0;
        if (n < 1) {
            zlog::warn("ghost runs of \"{}\": entry {} has no copies (\"nZents\" missing, not a number or below 1); "
                       "skipped",
                       levelName_, d);
            continue;
        }
        if (n > SavedRun::kMaxCopies) {
            zlog::warn("ghost runs of \"{}\": entry {} asks for {} copies; held at {}", levelName_, d, n,
                       SavedRun::kMaxCopies);
            n = SavedRun::kMaxCopies;
        }
        // For example, with 3 runs left under the cap and an entry asking for 5, only 3 are made;
        // with none left, the remaining entries are skipped.
        if (n > kMaxRuns - runsMade_) {
            zlog::warn("ghost runs of \"{}\": more than {} runs; the rest are skipped", levelName_, kMaxRuns);
            n = kMaxRuns - runsMade_;
            if (n <= 0) break;
        }
        // p is the start frame of the previous copy of this entry, so uneven copies chain from one
        // another.
        int64_t p = 0;
        for (int i = 0; i < n; ++i) {
            RefPtr<SavedRun> run = SavedRun::initWithData(item, this);
            ++runsMade_;
            const int len = run->runLength();
            const int last = std::max(0, len - 1);
            // For example, with n = 4, length 200 and offset 10, the copies start at frames 10,
            // 60, 110 and 160. Copies that start from the beginning keep the index initWithData
            // gave them.
            if (run->evenDistribution() && !run->startFromBeginning()) {
                const float at = static_cast<float>(i) / static_cast<float>(n) * static_cast<float>(len) +
                                 static_cast<float>(run->startOffset());
                const int ndx = static_cast<int>(std::clamp(at, 0.0f, static_cast<float>(last)));
                run->setCurrentNdx(ndx);
                p = ndx;
            } else if (!run->evenDistribution() && !run->startFromBeginning()) {
                const int64_t ndx = static_cast<int64_t>(run->drawDistanceInTicks()) + p;
                if (ndx < len) {
                    const int held = static_cast<int>(std::clamp<int64_t>(ndx, 0, last));
                    run->setCurrentNdx(held);
                    p = held;
                } else {
                    // Past the run's end: this copy (and, unless a later draw is negative, the ones
                    // after it) starts waiting at the first frame.
                    run->setQueueStatus(SavedRun::kWaiting);
                    run->setNWaitFrames(1);
                    run->setCurrentNdx(0);
                    p = std::min<int64_t>(ndx, INT_MAX);
                }
            }
            // Every copy goes into its layer's list, waiting or not.
            savedRunsOfLayer(run->targetLayer()).push_back(run);
        }
    }
}

// Waiting runs stay out of the buffer until a later tick queues them.
void ZentRunArchive::initRunBuffer() {
    for (auto& [key, runs] : savedRunsInLayers_)
        for (const RefPtr<SavedRun>& run : runs)
            if (run->queueStatus() != SavedRun::kWaiting) runBuffer_.push_back(run);
}

// Removes and returns the first queued run of that layer, or null when none is queued for it.
RefPtr<SavedRun> ZentRunArchive::nextNewRunInLayer(int layer) {
    for (auto it = runBuffer_.begin(); it != runBuffer_.end(); ++it) {
        if ((*it)->targetLayer() != layer) continue;
        RefPtr<SavedRun> run = *it;
        runBuffer_.erase(it);
        return run;
    }
    return nullptr;
}

// Stores the longer of the draw distance and the wait frames under the run's name, replacing any
// earlier value; tick counts it down, and reads clamp it at 0.
void ZentRunArchive::addWaitTimeForPath(SavedRun* run) {
    if (!run) return;
    pathWaitTimes_[run->runName()] = std::max(run->drawDistanceInTicks(), run->nWaitFrames());
}

int ZentRunArchive::waitTimeForPath(SavedRun* run) const {
    if (!run) return 0;
    auto it = pathWaitTimes_.find(run->runName());
    return it == pathWaitTimes_.end() ? 0 : std::max(0, it->second);
}

std::string ZentRunArchive::nextFreeName() const {
    // A name without a number counts as -1; an empty table as 0.
    int32_t largest = runFrameArchive_.empty() ? 0 : -1;
    for (const auto& [name, frames] : runFrameArchive_) largest = std::max(largest, StringUtils::numberOfName(name));
    return fmt::format("saved_run_{}", static_cast<int64_t>(largest) + 1);
}

// Restarts every run and then the three layers; the buffer is left as it is.
void ZentRunArchive::onLevelReStarted() {
    for (auto& [key, runs] : savedRunsInLayers_)
        for (const RefPtr<SavedRun>& run : runs) run->onLevelReStarted();
    for (const RefPtr<SimpleSavedZentLayer>& layer : renderLayers_)
        if (layer) layer->onLevelRestart();
}

// Null for an unknown name; the shared_ptr keeps the list alive for both the archive and the
// caller.
std::shared_ptr<SavedRun::FrameList> ZentRunArchive::framesOfRun(const std::string& name) const {
    auto it = runFrameArchive_.find(name);
    return it == runFrameArchive_.end() ? nullptr : it->second;
}

void ZentRunArchive::storeFramesOfRun(const std::string& name, std::shared_ptr<SavedRun::FrameList> frames) {
    runFrameArchive_[name] = std::move(frames);
}

// ---------------------------------------------------------------- recording

std::filesystem::path ZentRunArchive::recordedRunsFile() const {
    // For example, level "cave" is written to cave_sr.xml in the documents folder.
    return Files::documentsPath(runFileName(levelName_) + ".xml");
}

// Tried at most once per run, because runStored_ is set before the file is touched. The new run is
// appended to the documents file's runs when that file exists, or else to the runs read at start.
// An existing file that is not a run list is left as it is, and nothing is written.
bool ZentRunArchive::storeCurrentRun() {
    if (!currentRun_ || runStored_) return false;
    runStored_ = true;
    const std::filesystem::path path = recordedRunsFile();
    PlistValue runs = oldRunData_;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::string error;
        std::optional<PlistValue> earlier = Plist::readFile(path, &error);
        if (earlier && earlier->isArray()) {
            runs = *earlier;
        } else {
            zlog::error("ghost runs: \"{}\" is not a list of runs; the recording is not written over it", path.string());
            return false;
        }
    }
    // A name no run in the file carries yet.
    int32_t largest = -1;
    // With an empty list and no stored frames, largest stays -1 and the id is saved_run_0.
    for (const PlistValue& r : runs.items())
        largest = std::max(largest, StringUtils::numberOfName(r.get("id").asString()));
    for (const auto& [name, frames] : runFrameArchive_) largest = std::max(largest, StringUtils::numberOfName(name));
    PlistValue data = currentRun_->writeData();
    data.set("id", fmt::format("saved_run_{}", static_cast<int64_t>(largest) + 1));
    runs.push(std::move(data));
    // Written only as the next read takes it (Plist::readFile's size limit and the readers' other
    // bounds): a file past them would cost every run recorded in it. The file before stays.
    std::string why;
    if (!Plist::writeFile(path, runs, Plist::Format::Xml, Plist::kMaxFileBytes, &why)) {
        zlog::error("ghost runs: the recorded run is not kept ({})", why);
        return false;
    }
    zlog::info("ghost runs: recorded run of {} frames written to \"{}\"", currentRun_->runLength(), path.string());
    return true;
}

// ---------------------------------------------------------------- ticking and notices

void ZentRunArchive::tick(float) {
    // Each wait drops by one per tick and stops at INT_MIN, so it cannot wrap.
    for (auto& [name, wait] : pathWaitTimes_)
        if (wait > INT_MIN) --wait;
    for (auto& [key, runs] : savedRunsInLayers_) {
        for (const RefPtr<SavedRun>& run : runs) {
            // A run whose tick reports true is queued again, but only if it is not already in the
            // buffer.
            if (!run->tick()) continue;
            if (std::find(runBuffer_.begin(), runBuffer_.end(), run) == runBuffer_.end()) runBuffer_.push_back(run);
        }
    }
    if (recording_ && !runStored_ && currentRun_) {
        GameRunner* world = GameRunner::instance();
        if (world && !world->isPaused()) currentRun_->saveFrame();
    }
}

// Each birth starts a new recorded run and clears the stored flag, so a restarted level records
// again.
void ZentRunArchive::onBirthInWorld(GameRunner*) {
    currentRun_ = SavedRun::initWithParent(this, true);
    bunnyDied_ = false;
    runStored_ = false;
}

// BUNNY_DIED is noted in every mode. A death adds a final frame at the body's position, taking the
// world's creature when the triggerer is not one, and stores the run even when no body is found.
void ZentRunArchive::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload&) {
    if (eventName == "BUNNY_DIED") {
        bunnyDied_ = true;
        return;
    }
    if (!recording_ || runStored_ || !currentRun_) return;
    if (eventName == "ZENT_DIED") {
        Zent2* zent = dynamic_cast<Zent2*>(triggerer);
        if (!zent)
            if (GameRunner* world = GameRunner::instance()) zent = world->theZent();
        if (zent && zent->body()) {
            const cpVect pos = cpBodyGetPosition(zent->body());
            currentRun_->saveFinalFrameAt(pos, cpBodyGetVelocity(zent->body()), pos, zent->deathCause());
        }
        storeCurrentRun();
    } else if (eventName == "EATING_STARTED") {
        storeCurrentRun();
    }
}

// Null shapes are excluded; otherwise only the two listed collision types pass.
bool ZentRunArchive::includeShape(cpShape* shape) {
    if (!shape) return false;
    const cpCollisionType t = cpShapeGetCollisionType(shape);
    return t == 811 || t == 812;
}

const std::string& ZentRunArchive::uniqueName() const {
    static const std::string name = "RUN_ARCHIVE";
    return name;
}
