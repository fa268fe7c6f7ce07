#pragma once
// The store's review prompt. The local stand-in shows nothing: it records that it was asked and
// when, and logs it.
#include <chrono>
#include <memory>
#include <optional>

class ReviewPromptService {
public:
    virtual ~ReviewPromptService() = default;
    virtual void requestReview() = 0;

    // The service in use; a LocalReviewPrompt on first use.
    static ReviewPromptService* instance();
    static void setInstance(std::unique_ptr<ReviewPromptService> service);
};

class LocalReviewPrompt : public ReviewPromptService {
public:
    void requestReview() override;
    int timesAsked() const { return timesAsked_; }
    std::optional<std::chrono::system_clock::time_point> lastAsked() const { return lastAsked_; }

private:
    int timesAsked_ = 0;
    std::optional<std::chrono::system_clock::time_point> lastAsked_;
};
