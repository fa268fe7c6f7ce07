#pragma once
// A developer tool that saves every drawn frame as a numbered PNG in the documents folder's
// "zent_screens" folder while capturing is on. Nothing in the game makes one; the level-end menu and
// the end of the intro switch capturing off on the instance, if there is one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCNode.h"

class ScreenShotLayer : public CCNode {
public:
    static RefPtr<ScreenShotLayer> node();
    // The instance made last (not kept alive by the class), or null.
    static ScreenShotLayer* instance();
    static bool capturing();
    // Switching capturing on starts the numbering at 0 again.
    static void setCapturing(bool on);
    static int frameCounter();

    ~ScreenShotLayer() override;
    // While capturing: saves the frame under the counter's name; the counter only advances when the
    // file was written, so a failed write is tried again with the same name.
    void draw() override;
    bool recordFrameOnVideo() { return true; }
    static std::string screenNameForNdx(int ndx);
    // Writes the current frame to "zent_screens/<name>" in the documents folder (the folder is not
    // created). NO when there is no frame or the file cannot be written.
    bool saveCurrentScreenToFile(const std::string& name);
    // Width and height of the screen in pixels.
    static std::pair<int, int> screenSize();
    // The current frame as RGBA rows, top row first; none when it cannot be read.
    std::optional<std::vector<uint8_t>> newImage() const;

    bool captureVideo() const { return captureVideo_; }

private:
    bool captureVideo_ = false;
};
