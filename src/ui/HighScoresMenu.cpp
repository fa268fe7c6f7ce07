/*
 * Builds a rankings overlay with two panels, each with a loading row and an error row. One panel
 * holds leaderboard lines plus the player's own line; the other holds top-video lines with play
 * buttons. build lays every row out relative to the opening button and hands it to an
 * OverlaySpriteOrganizer, which updateOverlay ticks by fade progress. Every line starts hidden.
 * Results arrive through onScoresLoaded, onTopVideosLoaded and the failure callbacks, which take
 * lock_. They then either fill the lines and show the service button, or show the error row and
 * hide every line.
 */
#include "ui/HighScoresMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "replay/EveryplayIntegration.h"
#include "platform/Log.h"

namespace {

constexpr ccColor3B kWhite{255, 255, 255};
// The local player's own line.
constexpr ccColor3B kOwnLine{255, 214, 110};

// Every layout position in this file is given in the reference coordinates this function converts.
CCPoint ref(double x, double y) { return Defaults::screenPosFromIpadCoords(CCPoint(x, y)); }

// An offset on the reference screen converted to the device.
CCPoint refOffset(double x, double y) {
    // Subtracting the converted origin removes any shift the conversion adds, leaving only the
    // scaled distance. The rows place their nodes with such offsets.
    const CCPoint zero = ref(0, 0);
    const CCPoint p = ref(x, y);
    return CCPoint(p.x - zero.x, p.y - zero.y);
}

// The opening button's pixel position: its parent's (the host's menu) plus its own.
CCPoint originOf(ZentMenuButon* from) {
    // Without a button, the rows open from the screen centre.
    if (!from) return CCPoint(Defaults::screenWidth() * 0.5, Defaults::screenHeight() * 0.5);
    CCPoint p = from->positionInPixels();
    // Only the direct parent's position is added.
    if (CCNode* parent = from->parent()) p = p + parent->positionInPixels();
    return p;
}

// At most `n` characters of a UTF-8 text, never cut inside one.
std::string firstChars(const std::string& text, size_t n) {
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. A stray continuation byte or any other byte counts alone. For example, an
        // accented letter stored in two bytes counts as one character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text is taken one byte at a time, so the index
        // never passes the end.
        if (i + len > text.size()) len = 1;
        i += len;
        ++chars;
    }
    // n of 0, or an empty text, gives an empty string.
    return text.substr(0, i);
}

// One line of a player's name: a line break would put the rest out of the line's box.
std::string oneLine(std::string text) {
    // Each LF and CR becomes one space, so the byte length does not change.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

size_t charCount(const std::string& text) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), which agrees with firstChars
    // on well-formed UTF-8.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A player's name as shown in a box `width` pixels wide: one line, at most `maxChars` characters,
// and when it does not fit, its longest start that fits followed by an ellipsis.
std::string fittedName(const std::string& name, const char* font, float size, double width, size_t maxChars) {
    const std::string whole = oneLine(name);
    std::string text = firstChars(whole, maxChars);
    const std::string path = CCLabelTTF::fontPathForName(font);
    // With no font file to measure against, the name is only cut to maxChars, and no ellipsis is
    // added.
    if (path.empty()) return text;
    auto widthOf = [&](const std::string& s) {
        CCTextBitmap bm;
        // A failed render reports one pixel more than the box, so the text counts as not fitting.
        if (!ccRenderText(s, path, size, CCSize(0, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, bm))
            return width + 1;
        return double(bm.width);
    };
    // Only a name that was neither cut nor too wide is returned bare. A name longer than maxChars
    // always ends in the ellipsis, even when it would fit.
    if (text.size() == whole.size() && widthOf(text) <= width) return text;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // Binary search for the most characters that still fit alongside the ellipsis; mid rounds up,
    // so lo always advances. With 12 characters, mid is 6; if that fits, lo becomes 6 and mid 9;
    // if 9 fails, hi becomes 8 and mid 7.
    size_t lo = 0, hi = charCount(text);
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (widthOf(firstChars(text, mid) + kEllipsis) <= width) lo = mid;
        else hi = mid - 1;
    }
    // When even one character plus the ellipsis is too wide, lo is 0 and only the ellipsis is
    // shown.
    return firstChars(text, lo) + kEllipsis;
}

// A system-font label; with a box, the text sits on the box's bottom, level with the labels
// without one beside it.
RefPtr<CCLabelTTF> ttf(const std::string& text, const char* font, float size, const CCSize& box = CCSize(0, 0)) {
    // A positive box width selects the boxed form with bottom alignment; otherwise the label sizes
    // itself to its text.
    RefPtr<CCLabelTTF> label =
        box.width > 0
            ? CCLabelTTF::labelWithString(text, box, kCCTextAlignmentLeft, kCCVerticalTextAlignmentBottom, font, size)
            : CCLabelTTF::labelWithString(text, font, size);
    // The fallback is an empty label, so callers can set its string, anchor and colour without
    // null checks.
    if (!label) {
        zlog::error("HighScoresMenu: no system font for the rankings");
        label = makeRef<CCLabelTTF>();
        label->init();
    }
    return label;
}

void show(CCNode* node, bool on) {
    if (node) node->setVisible(on);
}

void setTextColor(CCLabelTTF* label, const ccColor3B& c) {
    if (label) label->setColor(c);
}

// The labels of a score line, hidden until its values arrive: the rank ("N." for line ndx) and the
// time anchored at their right ends, the name at its left end in a box of `nameBox`.
struct ScoreLineLabels {
    RefPtr<CCLabelTTF> rank, name, time;
};

// All three labels start hidden with placeholder text. Only the rank's text is final: "1." for ndx
// 0.
ScoreLineLabels hiddenScoreLabels(int ndx, const char* font, float size, const CCSize& nameBox) {
    ScoreLineLabels l;
    l.name = ttf("???", font, size, nameBox);
    // The name grows rightwards from its anchor while the rank and time end at theirs, so the
    // columns line up whatever the text length.
    l.name->setAnchorPoint(ccp(0, 0));
    l.name->setVisible(false);
    l.time = ttf("??.??", font, size);
    l.time->setAnchorPoint(ccp(1, 0));
    l.time->setVisible(false);
    l.rank = ttf(std::to_string(ndx + 1) + ".", font, size);
    l.rank->setAnchorPoint(ccp(1, 0));
    l.rank->setVisible(false);
    return l;
}

// The integer milliseconds of a "level_time", saturated to the range of a time; none when the
// value is not a number.
std::optional<int32_t> millisOf(const nlohmann::json& v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Unsigned values also pass is_number_integer. They are excluded here and capped below at the
    // int32 maximum, instead of being read as signed.
    if (v.is_number_integer() && !v.is_number_unsigned()) return int32_t(std::clamp(v.get<int64_t>(), lo, hi));
    if (v.is_number_unsigned()) return int32_t(std::min<uint64_t>(v.get<uint64_t>(), uint64_t(hi)));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        // Floats are truncated toward zero and then clamped: 1234.9 gives 1234, -1.5 gives -1, and
        // 5e9 gives 2147483647. NaN and the infinities give none.
        return int32_t(std::clamp(std::trunc(d), double(lo), double(hi)));
    }
    // Strings, booleans, null and containers are rejected.
    return std::nullopt;
}

}  // namespace

// ---- the video list ----

namespace {
std::optional<HighScoresMenu::TopVideo> videoEntryOf(const nlohmann::json& e) {
    // An entry must hold user.username as a string, metadata.level_time as a number that millisOf
    // accepts, and video_url as a string. Any other shape rejects the entry; extra fields are
    // ignored.
    if (!e.is_object()) return std::nullopt;
    auto user = e.find("user");
    if (user == e.end() || !user->is_object()) return std::nullopt;
    auto name = user->find("username");
    if (name == user->end() || !name->is_string()) return std::nullopt;
    auto meta = e.find("metadata");
    if (meta == e.end() || !meta->is_object()) return std::nullopt;
    auto time = meta->find("level_time");
    if (time == meta->end()) return std::nullopt;
    std::optional<int32_t> millis = millisOf(*time);
    if (!millis) return std::nullopt;
    auto url = e.find("video_url");
    if (url == e.end() || !url->is_string()) return std::nullopt;
    return HighScoresMenu::TopVideo{name->get<std::string>(), *millis, url->get<std::string>()};
}
}  // namespace

std::optional<std::vector<HighScoresMenu::TopVideo>> HighScoresMenu::topVideosOf(const nlohmann::json& result,
                                                                                 size_t maxVideos) {
    if (!result.is_array()) {
        zlog::warn("rankings: the video list is not a list");
        return std::nullopt;
    }
    std::vector<TopVideo> out;
    for (const nlohmann::json& entry : result) {
        if (out.size() >= maxVideos) break;  // the rest is not shown, so not looked at
        std::optional<TopVideo> v = videoEntryOf(entry);
        // One bad entry among those looked at fails the whole list, not just its own line. An
        // empty array gives an empty list.
        if (!v) {
            zlog::warn("rankings: video entry {} lacks a field or has one of the wrong type", out.size() + 1);
            return std::nullopt;
        }
        out.push_back(std::move(*v));
    }
    return out;
}

// ---- GCRecord ----

RefPtr<GCRecord> GCRecord::recordFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx) {
    auto r = makeRef<GCRecord>();
    r->initFrom(origin, rowLLC, ndx);
    return r;
}

void GCRecord::initFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx) {
    OverlayRow::initFrom(origin, rowLLC);
    const ScoreLineLabels labels = hiddenScoreLabels(ndx, kFont, kFontSize, CCSize(kNameWidth, 28));
    playerName_ = labels.name.get();
    runTime_ = labels.time.get();
    ndxLabel_ = labels.rank.get();
    // The rank ends 65 reference units left of the row's point, the name starts 6 units right of
    // that, and the time ends 238 units right of the point.
    addNode(labels.rank.get(), refOffset(-65, 0));
    addNode(labels.name.get(), refOffset(-59, 0));
    addNode(labels.time.get(), refOffset(238, 0));
}

void GCRecord::onValuesLoaded(const LBScore& entry) {
    show(ndxLabel_, true);
    // The rank label keeps the text it got at construction unless setRank changed it. The name is
    // fitted to its box before it is set.
    playerName_->setString(fittedName(entry.playerName, kFont, kFontSize, kNameWidth, kMaxNameChars));
    show(playerName_, true);
    // The score is read as a leaderboard value and formatted as a time.
    runTime_->setString(ZentTimeScore::initWithGameCenterCore(entry.score).formatTime());
    show(runTime_, true);
}

void GCRecord::onValueNotRecorded() {
    // An empty slot still shows its rank number, with no name or time.
    show(ndxLabel_, true);
    show(playerName_, false);
    show(runTime_, false);
}

void GCRecord::hide() {
    show(ndxLabel_, false);
    show(playerName_, false);
    show(runTime_, false);
}

// Used for the player's own line, whose real rank replaces the number given at construction.
void GCRecord::setRank(int rank) { ndxLabel_->setString(std::to_string(rank) + "."); }

void GCRecord::setHighlighted(bool on) {
    // Only the text colour changes; visibility is left as it was.
    const ccColor3B c = on ? kOwnLine : kWhite;
    setTextColor(ndxLabel_, c);
    setTextColor(playerName_, c);
    setTextColor(runTime_, c);
}

// ---- EPRecord ----

RefPtr<EPRecord> EPRecord::recordFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx) {
    auto r = makeRef<EPRecord>();
    r->initFrom(origin, rowLLC, ndx);
    return r;
}

void EPRecord::initFrom(const CCPoint& origin, const CCPoint& rowLLC, int ndx) {
    OverlayRow::initFrom(origin, rowLLC);
    EPRecord* self = this;  // the button's callback must not keep the record alive
    RefPtr<ZentMenuButon> play =
        ZentMenuButon::buttonWithDelegate([self](CCMenuItem*) { self->playPressed(); }, kPlayImage, kPlayBackground);
    play->setTargetScale(kPlayScale);
    play->setExtraTouchArea(15);
    play->setAnchorPoint(ccp(0, 0));
    RefPtr<CCMenu> menu = CCMenu::menuWithItems({play.get()});
    menu->setAnchorPoint(ccp(0, 0));
    menu->setVisible(false);
    button_ = play.get();
    watchButton_ = menu.get();

    const ScoreLineLabels labels = hiddenScoreLabels(ndx, kFont, kFontSize, CCSize(kNameWidth, 32));
    playerName_ = labels.name.get();
    runTime_ = labels.time.get();
    ndxLabel_ = labels.rank.get();

    addNode(labels.rank.get(), refOffset(0, 0));
    addNode(labels.name.get(), refOffset(5, 0));
    addNode(labels.time.get(), refOffset(346, 0));
    // The play button sits 405 right and 17 up on the reference layout. buttonPos_ adds the row's
    // lower-left corner, so activeArea is in the same coordinates as rowLLC.
    const CCPoint at = refOffset(405, 17);
    addNode(menu.get(), at);
    buttonPos_ = CCPoint(rowLLC.x + at.x, rowLLC.y + at.y);
}

cpBB EPRecord::activeArea() const {
    // A square 140 units on a side, centred on the button. For a button at (600, 300) it spans
    // 530..670 by 230..370.
    return cpBBNew(buttonPos_.x - 70, buttonPos_.y - 70, buttonPos_.x + 70, buttonPos_.y + 70);
}

void EPRecord::playPressed() {
    // The request is counted even when the video service is switched off and nothing plays.
    ++nPlayRequests_;
    if (!Defaults::useEveryPlay()) return;
    // The game and its sound stand still while the video plays; the service's player resumes them
    // when it closes.
    if (CCDirector* director = CCDirector::sharedDirector()) director->pause();
    if (AudioEngine::isStarted()) {
        AudioEngine::instance()->music().pause();
        AudioEngine::instance()->stopAllSounds();
    }
    // The stored entry JSON is passed, not only the URL.
    EveryplayIntegration::playVideo(videoData_);
}

void EPRecord::onValuesLoaded(const std::string& name, const ZentTimeScore& time, const std::string& video,
                              const nlohmann::json& data) {
    // The entry's raw JSON is kept for playPressed, and the URL is kept separately in videoURL_.
    videoData_ = data;
    show(watchButton_, true);
    playerName_->setString(fittedName(name, kFont, kFontSize, kNameWidth, GCRecord::kMaxNameChars));
    show(playerName_, true);
    runTime_->setString(time.formatTime());
    show(runTime_, true);
    show(ndxLabel_, true);
    videoURL_ = video;
}

void EPRecord::onValueNotRecorded() {
    // An empty slot shows only its rank. It has no button, so nothing can be played from it.
    show(ndxLabel_, true);
    show(watchButton_, false);
    show(playerName_, false);
    show(runTime_, false);
}

void EPRecord::hide() {
    show(watchButton_, false);
    show(ndxLabel_, false);
    show(playerName_, false);
    show(runTime_, false);
}

// ---- ConnectionError ----

RefPtr<ConnectionError> ConnectionError::errorFrom(const CCPoint& origin, const CCPoint& rowLLC,
                                                   const std::string& line1, const std::string& line2) {
    auto r = makeRef<ConnectionError>();
    r->initFrom(origin, rowLLC, line1, line2);
    return r;
}

void ConnectionError::initFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& line1,
                               const std::string& line2) {
    OverlayRow::initFrom(origin, rowLLC);
    Localisations* texts = Localisations::instance();
    RefPtr<CCNode> label;
    // With no Localisations instance, the English lines are used.
    if (!texts || texts->inEnglish()) {
        label = CCLabelBMFont::labelWithString(line1 + "\n" + line2, "existence_18_b1.fnt", kCCLabelAutomaticWidth,
                                               kCCTextAlignmentCenter);
    } else {
        // Each line is its own entry of the text table.
        const LocalisedLabel a = texts->translate(line1, 18);
        const LocalisedLabel b = texts->translate(line2, 18);
        // The first translation's font name serves both lines, at the smaller of the two sizes, so
        // neither line is larger than its translation asked for. The box is 400 wide, and its
        // height comes from the text.
        label = CCLabelTTF::labelWithString(a.text + "\n" + b.text, CCSize(400, 0), kCCTextAlignmentCenter,
                                            a.fontName, float(std::min(a.fontSize, b.fontSize)));
    }
    // A missing font leaves an empty node, so the row still has something to show and hide.
    if (!label) {
        zlog::error("HighScoresMenu: no font for \"{}\"", line1);
        label = CCNode::node();
    }
    label->setAnchorPoint(ccp(0.5, 0.5));
    // The row starts hidden and appears only when setVisible is called after a failed load.
    label->setVisible(false);
    label_ = label.get();
    addNode(label.get(), CCPoint(0, 0));
}

void ConnectionError::setVisible(bool on) { show(label_, on); }
// Reports false when no label exists.
bool ConnectionError::visible() const { return label_ && label_->isVisible(); }

// ---- HighScoresMenu ----

bool HighScoresMenu::initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide,
                              CCMenu* menuButtons, MenuOverlayHost* parentMenu) {
    // build runs only after the base overlay set-up has succeeded.
    if (!MenuOverlay::initFrom(from, spritesToHide, menuButtons, parentMenu)) return false;
    build();
    return true;
}

void HighScoresMenu::build() {
    ovSprites_ = OverlaySpriteOrganizer::init();
    ovSprites_->setSpriteLayer(this);
    const CCPoint origin = originOf(sourceButton());
    HighScoresMenu* self = this;  // the buttons' callbacks must not keep the menu alive

    // Video rows are 80 reference units apart, from y 505 downwards: index 1 at 425, index 2 at
    // 345. Each row's watch menu joins buttons_, so the list that buttons() returns includes every
    // play button.
    for (int i = 0; i < kNEPRecords; ++i) {
        RefPtr<EPRecord> r = EPRecord::recordFrom(origin, ref(512, 505 - 80.0 * i), i);
        epRecords_.push_back(r);
        buttons_.push_back(r->watchButton());
        ovSprites_->addOverlaySprite(r.get());
    }
    // Both service buttons stay hidden until their data arrives, and each gets 30 units of extra
    // touch area.
    gameCenterButton_ = ButtonRow::rowFrom(origin, ref(93, 593), "bt_gc_nappi_iso.png", "GAMECENTER", 1.0f,
                                           [self](CCMenuItem*) { self->gcPressed(); });
    gameCenterButton_->button()->setExtraTouchArea(30);
    gameCenterButton_->setVisible(false);
    buttons_.push_back(gameCenterButton_->menu());
    ovSprites_->addOverlaySprite(gameCenterButton_.get());
    everyplayButton_ = ButtonRow::rowFrom(origin, ref(496, 593), "ep_nappi_iso_unity.png", "EVERYPLAY", 1.0f,
                                          [self](CCMenuItem*) { self->epPressed(); });
    everyplayButton_->button()->setExtraTouchArea(30);
    everyplayButton_->setVisible(false);
    buttons_.push_back(everyplayButton_->menu());
    ovSprites_->addOverlaySprite(everyplayButton_.get());

    RefPtr<OverlayRow> divider = OverlayRow::rowFrom(origin, ref(454, 450));
    // A missing divider picture is only logged; the empty row is still registered.
    if (RefPtr<CCSprite> line = CCSprite::spriteWithFile("rajaviiva_2.png")) {
        line->setAnchorPoint(ccp(0.5, 0.5));
        line->setScale(2);
        divider->addNode(line.get(), CCPoint(0, 0));
    } else {
        zlog::error("HighScoresMenu: image rajaviiva_2.png missing");
    }
    ovSprites_->addOverlaySprite(divider.get());

    for (int i = 0; i < kNGCRecords; ++i) {
        // Leaderboard lines are 29.5 reference units apart, from y 518 downwards: index 2 sits at
        // 459.
        RefPtr<GCRecord> r = GCRecord::recordFrom(origin, ref(172, 518 - 29.5 * i), i);
        gcRecords_.push_back(r);
        ovSprites_->addOverlaySprite(r.get());
    }
    // The player's own line, half a line below the ten.
    ownRecord_ = GCRecord::recordFrom(origin, ref(172, 518 - 29.5 * (kNGCRecords + 0.5)), kNGCRecords);
    ownRecord_->setHighlighted(true);
    ovSprites_->addOverlaySprite(ownRecord_.get());

    // Each panel's error row and loading row share one place, x 240 or 684 on the reference
    // layout. The load callbacks hide the loading row and show or hide the error row.
    gcError_ = ConnectionError::errorFrom(origin, ref(240, 384), "Couldn't connect GameCenter servers.",
                                          "Try again later.");
    gcLoading_ = LoadingRow::rowFrom(origin, ref(240, 384));
    ovSprites_->addOverlaySprite(gcError_.get());
    ovSprites_->addOverlaySprite(gcLoading_.get());
    epError_ = ConnectionError::errorFrom(origin, ref(684, 384), "Couldn't connect EveryPlay servers.",
                                          "Try again later.");
    epLoading_ = LoadingRow::rowFrom(origin, ref(684, 384));
    ovSprites_->addOverlaySprite(epError_.get());
    ovSprites_->addOverlaySprite(epLoading_.get());
    // Puts every row straight into the state for the current fade time, before the first tick.
    updateOverlay(fadeTimer());
}

// Returns a copy of the list.
std::vector<CCMenu*> HighScoresMenu::buttons() { return buttons_; }

void HighScoresMenu::gcPressed() {
    // Does nothing before the wrapper exists.
    if (GameCenterWrapper* gc = GameCenterWrapper::instance()) gc->showGameCenter();
}

void HighScoresMenu::epPressed() { EveryplayIntegration::showEveryPlay(); }

void HighScoresMenu::updateOverlay(float time) {
    // The organizer gets the fraction of the fade still to run: time 0 gives 1, half of kFadeTime
    // gives 0.5, and the full kFadeTime gives 0.
    if (ovSprites_) ovSprites_->tick(1 - time / kFadeTime);
}

void HighScoresMenu::hideOverlay() {
    // Holds the menu alive through the base class's hiding and the host's notification.
    RefPtr<HighScoresMenu> keep(this);
    MenuOverlay::hideOverlay();
    // The host is told only after the base class has hidden the menu.
    if (MenuOverlayHost* host = parentMenu()) host->onHighScoresHidden();
}

void HighScoresMenu::onScoresLoaded() {
    // Every callback that changes the rows takes lock_, so two results never fill them at once.
    std::lock_guard hold(lock_);
    gcError_->setVisible(false);
    gcLoading_->setVisible(false);
    GameCenterWrapper* gc = GameCenterWrapper::instance();
    LeaderBoardData* data = gc ? gc->currentLBData() : nullptr;
    // Missing leaderboard data is handled as a failed load. The lock is already held, hence the
    // Locked variant.
    if (!data) {
        gameCenterLoadFailedLocked();
        return;
    }
    gameCenterButton_->setVisible(true);
    lastFlash_ = ButtonFlashSequence::init();
    lastFlash_->addButtonToSequence(gameCenterButton_->button(), 0.1f);
    const std::vector<LBScore>& scores = data->loadedScores();
    const std::optional<int> ownRank = data->localPlayerRank();
    for (size_t i = 0; i < gcRecords_.size(); ++i) {
        GCRecord* r = gcRecords_[i].get();
        // Lines beyond the loaded scores show only their rank.
        if (scores.size() > i) r->onValuesLoaded(scores[i]);
        else r->onValueNotRecorded();
        // A line is highlighted only when it holds a score and its position equals the player's
        // rank; for rank 3, that is the third line.
        r->setHighlighted(ownRank && *ownRank == int(i) + 1 && scores.size() > i);
    }
    // The player's own line when the player ranks beyond the lines shown.
    const std::optional<LBScore>& own = data->localPlayerScore();
    if (own && ownRank && *ownRank > int(std::min(scores.size(), gcRecords_.size()))) {
        ownRecord_->setRank(*ownRank);
        ownRecord_->onValuesLoaded(*own);
    } else {
        ownRecord_->hide();
    }
    lastFlash_->launchSequence();
}

void HighScoresMenu::onGameCenterLoadFailed() {
    std::lock_guard hold(lock_);
    gameCenterLoadFailedLocked();
}

// Callers must hold lock_. Hides every leaderboard line and the own line, and shows the error in
// place of the loading row.
void HighScoresMenu::gameCenterLoadFailedLocked() {
    gcError_->setVisible(true);
    gcLoading_->setVisible(false);
    for (auto& r : gcRecords_) r->hide();
    ownRecord_->hide();
}

void HighScoresMenu::onTopVideosLoaded(const nlohmann::json& videos) {
    bool read = false;
    {
        std::lock_guard hold(lock_);
        // The lock is released before onLoadFailed, which takes it again itself.
        read = readVideoResultsLocked(videos);
    }
    if (!read) onLoadFailed();
}

void HighScoresMenu::onLoadFailed() {
    std::lock_guard hold(lock_);
    videoLoadFailedLocked();
}

// Callers must hold lock_. Clearing the active area drops the play buttons' tap zone along with
// the hidden lines.
void HighScoresMenu::videoLoadFailedLocked() {
    epError_->setVisible(true);
    epLoading_->setVisible(false);
    for (auto& r : epRecords_) r->hide();
    setActiveArea(nullptr);
}

bool HighScoresMenu::readVideoResults(const nlohmann::json& result) {
    std::lock_guard hold(lock_);
    return readVideoResultsLocked(result);
}

bool HighScoresMenu::readVideoResultsLocked(const nlohmann::json& result) {
    // A non-array result changes nothing here. An array hides the loading and error rows and shows
    // the service button before its entries are checked. If an entry is bad, the caller then shows
    // the error and hides every line.
    if (!result.is_array()) {
        zlog::warn("rankings: the video list is not a list");
        return false;
    }
    epError_->setVisible(false);
    epLoading_->setVisible(false);
    everyplayButton_->setVisible(true);
    RefPtr<ButtonFlashSequence> flash = ButtonFlashSequence::init();
    flash->addButtonToSequence(everyplayButton_->button(), 0.1f);
    // A malformed entry fails the whole list (the failure then hides every line).
    std::optional<std::vector<TopVideo>> list = topVideosOf(result, epRecords_.size());
    if (!list) return false;

    // The active area grows to the bounding box of every filled row's square. Buttons at (600,
    // 300) and (600, 220) give 530..670 by 150..370.
    std::optional<cpBB> area;
    for (size_t i = 0; i < list->size(); ++i) {
        const TopVideo& v = (*list)[i];
        EPRecord* r = epRecords_[i].get();
        // result[i] is the raw entry the video came from. topVideosOf keeps entries in order and
        // stops at the first rejected one, so the indexes match.
        r->onValuesLoaded(v.name, ZentTimeScore::initWithMillis(v.millis), v.url, result[i]);
        area = area ? cpBBMerge(*area, r->activeArea()) : r->activeArea();
        // The first play button gets 0.4 in the sequence and each later one 0.07, after the
        // service button's 0.1.
        flash->addButtonToSequence(r->button(), i == 0 ? 0.4f : 0.07f);
    }
    // Slots past the end of the list show only their rank.
    for (size_t i = list->size(); i < epRecords_.size(); ++i) epRecords_[i]->onValueNotRecorded();
    // Taps near a play button do not close the menu; with no videos no tap counts as inside.
    setActiveArea(area ? BBWrapper::wrap(*area).get() : nullptr);
    // This sequence replaces whatever flash sequence the menu held before, including the
    // leaderboard's.
    lastFlash_ = flash;
    flash->launchSequence();
    return true;
}
