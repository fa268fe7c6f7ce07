#include "platform/GLView.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "platform/Log.h"

namespace {
GLView* g_current = nullptr;
uint64_t g_contextsMade = 0;
GLViewFailure g_lastFailure = GLViewFailure::None;
std::string g_lastFailureText;

void fail(GLViewFailure why, std::string text) {
    // A missing display and an oversized window are the user's to fix: the caller tells them in
    // its own words; only the unexpected failures are errors of the log.
    if (why == GLViewFailure::Other) zlog::error("GLView: {}", text);
    else zlog::info("GLView: {}", text);
    g_lastFailure = why;
    g_lastFailureText = std::move(text);
}

// Video drivers that draw nowhere: a window on them is never seen.
bool drawsNowhere(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

const char* kNoDisplay = "no display found (is DISPLAY or WAYLAND_DISPLAY set?); run with --headless to play without one";
}  // namespace

GLViewFailure GLView::lastFailure() { return g_lastFailure; }
const std::string& GLView::lastFailureText() { return g_lastFailureText; }

uint64_t GLView::contextsMade() { return g_contextsMade; }

RefPtr<GLView> GLView::create(const GLViewOptions& options) {
    if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Touches are handled as touches; the mouse as one finger. Neither is synthesised from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");

    g_lastFailure = GLViewFailure::None;
    g_lastFailureText.clear();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // Without --headless, SDL finding no video device means there is no display.
        if (options.headless) fail(GLViewFailure::Other, fmt::format("cannot start SDL video: {}", SDL_GetError()));
        else fail(GLViewFailure::NoDisplay, fmt::format("{} ({})", kNoDisplay, SDL_GetError()));
        return nullptr;
    }
    if (!options.headless && drawsNowhere(SDL_GetCurrentVideoDriver())) {
        const char* driver = SDL_GetCurrentVideoDriver();
        fail(GLViewFailure::NoDisplay, fmt::format("{} (video driver \"{}\")", kNoDisplay, driver ? driver : ""));
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    int w = std::clamp(options.width, 1, kMaxWindowSide);
    int h = std::clamp(options.height, 1, kMaxWindowSide);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        fail(GLViewFailure::Other, fmt::format("cannot create a {}x{} window: {}", w, h, SDL_GetError()));
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        fail(GLViewFailure::Other, fmt::format("cannot create a GL ES 2.0 context: {}", SDL_GetError()));
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }

    ++g_contextsMade;
    RefPtr<GLView> view(new GLView());
    view->window_ = window;
    view->context_ = context;
    view->headless_ = options.headless;
    const char* driver = SDL_GetCurrentVideoDriver();
    view->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    view->x11_ = driver && std::strcmp(driver, "x11") == 0;
    SDL_GL_MakeCurrent(window, context);
    // A drawable larger than the largest viewport could only be drawn in part.
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    if (maxViewport[0] > 0 && maxViewport[1] > 0 && (view->width() > maxViewport[0] || view->height() > maxViewport[1])) {
        fail(GLViewFailure::SizeTooLarge,
             fmt::format("a {}x{} window is larger than this GL can draw (at most {}x{} pixels)", view->width(),
                         view->height(), maxViewport[0], maxViewport[1]));
        return nullptr;  // the view's destructor lets go of the context, the window and SDL video
    }
    view->vsync_ = !options.headless && options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!view->vsync_) SDL_GL_SetSwapInterval(0);
    g_current = view.get();

    zlog::info("GLView: {}x{} pixels, {} on driver {}", view->width(), view->height(),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)), SDL_GetCurrentVideoDriver());
    return view;
}

GLView::~GLView() {
    if (g_current == this) g_current = nullptr;
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

GLView* GLView::current() { return g_current; }

std::optional<std::pair<int, int>> GLView::surfaceSize() const {
    // Only X11's surfaces follow their window: the offscreen driver's pbuffer keeps the size it was
    // made with, whatever the window is made later.
    if (!x11_ || eglGetCurrentContext() != static_cast<EGLContext>(context_)) return std::nullopt;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = 0, h = 0;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
        !eglQuerySurface(display, surface, EGL_HEIGHT, &h) || w <= 0 || h <= 0)
        return std::nullopt;
    return std::pair<int, int>(w, h);
}

std::pair<int, int> GLView::drawableSize() const {
    // SDL takes a full-screen change as done when it asks for it: without a window manager to
    // carry it out the window keeps its size while SDL reports the screen's. The surface tells
    // the size the window really has.
    if (std::optional<std::pair<int, int>> real = surfaceSize()) return *real;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

std::pair<int, int> GLView::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const std::pair<int, int> real = drawableSize();
    // The window in its units as the drawable really is, at SDL's ratio of units to pixels.
    if (dw > 0 && dh > 0 && (real.first != dw || real.second != dh))
        return {int(std::lround(double(real.first) * w / dw)), int(std::lround(double(real.second) * h / dh))};
    return {w, h};
}

int GLView::width() const { return drawableSize().first; }
int GLView::height() const { return drawableSize().second; }
int GLView::windowWidth() const { return windowSize().first; }
int GLView::windowHeight() const { return windowSize().second; }

void GLView::makeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GLView::swapBuffers() {
    SDL_GL_SwapWindow(window_);
    // The offscreen driver draws into a pbuffer, whose swap does nothing: without a flush the
    // software renderer queues every frame's commands (and their memory) until the context goes.
    if (offscreen_) glFlush();
}

std::vector<uint8_t> GLView::readPixels() const {
    int w = width(), h = height();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (!readPixels(0, 0, w, h, pixels.data())) pixels.clear();
    return pixels;
}

bool GLView::readPixels(int x, int y, int w, int h, uint8_t* out) const {
    if (!out || w <= 0 || h <= 0 || x < 0 || y < 0) return false;
    if (x > width() - w || y > height() - h) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // GL gives the bottom row first; flip in place so the top row comes first.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = out + static_cast<size_t>(top) * row;
        uint8_t* b = out + static_cast<size_t>(bottom) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

bool GLView::isFullScreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void GLView::setFullScreen(bool on) {
    if (on == isFullScreen()) return;
    if (on) windowed_ = windowSize();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        zlog::warn("GLView: cannot change full screen mode: {}", SDL_GetError());
        return;
    }
    // Back from full screen, the window has the size it had before. SDL remembers the screen's
    // size instead when no window manager carried the change out: it is told again.
    if (!on && windowed_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w != windowed_->first || h != windowed_->second) setWindowSize(windowed_->first, windowed_->second);
    }
}

void GLView::setWindowSize(int width, int height) {
    SDL_SetWindowSize(window_, std::clamp(width, 1, kMaxWindowSide), std::clamp(height, 1, kMaxWindowSide));
}

uint32_t GLView::windowID() const { return SDL_GetWindowID(window_); }
