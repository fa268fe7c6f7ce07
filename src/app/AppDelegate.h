#pragma once
// The application delegate: start-up of the window, the director and the root controller, the
// application life cycle, and the bridge from the platform's main loop (frames, touches,
// life-cycle events) into the framework.
#include <map>

#include "app/MyNavigationController.h"
#include "framework/CCTouch.h"
#include "platform/CommandLine.h"
#include "platform/GLView.h"
#include "platform/RunLoop.h"

class AppDelegate : public Ref, public RunLoopClient {
public:
    AppDelegate() = default;
    ~AppDelegate() override;

    // Start-up (the platform's "did finish launching"): crash hooks, analytics, window and GL
    // view, director, root controller, video bridge, the loading scene, Game Center. False when
    // no window could be made.
    bool application(const RunOptions& options);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    void applicationSignificantTimeChange();

    // At the end of the run, while the GL context still exists: lets go of the director and
    // everything it runs, and closes the audio device.
    void shutdown();

    void initializeGameAnalytics();
    void removeStartupFlicker() {}

    GLView* window() const { return window_.get(); }
    MyNavigationController* navController() const { return navController_.get(); }
    CCDirector* director() const { return director_; }

    // RunLoopClient: the platform's main loop.
    void onTouches(TouchPhase phase, const std::vector<TouchPoint>& touches) override;
    void onLifecycle(LifecycleEvent event) override;
    void onResize(int pixelWidth, int pixelHeight) override;
    bool wantsFrames() const override;
    void drawFrame() override;
    bool wantsQuit() const override;

private:
    RefPtr<GLView> window_;
    RefPtr<MyNavigationController> navController_;
    CCDirector* director_ = nullptr;
    // Touches in progress by id; kept from their beginning to their end.
    std::map<int, RefPtr<CCTouch>> touches_;
};

// Runs the whole program with the parsed options: start-up, then the main loop until quit or
// the frame limit. Returns the exit status.
int runApplication(const RunOptions& options);
