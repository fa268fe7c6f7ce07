/*
 * Holds one process-wide review prompt service in a function-local static, created as a
 * LocalReviewPrompt on first use of instance() unless setInstance installed another; the local one
 * only counts requests, stamps the time and logs.
 */
#include "services/ReviewPromptService.h"

#include "platform/Log.h"

namespace {
std::unique_ptr<ReviewPromptService>& current() {
    static std::unique_ptr<ReviewPromptService> service;
    return service;
}
}  // namespace

ReviewPromptService* ReviewPromptService::instance() {
    if (!current()) current() = std::make_unique<LocalReviewPrompt>();
    return current().get();
}

// Replacing the service destroys the one held before, so any pointer obtained earlier from
// instance() must not be used afterwards.
void ReviewPromptService::setInstance(std::unique_ptr<ReviewPromptService> service) { current() = std::move(service); }

void LocalReviewPrompt::requestReview() {
    ++timesAsked_;
    lastAsked_ = std::chrono::system_clock::now();
    zlog::info("review prompt requested (not shown on this platform)");
}
