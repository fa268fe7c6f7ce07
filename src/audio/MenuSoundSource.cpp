/*
 * Constructing a MenuSoundSource makes it the current instance and sets up every menu group on a
 * source marked to play in menus. Destroying the current one clears the pointer, so instance()
 * answers null rather than a destroyed source.
 */
#include "audio/MenuSoundSource.h"

namespace {
MenuSoundSource* gCurrent = nullptr;
}

MenuSoundSource::MenuSoundSource() : sound_(makeRef<ZetSoundSource>()) {
    gCurrent = this;
    sound_->setPlayInMennu(true);
    for (const std::string& g : menuGroups()) sound_->initGroupOfDataName(g);
}

MenuSoundSource::~MenuSoundSource() {
    // An older source being destroyed leaves a newer instance in place.
    if (gCurrent == this) gCurrent = nullptr;
}

MenuSoundSource* MenuSoundSource::instance() { return gCurrent; }

const std::vector<std::string>& MenuSoundSource::menuGroups() {
    // The list is built once, on the first call, and shared by every later caller.
    static const std::vector<std::string> groups = {
        "BUTTON_CLICK",          "BUTTON_DISABLED_CLICK",      "MENU_STAR_GOT_BRONZE",
        "MENU_STAR_GOT_SECRET",  "MENU_STAR_GOT_SILVER",       "MENU_STAR_GOT_GOLD",
        "MENU_STAR_GOT_BRONZE_DW", "MENU_STAR_GOT_SILVER_DW",  "MENU_STAR_GOT_GOLD_DW",
        "MENU_PERSONAL_BEST",    "MENU_WORLD_RECORD",          "MENU_OPENED",
        "TRANSITION_TO_DARK_WORLD", "TRANSITION_FROM_DARK_WORLD", "SUB_MENU_OPENING",
        "SUB_MENU_CLOSING",      "MENU_CHECK",                 "MENU_TEXT",
    };
    return groups;
}
