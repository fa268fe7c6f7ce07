#pragma once
// The rankings sub-menu of the level-end menu. Two columns with a divider between them: on the
// left the ten best times of the level's leaderboard (rank, player, time), and below them the
// local player's own line when the player ranks beyond the ten; on the right the four fastest
// videos of the level from the gameplay-video service (rank, player, time, a play button). Above
// each column a service button opens that service's own screen. A column shows a spinner until its
// list arrives and an error text when it cannot be loaded; once loaded, its service button and
// then the play buttons of the filled video lines flash one after another.
//
// The menu receives both loads: the leaderboard's (ScoreVisualizer) and the video list's
// (EveryPlayAPIDelegate). A video service may answer a failure on its download thread, so every
// handler holds the menu's lock for its whole body; a failure never interleaves with a reading.
//
// The video list is outside input: it must be an array of objects with "user"."username" (text),
// "metadata"."level_time" (a number of milliseconds) and "video_url" (text); anything else fails
// the whole column.
#include <nlohmann/json.hpp>

#include <chipmunk/chipmunk.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCLabelTTF.h"
#include "replay/EveryPlayAPIWrapper.h"
#include "ui/ButtonFlashSequence.h"
#include "progress/GameCenterWrapper.h"
#include "ui/MenuOverlay.h"
#include "ui/OverlayRow.h"

// One line of the leaderboard column.
class GCRecord : public OverlayRow {
public:
    static constexpr const char* kFont = "Thonburi";
    static constexpr float kFontSize = 20;
    static constexpr double kNameWidth = 235;
    // Shown names are one line of at most this many characters; a name wider than its box is cut
    // to the start that fits, followed by an ellipsis.
    static constexpr size_t kMaxNameChars = 32;

    // `ndx` from 0; the rank shown is ndx + 1.
    static RefPtr<GCRecord> recordFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx);

    // Shows rank, name and time.
    void onValuesLoaded(const LBScore& entry);
    // Shows the rank only.
    void onValueNotRecorded();
    void hide();
    // Shows another rank number (the player's own line).
    void setRank(int rank);
    // Tints the line (the local player's entry) or puts it back to white.
    void setHighlighted(bool on);

    CCLabelTTF* playerName() const { return playerName_; }
    CCLabelTTF* ndxLabel() const { return ndxLabel_; }
    CCLabelTTF* runTime() const { return runTime_; }

private:
    CCLabelTTF* playerName_ = nullptr;  // kept by the row's node list
    CCLabelTTF* ndxLabel_ = nullptr;
    CCLabelTTF* runTime_ = nullptr;
};

// One line of the video column.
class EPRecord : public OverlayRow {
public:
    static constexpr const char* kFont = "Thonburi";
    static constexpr float kFontSize = 24;
    static constexpr double kNameWidth = 255;
    static constexpr const char* kPlayImage = "unity_nappi_play.png";
    static constexpr const char* kPlayBackground = "unity_nappi_play_tausta.png";
    // The play images are drawn at 128 pixels; a line is 80 pixels high.
    static constexpr float kPlayScale = 0.5f;

    static RefPtr<EPRecord> recordFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx);

    CCPoint buttonCenterPos() const { return buttonPos_; }
    // The play button's resting position ± 70 pixels.
    cpBB activeArea() const;
    // The play button's target: pauses the game and its sound and plays the video in the video
    // service's player.
    void playPressed();
    void onValuesLoaded(const std::string& name, const ZentTimeScore& runTime, const std::string& video,
                        const nlohmann::json& data);
    void onValueNotRecorded();
    void hide();

    CCLabelTTF* playerName() const { return playerName_; }
    CCLabelTTF* runTime() const { return runTime_; }
    CCLabelTTF* ndxLabel() const { return ndxLabel_; }
    CCMenu* watchButton() const { return watchButton_; }
    const std::string& videoURL() const { return videoURL_; }
    const nlohmann::json& videoData() const { return videoData_; }
    ZentMenuButon* button() const { return button_; }
    // How many times the play button was pressed.
    int nPlayRequests() const { return nPlayRequests_; }

private:
    CCLabelTTF* playerName_ = nullptr;  // kept by the row's node list
    CCLabelTTF* runTime_ = nullptr;
    CCLabelTTF* ndxLabel_ = nullptr;
    CCMenu* watchButton_ = nullptr;
    std::string videoURL_;
    nlohmann::json videoData_;
    ZentMenuButon* button_ = nullptr;  // kept by its menu
    CCPoint buttonPos_;
    int nPlayRequests_ = 0;
};

// A column's error text, hidden until a load fails.
class ConnectionError : public OverlayRow {
public:
    static RefPtr<ConnectionError> errorFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& line1,
                                             const std::string& line2);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& line1, const std::string& line2);
    void setVisible(bool on);
    bool visible() const;
    CCNode* label() const { return label_; }

private:
    CCNode* label_ = nullptr;  // kept by the row's node list
};

class HighScoresMenu : public MenuOverlay, public ScoreVisualizer, public EveryPlayAPIDelegate {
public:
    static constexpr int kNGCRecords = 10;
    static constexpr int kNEPRecords = 4;

    bool initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                  MenuOverlayHost* parentMenu);

    void gcPressed();
    void epPressed();
    void updateOverlay(float time) override;
    // The base's, then tells the host.
    void hideOverlay() override;
    std::vector<CCMenu*> buttons() override;

    // The leaderboard's load has ended (GameCenterWrapper's currentLBData, none on failure).
    void onScoresLoaded() override;
    void onGameCenterLoadFailed();
    void onTopVideosLoaded(const nlohmann::json& videos) override;
    void onLoadFailed() override;
    // Fills the video lines; NO when the result is not a list of well-formed entries.
    bool readVideoResults(const nlohmann::json& result);

    // One video of the list as the menu shows it.
    struct TopVideo {
        std::string name;
        int32_t millis = 0;  // "level_time", saturated to the range of an int32
        std::string url;
    };
    // The first `maxVideos` entries of a video list; none when the list is not an array or one of
    // those entries lacks a field or has one of the wrong type. Later entries are not looked at.
    static std::optional<std::vector<TopVideo>> topVideosOf(const nlohmann::json& result, size_t maxVideos);

    const std::vector<RefPtr<EPRecord>>& epRecords() const { return epRecords_; }
    const std::vector<RefPtr<GCRecord>>& gcRecords() const { return gcRecords_; }
    // The local player's line below the ten, shown when the player ranks beyond them.
    GCRecord* ownRecord() const { return ownRecord_.get(); }
    ConnectionError* epError() const { return epError_.get(); }
    LoadingRow* epLoading() const { return epLoading_.get(); }
    ConnectionError* gcError() const { return gcError_.get(); }
    LoadingRow* gcLoading() const { return gcLoading_.get(); }
    ButtonRow* gameCenterButton() const { return gameCenterButton_.get(); }
    ButtonRow* everyplayButton() const { return everyplayButton_.get(); }
    OverlaySpriteOrganizer* ovSprites() const { return ovSprites_.get(); }
    // The flash sequence of the last load that ended.
    ButtonFlashSequence* lastFlashSequence() const { return lastFlash_.get(); }

private:
    void build();
    void gameCenterLoadFailedLocked();
    void videoLoadFailedLocked();
    bool readVideoResultsLocked(const nlohmann::json& result);

    std::mutex lock_;
    RefPtr<OverlaySpriteOrganizer> ovSprites_;
    std::vector<RefPtr<EPRecord>> epRecords_;
    std::vector<CCMenu*> buttons_;  // kept by the rows' node lists
    RefPtr<ConnectionError> epError_;
    RefPtr<LoadingRow> epLoading_;
    std::vector<RefPtr<GCRecord>> gcRecords_;
    RefPtr<GCRecord> ownRecord_;
    RefPtr<LoadingRow> gcLoading_;
    RefPtr<ConnectionError> gcError_;
    RefPtr<ButtonRow> gameCenterButton_;
    RefPtr<ButtonRow> everyplayButton_;
    RefPtr<ButtonFlashSequence> lastFlash_;
};
