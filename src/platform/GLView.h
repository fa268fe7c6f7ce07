#pragma once
// The game's one window and its OpenGL ES 2.0 context, made through SDL2.
//
// The context has RGBA8 colour, a 24-bit depth and 8-bit stencil buffer and no multisampling.
// In headless mode SDL's offscreen driver is used (SDL_VIDEODRIVER=offscreen is set when the
// variable is not set already): the same code path, a real GL context, no display. Tests create
// a headless view of a given size to get a context and read back what was drawn.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ref.h"

struct SDL_Window;

// The largest window side SDL makes. The GL may draw into less: GLView::create refuses a window
// larger than its largest viewport.
constexpr int kMaxWindowSide = 16384;

// Why the last GLView::create failed.
enum class GLViewFailure {
    None,
    NoDisplay,      // a window was asked for, but there is no display to show it on
    SizeTooLarge,   // the window is larger than the GL can draw into
    Other,
};

struct GLViewOptions {
    int width = 1024;   // window size in window units; the default is the landscape reference size
    int height = 768;
    bool headless = false;
    bool resizable = true;
    bool vsync = true;  // asked for; honoured where the driver can
    std::string title = "Zent";
};

class GLView : public Ref {
public:
    // Opens the window and makes its context current. Null (with a logged error) on failure; then
    // lastFailure() tells why and lastFailureText() says it in one line. A view that is not
    // headless needs a display: SDL's offscreen and dummy drivers do not count as one.
    static RefPtr<GLView> create(const GLViewOptions& options = {});
    static GLViewFailure lastFailure();
    static const std::string& lastFailureText();
    ~GLView() override;

    GLView(const GLView&) = delete;
    GLView& operator=(const GLView&) = delete;

    // The most recently created view that is still alive, or null.
    static GLView* current();
    // Counts the GL contexts made so far: objects that hold GL names note it, so that a context
    // made later (possibly at the address of an ended one) is never taken for theirs.
    static uint64_t contextsMade();

    // Size of the drawable in pixels (what glViewport and readPixels use): the size the window
    // really has, also when SDL believes otherwise (a full-screen change no window manager made).
    int width() const;
    int height() const;
    // Size of the window in window units (what mouse and touch positions are measured in).
    int windowWidth() const;
    int windowHeight() const;

    bool isHeadless() const { return headless_; }
    // True when buffer swaps wait for the display's vertical refresh.
    bool hasVsync() const { return vsync_; }

    void makeCurrent();
    void swapBuffers();

    // Reads the whole drawable as RGBA rows, top row first (GL's bottom-up rows are flipped).
    std::vector<uint8_t> readPixels() const;
    // Reads a rectangle given in GL's bottom-left pixel coordinates into `out`, which must hold
    // w * h * 4 bytes; rows are written top row first. False when the rectangle is empty or
    // reaches outside the drawable.
    bool readPixels(int x, int y, int w, int h, uint8_t* out) const;

    bool isFullScreen() const;
    // Full screen on the window's display, or back to the window's size before it. The window may
    // keep its size (no window manager): width() and height() tell what it has.
    void setFullScreen(bool on);
    void toggleFullScreen() { setFullScreen(!isFullScreen()); }

    // Changes the window size (window units).
    void setWindowSize(int width, int height);

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t windowID() const;

private:
    GLView() = default;
    // The size of the context's surface, where the driver's surface follows its window (X11).
    std::optional<std::pair<int, int>> surfaceSize() const;
    std::pair<int, int> drawableSize() const;
    std::pair<int, int> windowSize() const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool headless_ = false;
    bool offscreen_ = false;  // SDL's offscreen driver: swapping does not flush
    bool x11_ = false;        // SDL's X11 driver
    std::optional<std::pair<int, int>> windowed_;  // the window's size before full screen (window units)
    bool vsync_ = false;
};
