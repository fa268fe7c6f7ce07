/*
 * Builds the replay overlay of the level-end menu. The gold, upload and watch buttons each sit in
 * their own CCMenu with a label beside them, and updateOverlay places and fades them around the
 * button the overlay opened from. Each tick, updateEnabledStatuses disables gold and upload once
 * the current video has begun uploading and copies each button's color to its label. Gold and
 * upload either open the service's view for a video already recorded or replay the run with
 * recording settings. Watch and record replay with their own settings. The level and gestures come
 * from the parent menu or from the running simulation layer.
 */
#include "replay/ReplayMenu.h"

#include <algorithm>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "app/Localisations.h"
#include "framework/CCDirector.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "replay/EveryplayIntegration.h"
#include "replay/EveryplayRunData.h"
#include "input/GestureControllerBase.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"

namespace {

constexpr const char* kLabelFont = "existence_24_b1.fnt";
// The size passed to each translation. The label uses the font and size that the last line's
// translation answers.
constexpr int kTranslatedSize = 22;

// The bundle's path of a menu picture, or the bare name when the lookup finds nothing.
std::string imagePath(const char* file) {
    std::string name(file);
    // "a.b.png" gives base "a.b". A name without a dot keeps its whole text, since substr up to
    // npos takes everything.
    const std::string base = name.substr(0, name.rfind('.'));
    return CrossPlatformPaths::crossplatformPathFor(base, "png", "../sprites").value_or(name);
}

RefPtr<CCNode> englishLabel(const std::string& text) {
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(text, kLabelFont);
    // If the font fails, the caller gets a plain node instead of a label.
    if (label) return label;
    return CCNode::node();
}

// The bitmap-font label in English, else the translation in the system font.
RefPtr<CCNode> rowLabel(const std::string& text) {
    Localisations* texts = Localisations::instance();
    // Without a translation table, or in English, the bitmap font shows the text as given.
    if (!texts || texts->inEnglish()) return englishLabel(text);
    // Each line is a text of its own in the translation table.
    std::string shown;
    LocalisedLabel last;
    size_t start = 0;
    // `<=` also runs once for an empty text, and once more for the empty piece after a final
    // newline. Example: "a\nb" translates "a" and "b" and joins them with a newline.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        last = texts->translate(std::string_view(text).substr(start, end - start), kTranslatedSize);
        if (!shown.empty()) shown += '\n';
        shown += last.text;
        start = end + 1;
    }
    // The font name and size of the last line's translation apply to every line.
    RefPtr<CCLabelTTF> label = CCLabelTTF::labelWithString(shown, last.fontName, float(last.fontSize));
    if (label) return label;
    return englishLabel(text);
}

void setLook(CCNode* node, uint8_t opacity, float scale) {
    if (!node) return;
    node->setScale(scale);
    // Only nodes with color and opacity support take the opacity; every node takes the scale.
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) rgba->setOpacity(opacity);
}

}  // namespace

bool ReplayMenu::initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                          MenuOverlayHost* parentMenu, bool goldRecordEnabled, bool everyPlayEnabled,
                          bool localReplayEnabled) {
    if (!MenuOverlay::initFrom(from, spritesToHide, menuButtons, parentMenu)) return false;
    // The source button's height in pixels, the unit of every offset in updateOverlay. It is 0
    // without a source.
    buttonHeight_ = from ? float(from->contentSizeInPixels().height) : 0.0f;
    goldEnabled_ = goldRecordEnabled;
    epEnabled_ = everyPlayEnabled;
    localEnabled_ = localReplayEnabled;

    goldReplay_ = makeButton(&ReplayMenu::goldReplayPushed, kGoldImage);
    epReplay_ = makeButton(&ReplayMenu::everyPlayPushed, kUploadImage);
    localReplay_ = makeButton(&ReplayMenu::localReplayPushed, kWatchImage);
    recordReplay_ = makeButton(&ReplayMenu::recordReplayPushed, kRecordImage);
    // Each menu becomes a child and an entry of buttons_. This order sets the stacking in
    // updateOverlay.
    for (ZentMenuButon* b : {goldReplay_.get(), epReplay_.get(), localReplay_.get()}) {
        RefPtr<CCMenu> menu = CCMenu::menuWithItems({b});
        menu->setAnchorPoint(ccp(0.5, 0));
        menu->alignItemsHorizontally();
        buttons_.push_back(menu);
        addChild(menu.get());
    }
    recordMenu_ = CCMenu::menuWithItems({recordReplay_.get()});
    recordMenu_->setAnchorPoint(ccp(0.5, 0));
    recordMenu_->alignItemsHorizontally();

    goldReplay_->setIsEnabled(goldRecordEnabled);
    epReplay_->setIsEnabled(everyPlayEnabled);
    localReplay_->setIsEnabled(localReplayEnabled);
    // The record button follows the local replay setting.
    recordReplay_->setIsEnabled(localReplayEnabled);

    goldLabel_ = rowLabel(kGoldText);
    epLabel_ = rowLabel(kUploadText);
    localLabel_ = rowLabel(kWatchText);
    recordLabel_ = englishLabel(kRecordText);
    // Labels go into labels_ in the same order as buttons_, so label i sits beside button i.
    for (CCNode* label : {goldLabel_.get(), epLabel_.get(), localLabel_.get()}) {
        label->setAnchorPoint(ccp(0, 0.5));
        labels_.emplace_back(label);
        addChild(label);
    }
    recordLabel_->setAnchorPoint(ccp(0, 0.5));

    // The statuses are applied once at creation, before the first tick.
    updateEnabledStatuses();
    updateSprites(fadeTimer());
    return true;
}

RefPtr<ZentMenuButon> ReplayMenu::makeButton(void (ReplayMenu::*action)(), const char* image) {
    // The buttons live inside this menu and go with it: a plain pointer back, no cycle.
    ReplayMenu* self = this;
    RefPtr<ZentMenuButon> b = ZentMenuButon::buttonWithDelegate([self, action](CCMenuItem*) { (self->*action)(); },
                                                                imagePath(image));
    b->setTargetScale(0.8f);
    return b;
}

void ReplayMenu::updateOverlay(float time) {
    // k is 1 at time 0 and 0 at kFadeTime, clamped outside that range. At half the fade time k is
    // 0.5, so opacity is 0.25*255, stored as 63, and scale is 0.6.
    const float k = std::clamp(1.0f - time / kFadeTime, 0.0f, 1.0f);
    CCPoint base(0, 0);
    if (ZentMenuButon* from = sourceButton()) {
        base = from->positionInPixels();
        // The base adds only one parent level's position to the source button's.
        if (CCNode* parent = from->parent()) base = base + parent->positionInPixels();
    }
    const float h = buttonHeight_;
    const auto opacity = static_cast<uint8_t>(k * k * 255);
    const float scale = 0.4f + 0.4f * k;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const float step = float(i) * (h + 20);
        // Button i rests k*((h+25) + i*(h+20)) above the base. With h 40 and k 1 that is 65, 125
        // and 185; at k 0 all sit on the base.
        buttons_[i]->setPositionInPixels(base + ccp(0, k * ((h + 25) + step)));
        // The look goes on the menu's children, the buttons, not on the menu itself.
        for (const RefPtr<CCNode>& child : buttons_[i]->children()) setLook(child.get(), opacity, scale);
    }
    for (size_t i = 0; i < labels_.size(); ++i) {
        const float step = float(i) * (h + 20);
        // Labels move up to 80 pixels right and k*(1.4h + i*(h+20) - 20) up. With h 40 and k 1 the
        // first label sits at (80, 36).
        labels_[i]->setPositionInPixels(base + ccp(k * 80, k * (1.4f * h + step - 20)));
        setLook(labels_[i].get(), opacity, scale);
    }
}

void ReplayMenu::tick(float dt) {
    // Holds a reference for the whole call, so the menu is not freed partway even if the tick
    // drops its other references.
    RefPtr<ReplayMenu> keep(this);
    updateEnabledStatuses();
    MenuOverlay::tick(dt);
}

void ReplayMenu::updateEnabledStatuses() {
    const bool uploaded = EveryplayIntegration::currentVideoUploaded();
    // While an upload is under way, gold and upload are off whatever their setting. Once
    // setReadyForNewRecording clears the flag, goldEnabled_ and epEnabled_ decide again.
    if (goldReplay_) goldReplay_->setIsEnabled(goldEnabled_ && !uploaded);
    if (epReplay_) epReplay_->setIsEnabled(epEnabled_ && !uploaded);
    const std::pair<ZentMenuButon*, CCNode*> pairs[] = {{goldReplay_.get(), goldLabel_.get()},
                                                        {epReplay_.get(), epLabel_.get()},
                                                        {localReplay_.get(), localLabel_.get()},
                                                        {recordReplay_.get(), recordLabel_.get()}};
    for (const auto& [button, label] : pairs)
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(label); rgba && button) rgba->setColor(button->color());
}

void ReplayMenu::hideOverlay() {
    RefPtr<ReplayMenu> keep(this);
    MenuOverlay::hideOverlay();
    // The parent hears of the hiding after the base class has hidden the overlay.
    if (parentMenu()) parentMenu()->onReplayMenuHidden();
}

std::vector<CCMenu*> ReplayMenu::buttons() {
    std::vector<CCMenu*> out;
    // The pointers stay valid only while buttons_ keeps its menus.
    for (const RefPtr<CCMenu>& m : buttons_) out.push_back(m.get());
    return out;
}

void ReplayMenu::showRecordedOr(bool goldRunPost, void (*openView)()) {
    // With the service off, neither gold nor upload does anything.
    if (!Defaults::useEveryPlay()) return;
    EveryplayRunData* data = EveryplayRunData::currentRunData();
    // runRecorded marks a run whose video has already been made.
    if (data && data->runRecorded()) {
        // The video exists: straight to the service's view; its closing resumes the game.
        CCDirector::sharedDirector()->pause();
        AudioEngine::instance()->music().pause();
        AudioEngine::instance()->stopAllSounds();
        openView();
        return;
    }
    // Notes on the run data which of the two buttons started this recording replay.
    if (data) data->setGoldRunPost(goldRunPost);
    replayWith(ReplaySettings::replaySettingsForEveryplay().get());
}

void ReplayMenu::goldReplayPushed() { showRecordedOr(true, &EveryplayIntegration::showShareDialog); }

void ReplayMenu::everyPlayPushed() { showRecordedOr(false, &EveryplayIntegration::playLastRecording); }

void ReplayMenu::localReplayPushed() { replayWith(ReplaySettings::replaySettingsForReplay().get()); }

void ReplayMenu::recordReplayPushed() { replayWith(ReplaySettings::replaySettingsForVideoRecording().get()); }

void ReplayMenu::replayWith(ReplaySettings* settings) {
    std::string level;
    std::vector<RefPtr<GestureCommand>> gestures;
    // A parent that is a ReplayMenuHost supplies the level and gestures. Otherwise the running
    // simulation layer and its default controller do.
    if (auto* host = dynamic_cast<ReplayMenuHost*>(parentMenu())) {
        level = host->currentLevel();
        gestures = host->previousGestures();
    } else if (GameSimulationLayer* layer = GameSimulationLayer::instance()) {
        level = layer->currentLevel();
        if (GestureControllerBase* controls = layer->defaultController()) gestures = controls->recordedGestures();
    }
    // Without a level nothing replays and the button is not marked pressed.
    if (level.empty()) {
        zlog::error("replay menu: no run to replay");
        return;
    }
    setButtonPressed(true);
    RefPtr<ReplayMenu> keep(this);
    // keep and kept hold the menu and the settings alive for the whole replayLevel call.
    RefPtr<ReplaySettings> kept(settings);
    GameSimulationLayer::replayLevel(level, &gestures, kept.get());
}
