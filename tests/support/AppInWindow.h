#pragma once
// The application in a real window, driven by the platform's run loop, for the tests that run it in
// a child process on a virtual display: starting and stopping it as the program does, a run-loop
// client that hands everything on to it, and the note a child leaves for its parent.
//
// Header only: only the test programs that link the application include it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace testsupport {

// A new application on the bundled content, in a window of w x h pixels; the documents folder is
// ZENT_TEST_DOCUMENTS when set. Null when the window cannot be made (GLView::lastFailureText says
// why).
inline RefPtr<AppDelegate> startAppInWindow(int w, int h) {
    AudioEngine::startSilent();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
    Files::setBundleDir(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
    if (const char* docs = std::getenv("ZENT_TEST_DOCUMENTS")) Files::setDocumentsDir(docs);
    RefPtr<AppDelegate> app = makeRef<AppDelegate>();
    RunOptions options;
    options.width = w;
    options.height = h;
    if (!app->application(options)) return nullptr;
    return app;
}

// Shuts the application down and leaves no director behind.
inline void stopApp(AppDelegate& app) {
    app.shutdown();
    CCDirector::purgeSharedDirector();
    MyNavigationController::setStartFinished(false);
}

// Hands every call of the run loop on to the application; a test's client adds its own doing.
class AppLoopClient : public RunLoopClient {
public:
    explicit AppLoopClient(AppDelegate& app) : app_(app) {}
    void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) override { app_.onTouches(phase, touches); }
    void onLifecycle(LifecycleEvent event) override { app_.onLifecycle(event); }
    void onResize(int w, int h) override { app_.onResize(w, h); }
    bool wantsFrames() const override { return app_.wantsFrames(); }
    void drawFrame() override { app_.drawFrame(); }
    bool wantsQuit() const override { return app_.wantsQuit(); }

protected:
    AppDelegate& app_;
};

// The whole text of a file (empty when there is none), such as the note a child run leaves.
inline std::string readNote(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
