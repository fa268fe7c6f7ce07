/*
 * Saves each drawn frame as a numbered PNG while a process-wide capturing flag is on: draw reads
 * the framebuffer through newImage, turns it top row first and writes it with Screenshot::writePng
 * into an existing zent_screens folder. The flag, the frame counter and the pointer to the last
 * node made are function-local statics shared by every instance, so setCapturing restarts the
 * numbering for all of them.
 */
#include "replay/ScreenShotLayer.h"

#include <GLES2/gl2.h>

#include <filesystem>

#include <fmt/format.h>

#include "app/Defaults.h"
#include "platform/Files.h"
#include "platform/Screenshot.h"

namespace {
// Not an owning reference: the destructor clears it only when the node it points to goes away, so
// instance() does not hand out that destroyed node.
ScreenShotLayer*& lastMade() {
    static ScreenShotLayer* l = nullptr;
    return l;
}
bool& capturingFlag() {
    static bool on = false;
    return on;
}
int& counter() {
    static int n = 0;
    return n;
}
}  // namespace

RefPtr<ScreenShotLayer> ScreenShotLayer::node() {
    RefPtr<ScreenShotLayer> l = makeRef<ScreenShotLayer>();
    l->init();
    lastMade() = l.get();
    return l;
}

ScreenShotLayer* ScreenShotLayer::instance() { return lastMade(); }
bool ScreenShotLayer::capturing() { return capturingFlag(); }

void ScreenShotLayer::setCapturing(bool on) {
    capturingFlag() = on;
    if (on) counter() = 0;
}

int ScreenShotLayer::frameCounter() { return counter(); }

ScreenShotLayer::~ScreenShotLayer() {
    if (lastMade() == this) lastMade() = nullptr;
}

void ScreenShotLayer::draw() {
    if (!capturingFlag()) return;
    // The frame is captured as drawn: a full-screen white quad over it would only whiten the image.
    if (captureVideo_) {
        recordFrameOnVideo();
    } else if (saveCurrentScreenToFile(screenNameForNdx(counter()))) {
        ++counter();
    }
}

// Index 7 gives "zent_frame_0007.png"; numbers above 9999 simply take more digits.
std::string ScreenShotLayer::screenNameForNdx(int ndx) { return fmt::format("zent_frame_{:04d}.png", ndx); }

std::pair<int, int> ScreenShotLayer::screenSize() { return {Defaults::screenWidth(), Defaults::screenHeight()}; }

std::optional<std::vector<uint8_t>> ScreenShotLayer::newImage() const {
    const auto [w, h] = screenSize();
    if (w <= 0 || h <= 0) return std::nullopt;
    // Four bytes per pixel for GL_RGBA with GL_UNSIGNED_BYTE; the size is multiplied in size_t.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    // Drains errors left by earlier GL calls, so the check after glReadPixels reports only the
    // read itself.
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    // The framebuffer's rows run bottom to top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(w) * 4;
    // Row y of the result is row h-1-y of the read: with h = 3, result rows 0, 1, 2 come from rows
    // 2, 1, 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + long(size_t(h - 1 - y) * row), row, flipped.begin() + long(size_t(y) * row));
    return flipped;
}

bool ScreenShotLayer::saveCurrentScreenToFile(const std::string& name) {
    const std::filesystem::path folder = Files::documentsDir() / "zent_screens";
    std::error_code ec;
    // No folder, or a failed check, ends the save before any pixels are read; draw then keeps the
    // counter.
    if (!std::filesystem::is_directory(folder, ec)) return false;
    std::optional<std::vector<uint8_t>> image = newImage();
    if (!image) return false;
    const auto [w, h] = screenSize();
    return Screenshot::writePng(folder / name, w, h, *image);
}
