/*
 * Keeps the installed analytics service in one function-local static, filled lazily.
 */
#include "services/AnalyticsService.h"

namespace {
std::unique_ptr<AnalyticsService>& current() {
    static std::unique_ptr<AnalyticsService> service;
    return service;
}
}  // namespace

AnalyticsService* AnalyticsService::instance() {
    // Also empty after setInstance(nullptr), so a fresh NullAnalytics takes its place.
    if (!current()) current() = std::make_unique<NullAnalytics>();
    return current().get();
}

void AnalyticsService::setInstance(std::unique_ptr<AnalyticsService> service) { current() = std::move(service); }
