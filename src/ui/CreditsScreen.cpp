/*
 * Builds and rolls the end credits. init registers for the show event, builds the sections in
 * order with their extra paddings, and calls layOut. layOut has each section lay out its labels
 * and report its height, then stacks the sections downward from 20 pixels below the start. Nothing
 * is visited or drawn until the event enables the screen. After that, each draw that finds the
 * director running calls tick, which moves every section up one step. When the total reaches the
 * scroll length, tick snaps the sections to their final places, counts down the end wait, asks the
 * fade controller to fade out, and fadedOut then shows the world map.
 */
#include "ui/CreditsScreen.h"

#include <algorithm>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCSprite.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"
#include "ui/FadeController.h"

// ---- sections --------------------------------------------------------------------------------------

void CreditsSection::setStartOffset(float y) {
    startOffset_ = y;
    // Sections below the start get a negative y. The final snap in tick is measured from this
    // stored start.
    setPositionInPixels(CCPoint(0, y));
}

RefPtr<ImageSection> ImageSection::initWithImg(const std::string& file) {
    RefPtr<ImageSection> s = makeRef<ImageSection>();
    s->sprite_ = CCSprite::spriteWithFile(file);
    // A missing picture leaves the section empty with height 0, so it takes up only its padding.
    if (!s->sprite_) {
        zlog::error("CreditsScreen: picture {} missing", file);
        return s;
    }
    // The picture hangs from its top centre, centred across the layout width.
    s->sprite_->setAnchorPoint(CCPoint(0.5, 1));
    s->sprite_->setPositionInPixels(CCPoint(TextSection::layoutWidth() / 2, 1));
    s->addChild(s->sprite_.get());
    // ImageSection keeps the base makeReady, which does nothing, so this height is the one layOut
    // reads.
    s->sectionHeight_ = static_cast<float>(s->sprite_->contentSizeInPixels().height);
    return s;
}

// The screen width times the device zoom gives the width in pixels.
float TextSection::layoutWidth() { return static_cast<float>(Defaults::screenWidth()) * GLHelper::deviceZoom(); }

// A null label counts as zero height, so a label that failed to load takes no space.
float TextSection::heightOf(CCNode* label) { return label ? static_cast<float>(label->contentSizeInPixels().height) : 0; }

RefPtr<CCLabelTTF> TextSection::createLabel(const std::string& text, float size) {
    std::string shown = text;
    // In English, with no localisations, or when the translation is empty, the text is shown as
    // written.
    if (Localisations* l = Localisations::instance(); l && !l->inEnglish()) {
        std::string translated = l->translate(text);
        if (!translated.empty()) shown = std::move(translated);
    }
    RefPtr<CCLabelTTF> label = CCLabelTTF::labelWithString(shown, kFontName, size);
    if (!label) zlog::error("CreditsScreen: cannot show \"{}\"", shown);
    return label;
}

void TextSection::initWithTitle(const std::string& title) {
    titleLabel_ = createLabel(title, titleFontSize());
    if (titleLabel_) addChild(titleLabel_.get());
}

void TextSection::addDescription(const std::string& text) {
    // An empty description still pushes a null entry, so the descriptions stay in the order the
    // names were added.
    RefPtr<CCLabelTTF> label = text.empty() ? nullptr : createLabel(text, descriptionFontSize());
    if (label) addChild(label.get());
    descriptionLabels_.push_back(label);
}

void TextSection::addName(const std::string& name, const std::string& description) {
    RefPtr<CCLabelTTF> label = createLabel(name, nameFontSize());
    if (label) addChild(label.get());
    // The label is pushed even when null, so the name indices stay aligned with the descriptions
    // and counts.
    nameLabels_.push_back(label);
    addDescription(description);
}

void TextSection::addName(const std::string& name, const std::string& description, const std::string& desc2) {
    // The qualified call skips TeamSection's override. Without it, a team member would push a
    // description count of 1 here and another of 2 afterwards, and the counts would no longer
    // match the names.
    TextSection::addName(name, description);
    addDescription(desc2);
}

RefPtr<TitleSection> TitleSection::initWithTitle(const std::string& title) {
    RefPtr<TitleSection> s = makeRef<TitleSection>();
    s->TextSection::initWithTitle(title);
    return s;
}

float TitleSection::orderItems() {
    // With no title the section has height 0.
    if (!titleLabel_) return 0;
    titleLabel_->setAnchorPoint(CCPoint(0.5, 1));
    titleLabel_->setPositionInPixels(CCPoint(layoutWidth() / 2, 0));
    return heightOf(titleLabel_.get());
}

RefPtr<TeamSection> TeamSection::initWithTitle(const std::string& title) {
    RefPtr<TeamSection> s = makeRef<TeamSection>();
    s->TextSection::initWithTitle(title);
    return s;
}

void TeamSection::addName(const std::string& name) {
    RefPtr<CCLabelTTF> label = createLabel(name, nameFontSize());
    if (label) addChild(label.get());
    nameLabels_.push_back(label);
    // A count of 0 keeps the counts parallel with the names.
    descriptionCounts_.push_back(0);
}

void TeamSection::addName(const std::string& name, const std::string& description) {
    TextSection::addName(name, description);
    descriptionCounts_.push_back(1);
}

void TeamSection::addName(const std::string& name, const std::string& description, const std::string& desc2) {
    TextSection::addName(name, description, desc2);
    descriptionCounts_.push_back(2);
}

float TeamSection::orderItems() {
    const float w = layoutWidth();
    if (titleLabel_) {
        titleLabel_->setAnchorPoint(CCPoint(0.5, 1));
        titleLabel_->setPositionInPixels(CCPoint(w / 2, 0));
    }
    // Names start 46 pixels below the title.
    const float f = heightOf(titleLabel_.get()) + 46;
    const size_t n = std::min(nameLabels_.size(), descriptionCounts_.size());
    float tallest = 0;
    size_t nextDescription = 0;
    for (size_t i = 0; i < n; ++i) {
        // Columns are spread evenly: with n = 3 and w = 960, x is 240, 480 and 720.
        const float x = w / float(n + 1) * float(i + 1);
        CCLabelTTF* name = nameLabels_[i].get();
        if (name) {
            name->setAnchorPoint(CCPoint(0.5, 1));
            name->setPositionInPixels(CCPoint(x, -f));
        }
        const float h = heightOf(name);
        float column = h;
        // Both offsets are measured from the name's bottom. The second description sits 52 below
        // the name, not below the first description.
        const float offsets[2] = {20, 52};
        // nextDescription walks the descriptions in the order they were added, and each member
        // takes as many as its count, up to two.
        for (int d = 0; d < descriptionCounts_[i] && d < 2 && nextDescription < descriptionLabels_.size(); ++d) {
            CCLabelTTF* desc = descriptionLabels_[nextDescription++].get();
            if (desc) {
                desc->setAnchorPoint(CCPoint(0.5, 1));
                desc->setPositionInPixels(CCPoint(x, -f - h - offsets[d]));
            }
            // With a name 32 high and two descriptions 20 high each, the column is 32 + (20 + 20)
            // + (20 + 52) = 144.
            column += heightOf(desc) + (d == 0 ? offsets[0] : offsets[1]);
        }
        tallest = std::max(tallest, column);
    }
    // The section's height is where the names start plus the tallest column.
    return f + tallest;
}

RefPtr<ThanksSection> ThanksSection::initWithTitle(const std::string& title) {
    RefPtr<ThanksSection> s = makeRef<ThanksSection>();
    s->TextSection::initWithTitle(title);
    return s;
}

float ThanksSection::orderItems() {
    const float w = layoutWidth();
    // An iPad x of 100, converted to this screen, is the names' left margin and the descriptions'
    // right margin.
    const float c = static_cast<float>(Defaults::screenPosFromIpadCoords(CCPoint(100, 0)).x);
    if (titleLabel_) {
        titleLabel_->setAnchorPoint(CCPoint(0.5, 1));
        titleLabel_->setPositionInPixels(CCPoint(w / 2, 0));
    }
    // y grows as a positive distance and is placed as -y, so the rows go downward.
    float y = heightOf(titleLabel_.get()) + 46;
    for (size_t i = 0; i < nameLabels_.size(); ++i) {
        CCLabelTTF* name = nameLabels_[i].get();
        if (name) {
            name->setAnchorPoint(CCPoint(0, 1));
            name->setPositionInPixels(CCPoint(c, -y));
        }
        // Name i is paired with description i, which holds only while each name added exactly one
        // description, null or not.
        if (i < descriptionLabels_.size() && descriptionLabels_[i]) {
            descriptionLabels_[i]->setAnchorPoint(CCPoint(1, 1));
            descriptionLabels_[i]->setPositionInPixels(CCPoint(w - c, -y));
        }
        // Each row advances by the name's height alone.
        y += heightOf(name) + 8;
    }
    return y;
}

// ---- the screen ------------------------------------------------------------------------------------

namespace {

// One row of a thanks section: name on the left, text on the right.
struct Line {
    const char* name;
    const char* reason;
};

const Line kSpecialThanks[] = {
    {"Our families", "(for their patience)"},
    {"Our play testers", "(for falling a thousand times)"},
    {"Our friends", "(for the ideas)"},
    {"Everyone who played early builds", "(for the feedback)"},
    {"The team", "(for the long nights)"},
};

// An empty reason gives a null description, so that row shows only its name.
const Line kThanks[] = {
    {"Our parents", "(for everything)"},
    {"Our partners", "(for waiting)"},
    {"Our children", "(for the drawings)"},
    {"The neighbours", "(for the quiet)"},
    {"Our old teachers", ""},
    {"The local game makers' evenings", "(for the talks)"},
    {"The open-source community", "(for the tools)"},
    {"The library maintainers", "(for their code)"},
    {"The font makers", "(for the letters)"},
    {"Our first players", "(for the bug reports)"},
    {"The coffee shop downstairs", "(for the coffee)"},
    {"The pizza place around the corner", "(for the late dinners)"},
    {"Our landlord", "(for the patience)"},
    {"Our friends' families", ""},
    {"The studio cat", "(for sitting on the keyboard)"},
    {"Everyone who wrote to us", "(for the kind words)"},
    {"The testers of the last week", "(for staying up)"},
    {"Anyone we forgot", "(sorry!)"},
    {"You", "(for playing)"},
};

// Here both columns are names, the second one on the right.
const Line kTools[] = {
    {"Our own 2D framework", "Chipmunk physics"},
    {"Our level editor", "FreeType fonts"},
    {"Our video bridge", "Our analytics hooks"},
};

}  // namespace

RefPtr<CreditsScreen> CreditsScreen::node() {
    RefPtr<CreditsScreen> s = makeRef<CreditsScreen>();
    s->init();
    return s;
}

void CreditsScreen::addSection(CreditsSection* section, float extraPadding) {
    // The padding is read later by bottomPadding. ImageSection's override ignores it and always
    // answers 100.
    section->setExtraPadding(extraPadding);
    scrollingItems_.emplace_back(section);
}

bool CreditsScreen::init() {
    CCLayer::init();
    // Without an event system the screen is never enabled.
    if (EventSystem* events = EventSystem::instance()) events->registerListener(this, kShowEvent);

    // An extra padding of -30 leaves a bottom padding of 70.
    addSection(TitleSection::initWithTitle("CREDITS").get(), -30);
    addSection(ImageSection::initWithImg("latauskuvat_dw_08.png").get(), 0);
    RefPtr<TeamSection> team = TeamSection::initWithTitle("The team");
    team->addName("Design", "The team", "Levels");
    team->addName("Code", "The team", "Physics");
    team->addName("Art", "The team", "Animation");
    addSection(team.get(), -40);
    addSection(ImageSection::initWithImg("latauskuvat_05_2.png").get(), 0);
    RefPtr<TeamSection> sounds = TeamSection::initWithTitle("Sounds / Music");
    sounds->addName("Sound: the team");
    sounds->addName("Music: the team");
    addSection(sounds.get(), -70);
    addSection(ImageSection::initWithImg("latauskuvat_dw_04.png").get(), 0);
    RefPtr<ThanksSection> special = ThanksSection::initWithTitle("Special Thanks");
    for (const Line& l : kSpecialThanks) special->addName(l.name, l.reason);
    addSection(special.get(), 0);
    addSection(ImageSection::initWithImg("latauskuvat_dw_06.png").get(), 0);
    RefPtr<ThanksSection> thanks = ThanksSection::initWithTitle("Thanks");
    for (const Line& l : kThanks) thanks->addName(l.name, l.reason);
    addSection(thanks.get(), 0);
    addSection(ImageSection::initWithImg("latauskuvat_dw_02.png").get(), 0);
    RefPtr<ThanksSection> tools = ThanksSection::initWithTitle("Tools and Engines");
    for (const Line& l : kTools) tools->addName(l.name, l.reason);
    // An extra padding of 170 gives a 270-pixel gap before the last picture.
    addSection(tools.get(), 170);
    addSection(ImageSection::initWithImg("latauskuvat_dw_03.png").get(), 0);

    // Sections are stacked only once, after all of them have been added.
    layOut();
    return true;
}

void CreditsScreen::layOut() {
    // With o starting at 20 and a title 60 high plus 70 of padding, the next section starts at
    // -150.
    float o = 20;
    for (const RefPtr<CreditsSection>& s : scrollingItems_) {
        // makeReady must run before the height is read, because it sets the height from the
        // layout.
        s->makeReady();
        addChild(s.get());
        s->setStartOffset(-o);
        o += s->sectionHeight() + s->bottomPadding();
    }
}

void CreditsScreen::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // The event only ever enables the screen.
    if (eventName == kShowEvent) enabled_ = true;
}

void CreditsScreen::visit() {
    // Skipping the visit keeps all sections undrawn while the screen is hidden.
    if (enabled_) CCLayer::visit();
}

void CreditsScreen::draw() {
    if (!enabled_) return;
    // While the game is inactive (the window has lost its focus) the director is paused and the
    // level stands still: so do the credits, which would otherwise roll unseen to their end and
    // leave for the map before the level's own ending.
    if (!CCDirector::sharedDirector()->isPaused()) tick();
    CCLayer::draw();
}

void CreditsScreen::tick() {
    if (fadeCalled_) return;
    if (endReached_) {
        // Each call subtracts a fixed 1/60, so kEndWait 1 means 60 drawn frames.
        endWaitTimer_ -= 1.0f / 60.0f;
        if (endWaitTimer_ < 0) {
            // The flag is set first, so the fade is asked for only once and every later tick
            // returns at the top.
            fadeCalled_ = true;
            if (FadeController* fade = FadeController::instance()) {
                // The callback holds the screen weakly; if the screen has been released by the
                // time the fade ends, nothing happens.
                WeakRef<CreditsScreen> self(this);
                fade->fadeOutHideLoadingImgOpacity(
                    [self] {
                        if (CreditsScreen* s = self.get()) s->fadedOut();
                    },
                    true, 1.0f);
            }
        }
        return;
    }
    // At 1.8333334 a step, 5000 pixels take 2728 steps.
    totalOffset_ += kStep;
    endReached_ = totalOffset_ >= kScrollLength;
    if (endReached_) endWaitTimer_ = kEndWait;
    for (const RefPtr<CreditsSection>& s : scrollingItems_) {
        // Each step adds a fixed literal to the current position. The final step puts each section
        // exactly kScrollLength above its start.
        if (endReached_)
            s->setPositionInPixels(CCPoint(0, s->startOffset() + kScrollLength));
        else
            s->setPositionInPixels(CCPoint(0, s->positionInPixels().y + 1.8333333f));
    }
}

void CreditsScreen::fadedOut() { GameSimulationLayer::showWorldMap(); }
