/*
 * Builds a full-screen, darkened layer that lists one leaderboard as lines of text and closes on
 * the first tap. overlayWithScores fills lines_ in this order: a title, one entry per score, a
 * placeholder when there are no scores, the local player's own entry when no listed name matches,
 * and a close hint. It then calls build() to lay them out and turns on swallowing touch handling.
 * Any touch goes to close(), which runs only once: it turns touch off, detaches the layer and
 * calls the owner's callback.
 */
#include "ui/LeaderboardOverlay.h"

#include <fmt/format.h>

#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "progress/ZentTimeScore.h"

namespace {
constexpr const char* kFont = "existence_20_b1.fnt";
constexpr const char* kTitleFont = "existence_32_b1.fnt";

// Cuts a UTF-8 text to at most `n` characters, never inside one.
std::string cut(const std::string& text, size_t n) {
    // Counts whole UTF-8 characters by stepping over each one's bytes. For example, "Annabel" with
    // n = 3 stops at i = 3, and because text remains it returns "Ann...".
    size_t chars = 0, i = 0;
    while (i < text.size() && chars < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: below 0x80 is one byte, 110xxxxx is two, 1110xxxx is
        // three and 11110xxx is four. A continuation byte or any other byte counts as a one-byte
        // character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut short at the end of the text counts as one byte, so i never passes
        // text.size() and substr stays in range.
        if (i + len > text.size()) len = 1;
        i += len;
        ++chars;
    }
    // The ellipsis is added only when characters were left over, so a name of exactly n characters
    // comes back unchanged.
    return i < text.size() ? text.substr(0, i) + "..." : text;
}
}  // namespace

// The score value goes through ZentTimeScore::initWithGameCenterCore and is formatted as a time,
// after the rank and the shortened name.
std::string LeaderboardOverlay::entryText(const LeaderboardScore& score) {
    return fmt::format("{}. {}  {}", score.rank, cut(score.playerName, kMaxNameLength),
                       ZentTimeScore::initWithGameCenterCore(score.score).formatTime());
}

RefPtr<LeaderboardOverlay> LeaderboardOverlay::overlayWithScores(const std::string& levelName,
                                                                 const LeaderboardScores& scores,
                                                                 const std::string& localPlayer,
                                                                 std::function<void()> closed) {
    RefPtr<LeaderboardOverlay> overlay(new LeaderboardOverlay());
    const CCSize size = CCDirector::sharedDirector()->winSize();
    // The colour is black at alpha 200 of 255, so the running scene stays faintly visible.
    overlay->initWithColor(ccColor4B{0, 0, 0, 200}, size.width, size.height);
    overlay->closed_ = std::move(closed);
    overlay->lines_.push_back(levelName.empty() ? std::string("LEADERBOARD") : "LEADERBOARD: " + levelName);
    bool ownShown = false;
    for (const LeaderboardScore& s : scores.scores) {
        overlay->lines_.push_back(entryText(s));
        // The local player's entry counts as already shown only when the scores carry a local
        // entry and some listed name equals localPlayer. Names are compared exactly.
        ownShown = ownShown || (scores.localPlayerScore && s.playerName == localPlayer);
    }
    if (scores.scores.empty()) overlay->lines_.push_back("NO TIMES YET");
    // The extra entry is appended after the listed scores, so it appears below them.
    if (scores.localPlayerScore && !ownShown) overlay->lines_.push_back(entryText(*scores.localPlayerScore));
    overlay->lines_.push_back("TAP TO CLOSE");
    // build() must run after lines_ is complete, because the spacing depends on the number of
    // lines.
    overlay->build();
    overlay->setTouchMode(kCCTouchesOneByOne);
    overlay->setTouchPriority(kTouchPriority);
    overlay->setSwallowsTouches(true);
    overlay->setIsTouchEnabled(true);
    return overlay;
}

void LeaderboardOverlay::build() {
    const CCSize size = contentSize();
    // The height is split into one more slot than the lines plus one below them. For example, 5
    // lines on a 320-high layer give a step of 320/7 ≈ 45.7. The title then sits at 274.3 and the
    // last line at 91.4.
    const double step = size.height / double(lines_.size() + 2);
    for (size_t i = 0; i < lines_.size(); ++i) {
        RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(lines_[i], i == 0 ? kTitleFont : kFont);
        if (!label) continue;  // a missing font leaves the line out rather than failing the screen
        label->setPosition(size.width / 2, size.height - step * double(i + 1));
        addChild(label.get());
    }
}

bool LeaderboardOverlay::ccTouchBegan(CCTouch*, CCEvent*) {
    close();
    // Returning true claims the touch, and with swallowing on it never reaches the layers below.
    return true;
}

void LeaderboardOverlay::close() {
    // After the first close, closed_ is empty and the layer has no parent, so later taps do
    // nothing.
    if (!closed_ && !parent()) return;
    // This holds a reference so that removeFromParent cannot destroy the overlay before the
    // callback runs.
    RefPtr<LeaderboardOverlay> keep(this);
    // The callback is moved out and closed_ is cleared before the call, so a close() made from
    // inside the callback finds nothing left to do.
    std::function<void()> closed = std::move(closed_);
    closed_ = nullptr;
    setIsTouchEnabled(false);
    if (parent()) removeFromParent();
    if (closed) closed();
}
