#pragma once
// The sound groups of the bundle's "sound_settings.txt", read once per run. One group a line:
//   [Z|X|C|V:]NAME[:SETTINGS]:file*gain/pitch, file, ...
// Lines beginning with "//" and blank lines are skipped; a line that cannot be read (more than three
// fields, no name) is skipped with a warning naming its line number, and the rest loads.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundGroup.h"
#include "platform/Ref.h"

class SoundSettings : public Ref {
public:
    // Parses settings text. With `preload` every named file is loaded into the audio engine.
    explicit SoundSettings(std::string_view text, bool preload = true);

    // Reads the bundle's file on the first call; later calls do nothing.
    static void initLevel();
    // The parsed settings; null before the first initLevel.
    static SoundSettings* instance();
    // Replaces the run's settings (tests; null forgets them so the next initLevel reads the file).
    static void setInstance(RefPtr<SoundSettings> settings);

    // The group of that name, else "DEFAULT", else null.
    SoundGroup* groupForDataName(const std::string& name) const;
    // The group name of shortcut key 0 "Z", 1 "X", 2 "C", 3 "V"; empty when none.
    std::string soundGroupForKey(int key) const;

    const std::map<std::string, RefPtr<SoundGroup>>& groupsByDataName() const { return groupsByDataName_; }
    const std::map<std::string, std::string>& groupsByShortcut() const { return groupsByShortcut_; }
    // One text per skipped line or item, naming the line.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    std::map<std::string, RefPtr<SoundGroup>> groupsByDataName_;
    std::map<std::string, std::string> groupsByShortcut_;
    std::vector<std::string> warnings_;
};
