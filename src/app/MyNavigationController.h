#pragma once
// The application's root controller. It starts the game once both the director's projection is
// set up and authentication is done (or when start-up asks it directly), answers the interface
// orientation questions (landscape only), and receives the video service's notices.
#include "framework/CCDirector.h"
#include "replay/EveryplayIntegration.h"
#include "platform/Ref.h"
#include "progress/GameCenterWrapper.h"

class MyNavigationController : public Ref,
                               public CCDirectorDelegate,
                               public AuthenticationCallback,
                               public EveryplayDelegate {
public:
    // Creates the controller with the director as its root; it becomes the class-level instance,
    // with its rotation locked.
    static RefPtr<MyNavigationController> initWithRootViewController(CCDirector* director);
    ~MyNavigationController() override;

    // The controller, or null.
    static MyNavigationController* instance();

    CCDirector* rootViewController() const { return director_.get(); }
    void setNavigationBarHidden(bool hidden) { navigationBarHidden_ = hidden; }
    bool navigationBarHidden() const { return navigationBarHidden_; }

    bool authenticated() const { return authenticated_; }
    bool projectionReshaped() const { return projectionReshaped_; }
    bool initialStartDone() const { return initialStartDone_; }
    bool rotationLocked() const { return rotationLocked_; }
    void setRotationLocked(bool locked) { rotationLocked_ = locked; }

    // Set at the end of actuallyStart2; from then on the interface may rotate.
    static bool startFinished();
    static void setStartFinished(bool finished);

    // Landscape left and right only.
    int supportedInterfaceOrientations() const;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // Only once the start has finished and while rotation is not locked.
    bool shouldAutorotate() const;
    void* childViewControllerForHomeIndicatorAutoHidden() const { return nullptr; }

    void directorDidReshapeProjection(CCDirector* director) override;
    void onAuthenticationCompleted() override;

    // The first time: runs the loading scene. Every time: starts the director's display loop.
    void actuallyStart();
    // The one-time start of the game, sent by the loading scene's second frame.
    virtual void actuallyStart2();

    void everyplayShown() override;
    void everyplayHidden() override;
    void everyplayRecordingStarted() override;
    void everyplayReadyForRecording(int value) override;
    void everyplayRecordingStopped() override;
    void everyplayFaceCamSessionStarted() override;
    void everyplayUploadDidStart(const std::string& videoId) override;

protected:
    explicit MyNavigationController(CCDirector* director);

private:
    WeakRef<CCDirector> director_;  // reads null once the director is purged
    bool authenticated_ = false;
    bool projectionReshaped_ = false;
    bool initialStartDone_ = false;
    bool rotationLocked_ = true;
    bool navigationBarHidden_ = false;
};
