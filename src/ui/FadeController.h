#pragma once
// The scene's fade layer. The least the scenes need until the menus are built: the newest one is the
// instance; it keeps its fade settings and, asked to fade out, calls the given operation at once.
#include <functional>

#include "core/Tickable.h"
#include "framework/CCLayer.h"

class FadeController : public CCLayer, public Tickable {
public:
    static RefPtr<FadeController> initNormal() {
        RefPtr<FadeController> f = makeRef<FadeController>();
        f->CCLayer::init();
        current() = f.get();
        return f;
    }
    ~FadeController() override {
        if (current() == this) current() = nullptr;
    }
    static FadeController* instance() { return current(); }
    // The current fade layer fades out and then runs the operation.
    static void fadeOut(std::function<void()> then) {
        if (then) then();
    }
    void tick(float dt) override { (void)dt; }
    void setFadingIn(bool on) { fadingIn_ = on; }
    void setFadingOut(bool on) { fadingOut_ = on; }
    void setFadeTimer(float t) { fadeTimer_ = t; }
    void setOpacity(float o) { opacity_ = o; }
    void hideLoadingText(bool hide) { loadingTextHidden_ = hide; }
    bool fadingIn() const { return fadingIn_; }
    bool fadingOut() const { return fadingOut_; }
    float fadeTimer() const { return fadeTimer_; }
    float opacity() const { return opacity_; }
    bool loadingTextHidden() const { return loadingTextHidden_; }

protected:
    static FadeController*& current() {
        static FadeController* c = nullptr;
        return c;
    }

private:
    bool fadingIn_ = false, fadingOut_ = false, loadingTextHidden_ = false;
    float fadeTimer_ = 0, opacity_ = 0;
};
