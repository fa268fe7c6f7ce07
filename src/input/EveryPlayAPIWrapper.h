#pragma once
// Queries of the gameplay-video service's list of a level's fastest videos. Stand-in until the
// video bridge is built: a wrapper per level with a delegate; fetching answers that the load failed.
#include <nlohmann/json.hpp>

#include <string>

#include "platform/Ref.h"

// Told the answer of a top-videos query.
class EveryPlayAPIDelegate {
public:
    virtual ~EveryPlayAPIDelegate() = default;
    virtual void onTopVideosLoaded(const nlohmann::json& videos) = 0;
    virtual void onLoadFailed() = 0;
};

class EveryPlayAPIWrapper : public Ref {
public:
    static RefPtr<EveryPlayAPIWrapper> initForLevel(const std::string& levelName) {
        RefPtr<EveryPlayAPIWrapper> w = makeRef<EveryPlayAPIWrapper>();
        w->levelName_ = levelName;
        return w;
    }
    static void teardownLevel() {}
    void fetchTopVideos() {
        if (topVideosFetched_) return;
        topVideosFetched_ = true;
        if (delegate_) delegate_->onLoadFailed();
    }
    void cancelRequests() { topVideosFetched_ = false; }
    const std::string& levelName() const { return levelName_; }
    EveryPlayAPIDelegate* delegate() const { return delegate_; }
    void setDelegate(EveryPlayAPIDelegate* d) { delegate_ = d; }

private:
    std::string levelName_;
    EveryPlayAPIDelegate* delegate_ = nullptr;
    bool topVideosFetched_ = false;
};
