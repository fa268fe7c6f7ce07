#pragma once
// The end credits of the final boss level. The level scene adds the screen, hidden; the level's script
// fires "SHOW_CREDITS" and from then on the screen draws itself and moves a column of sections up by
// 110 pixels a second, one step per drawn frame whatever the world does (but not while the game is
// inactive and its director paused): a title, pictures, the team, the sounds and music, the special
// thanks, the thanks and the tools. Once the column has moved 5000 pixels it waits a second, fades
// the screen to black and goes back to the world map.
//
// Each section hangs down from its start (labels and pictures are anchored at their top); the first
// one starts 20 pixels below the screen's lower edge and each following one below the one before it
// with its padding. Texts are system-font labels, translated through the game's text table (a text the
// table lacks shows as written).
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "framework/CCLayer.h"

class CCLabelTTF;
class CCSprite;

// One section of the credits column, placed at (0, startOffset) and moved up from there.
class CreditsSection : public CCNode {
public:
    // Stores the start and places the section at (0, y).
    void setStartOffset(float y);
    float startOffset() const { return startOffset_; }
    float sectionHeight() const { return sectionHeight_; }
    void setSectionHeight(float h) { sectionHeight_ = h; }
    float extraPadding() const { return extraPadding_; }
    void setExtraPadding(float p) { extraPadding_ = p; }
    // The space below the section.
    virtual float bottomPadding() const { return extraPadding_ + 100; }
    // Lays the section out before it is placed.
    virtual void makeReady() {}

protected:
    float sectionHeight_ = 0;
    float startOffset_ = 0;
    float extraPadding_ = 0;
};

// One picture, centred, its top at the section's start.
class ImageSection : public CreditsSection {
public:
    static RefPtr<ImageSection> initWithImg(const std::string& file);
    float bottomPadding() const override { return 100; }
    CCSprite* sprite() const { return sprite_.get(); }

private:
    RefPtr<CCSprite> sprite_;
};

// A title with lists of name and description labels.
class TextSection : public CreditsSection {
public:
    static constexpr const char* kFontName = "Thonburi";

    // The width the sections lay their content out over: the screen width in pixels.
    static float layoutWidth();
    // A system-font label of the text, translated; the text as written when the table lacks it.
    static RefPtr<CCLabelTTF> createLabel(const std::string& text, float size);

    virtual void addName(const std::string& name, const std::string& description);
    virtual void addName(const std::string& name, const std::string& description, const std::string& desc2);

    void makeReady() override { sectionHeight_ = orderItems(); }
    // Lays the labels out and answers the section's height (-1 here).
    virtual float orderItems() { return -1; }
    virtual float nameFontSize() const { return 24; }
    virtual float descriptionFontSize() const { return 24; }
    virtual float titleFontSize() const { return 48; }

    const std::vector<RefPtr<CCLabelTTF>>& nameLabels() const { return nameLabels_; }
    // In the order they were added; a name added with an empty description has a null entry.
    const std::vector<RefPtr<CCLabelTTF>>& descriptionLabels() const { return descriptionLabels_; }
    CCLabelTTF* titleLabel() const { return titleLabel_.get(); }

protected:
    // Made by the subclasses' factories, after which the title is set with initWithTitle.
    void initWithTitle(const std::string& title);
    static float heightOf(CCNode* label);
    void addDescription(const std::string& text);

    std::vector<RefPtr<CCLabelTTF>> nameLabels_;
    std::vector<RefPtr<CCLabelTTF>> descriptionLabels_;
    RefPtr<CCLabelTTF> titleLabel_;
};

// The title alone, large.
class TitleSection : public TextSection {
public:
    static RefPtr<TitleSection> initWithTitle(const std::string& title);
    float titleFontSize() const override { return 56; }
    float orderItems() override;
};

// Members side by side, each a name and up to two descriptions.
class TeamSection : public TextSection {
public:
    static RefPtr<TeamSection> initWithTitle(const std::string& title);
    float nameFontSize() const override { return 32; }
    float descriptionFontSize() const override { return 20; }
    float orderItems() override;

    // A member shown by name only.
    void addName(const std::string& name);
    void addName(const std::string& name, const std::string& description) override;
    void addName(const std::string& name, const std::string& description, const std::string& desc2) override;
    size_t memberCount() const { return descriptionCounts_.size(); }

private:
    // How many descriptions each member has, so each finds its own in descriptionLabels.
    std::vector<int> descriptionCounts_;
};

// Lines of a name on the left and a description on the right.
class ThanksSection : public TextSection {
public:
    static RefPtr<ThanksSection> initWithTitle(const std::string& title);
    float orderItems() override;
};

class CreditsScreen : public CCLayer, public EventListener {
public:
    static constexpr const char* kShowEvent = "SHOW_CREDITS";
    static constexpr float kScrollLength = 5000;
    static constexpr float kStep = 1.8333334f;  // 110 pixels a second at 60 frames a second
    static constexpr float kEndWait = 1;

    static RefPtr<CreditsScreen> node();
    bool init() override;

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void visit() override;
    void draw() override;
    // One step of the column: called from the draw step, once per drawn frame, while enabled.
    void tick();
    // The fade to black is done: back to the world map.
    void fadedOut();

    const std::vector<RefPtr<CreditsSection>>& scrollingItems() const { return scrollingItems_; }
    float totalOffset() const { return totalOffset_; }
    bool endReached() const { return endReached_; }
    float endWaitTimer() const { return endWaitTimer_; }
    bool fadeCalled() const { return fadeCalled_; }
    bool enabled() const { return enabled_; }

private:
    void addSection(CreditsSection* section, float extraPadding);
    void layOut();

    std::vector<RefPtr<CreditsSection>> scrollingItems_;
    float totalOffset_ = 0;
    bool endReached_ = false;
    float endWaitTimer_ = 0;
    bool fadeCalled_ = false;
    bool enabled_ = false;
};
