#pragma once
// Flashes a list of menu buttons one after another: each button flashes its delay after the one
// before it (the first its delay after launchSequence), counted in world tick time. It joins the
// current world's tickables when made and leaves them after its last flash.
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "platform/Ref.h"
#include "ui/ZentMenuButon.h"

class ButtonFlashSequence : public Ref, public Tickable {
public:
    static RefPtr<ButtonFlashSequence> init();

    void addButtonToSequence(ZentMenuButon* button, float delay);
    void launchSequence();
    // The delay of the next button, or -1 past the end; the next button, or null past the end.
    float nextDelay() const;
    ZentMenuButon* nextButton() const;

    void tick(float dt) override;
    bool isFinished() override { return finished_; }
    bool tickInPausedMode() override { return true; }

    const std::vector<RefPtr<ZentMenuButon>>& buttons() const { return buttons_; }
    const std::vector<float>& delays() const { return delays_; }
    bool started() const { return started_; }

private:
    std::vector<RefPtr<ZentMenuButon>> buttons_;
    std::vector<float> delays_;
    float currentDelay_ = 0;
    bool started_ = false;
    bool finished_ = false;
    int nextNdx_ = 0;
};
